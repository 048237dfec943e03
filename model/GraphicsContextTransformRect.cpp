/*
 * Builds the matrices that mirror or turn drawing within a rectangle, and puts them on the current
 * graphics context. Applying one saves the graphics state first and then concatenates the matrix;
 * undoing it is just a restore. Each flip or rotate call therefore needs its matching undo call,
 * nested in order with any other saves and restores.
 */
#include "GraphicsContextTransformRect.h"

#include <GraphicsContext.h>

#include <cmath>

using platform::GraphicsContext;

QTransform transformForFlippedRect(const QRectF &rect)
{
    // With y 10 and height 20 the offset is 40, so 10 maps to 30, 30 to 10, and the middle, 20,
    // stays put.
    return QTransform(1, 0, 0, -1, 0, 2 * rect.y() + rect.height());
}

QTransform transformForRotatedRect(const QRectF &rect, float degrees)
{
    // The centre in single precision, as the drawing code that relies on it computed it.
    const float cx = float(rect.x()) + float(rect.width()) * 0.5f;
    const float cy = float(rect.y()) + float(rect.height()) * 0.5f;
    QTransform t;
    // Qt applies the last call to a point first: the centre moves to the origin, the turn happens
    // there, then the centre moves back.
    t.translate(cx, cy);
    t.rotate(degrees);
    t.translate(-cx, -cy);
    return t;
}

QTransform transformForRotatedIntegralRect(const QRectF &rect, float degrees, int xOriginAdjustmentDirection,
                                           int yOriginAdjustmentDirection)
{
    const QTransform t = transformForRotatedRect(rect, degrees);
    const QPointF origin = t.map(rect.topLeft());
    auto adjustment = [](qreal c, int direction) {
        const qreal fraction = std::abs(c) - std::trunc(std::abs(c));
        // The signed step that drops the fraction: 2.3 gives -0.3 and -2.3 gives 0.3, ending at 2
        // and -2.
        const qreal toZero = c > 0 ? -fraction : fraction;
        return direction == 1 ? -toZero : toZero;
    };
    // Multiplying on the right moves the result after the turn, so the step runs along the
    // unturned axes.
    return t
        * QTransform::fromTranslate(adjustment(origin.x(), xOriginAdjustmentDirection),
                                    adjustment(origin.y(), yOriginAdjustmentDirection));
}

namespace {

QTransform saveAndConcat(const QTransform &t)
{
    // Saved even when there is no current context, so the caller's later restore has a save to
    // match.
    GraphicsContext::saveGraphicsState();
    if (GraphicsContext *context = GraphicsContext::currentContext())
        context->concat(t);
    return t;
}

} // namespace

QTransform flipRect(const QRectF &rect)
{
    return saveAndConcat(transformForFlippedRect(rect));
}

void unflipRect()
{
    GraphicsContext::restoreGraphicsState();
}

QTransform rotateIntegralRect(const QRectF &rect, float degrees, int xOriginAdjustmentDirection,
                              int yOriginAdjustmentDirection)
{
    return saveAndConcat(
        transformForRotatedIntegralRect(rect, degrees, xOriginAdjustmentDirection, yOriginAdjustmentDirection));
}

void unrotateRect()
{
    GraphicsContext::restoreGraphicsState();
}
