#pragma once

#include <QRectF>
#include <QTransform>

// Transformations that flip or turn drawing within a rectangle, and operations that apply them to the
// current graphics context (saving its state) and undo them again (restoring it).

// Mirrors y about the rectangle's horizontal centre line: (x, y) -> (x, 2 r.y + r.height - y).
QTransform transformForFlippedRect(const QRectF &rect);
// Turns by the angle (counter-clockwise in y-up space) about the rectangle's centre.
QTransform transformForRotatedRect(const QRectF &rect, float degrees);
// The turn, then a move of the turned origin onto whole pixels: toward zero for direction 0, away from
// zero for direction 1, separately for x and y.
QTransform transformForRotatedIntegralRect(const QRectF &rect, float degrees, int xOriginAdjustmentDirection = 0,
                                           int yOriginAdjustmentDirection = 0);

QTransform flipRect(const QRectF &rect);
void unflipRect();
QTransform rotateIntegralRect(const QRectF &rect, float degrees, int xOriginAdjustmentDirection,
                              int yOriginAdjustmentDirection);
void unrotateRect();
