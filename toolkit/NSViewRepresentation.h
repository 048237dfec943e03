#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

namespace platform {
class View;
}

// Set on a view, to the null value, while representationInRect() draws it: views that draw
// differently into snapshots (leaving out transient decorations) read it.
extern const QString NSView_Representation_CurrentlyBeingCaptured;

// A picture of a part of the view (in its coordinates) with its subviews, on a transparent
// background. Hidden views are captured too.
QImage representationInRect(platform::View *view, const QRectF &rect);

// Whether the view is being captured at this moment.
bool isCurrentlyBeingCaptured(const platform::View *view);
