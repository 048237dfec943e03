#pragma once

#include <Image.h>

#include <QRectF>
#include <QSizeF>
#include <QString>

namespace platform {
class Button;
class TextField;
} // namespace platform

// The small pieces the program's main window and its trays are built from, so that each part of the window looks
// alike.
namespace ControlPieces {

// A picture of the program's artwork by its name.
platform::Image art(const char *name);
// A line of text on a dark background that the user cannot edit or select.
platform::TextField *label(const QRectF &frame, const QString &text, double size, bool bold = false);
// A rounded push button with a title, told apart by its tag.
platform::Button *textButton(const QRectF &frame, const QString &title, int tag);
// The five frames (off, off pressed, on, on pressed, disabled) of a small rounded button of the trays with the
// title of its off and on state.
platform::Image trayButtonStrip(const QString &offTitle, const QString &onTitle, const QSizeF &size);

} // namespace ControlPieces
