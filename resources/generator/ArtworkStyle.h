#pragma once

// Drawing helpers shared by the artwork families, so that every image keeps one look: the dark panels
// of the HUD windows, the grey bands of the polished main window and the white glyphs of the controls.

#include "Artwork.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QRectF>

#include <functional>

namespace artstyle {

// The dark palette: panel bodies, bands of the bars, light outlines, the selection orange.
inline const QColor body(0, 0, 0, 230);
inline const QColor bandTop(77, 77, 77);
inline const QColor bandBottom(64, 64, 64);
inline const QColor outline(255, 255, 255, 204);
inline const QColor glyph(232, 232, 232);
inline const QColor glyphPressed(170, 170, 170);
inline const QColor glyphDisabled(120, 120, 120);
inline const QColor accent(240, 157, 25);
inline const QColor blue(0, 162, 234);

// DejaVu Sans at a pixel size; setup installs it on every machine that builds the artwork.
QFont font(qreal pixels, bool bold = false);

// A painter over an image with smooth edges and text.
void smooth(QPainter &p);

// A horizontal strip of equal frames side by side; draw(painter, frame index, frame rectangle).
QImage strip(int frames, int frameWidth, int height, const std::function<void(QPainter &, int, const QRectF &)> &draw);

// A gradient from `top` at y0 down to `bottom` at y1.
QLinearGradient verticalGradient(qreal y0, qreal y1, const QColor &top, const QColor &bottom);

// A rounded body with a vertical gradient, a light top line and a dark rim.
void glossyRoundRect(QPainter &p, const QRectF &r, qreal radius, const QColor &top, const QColor &bottom);

// The left cap, a middle slice or the right cap of an image drawn whole: the caps keep `cap` columns of
// either end, the middle is `middle` columns from the centre.
QImage capPiece(const QImage &whole, int cap, int middle, int part);

// A soft inner shadow along the chosen edges of a rectangle (for trays sunk into the window).
void innerShadow(QPainter &p, const QRectF &r, qreal depth, bool left, bool top, bool right, bool bottom);

// Small glyphs in one stroke style, centred in r.
enum class Glyph {
    Play,
    Pause,
    Left,
    Right,
    Exit,
    Save,
    Gear,
    Heart,
    Check,
    Cross,
    Face,
    Photo,
    Trash,
    Share,
    Preview,
    ThumbUp,
    ThumbDown,
    Person,
    Slideshow,
    Grid,
    Lines,
    Tag,
    Rotate,
    FullScreen
};
void drawGlyph(QPainter &p, Glyph g, const QRectF &r, const QColor &colour);

} // namespace artstyle
