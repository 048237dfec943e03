#include "KXAffineTransformAdditions.h"

#include <GraphicsContext.h>

namespace {

void concatToCurrent(const QTransform &t)
{
    if (platform::GraphicsContext *context = platform::GraphicsContext::currentContext())
        context->concat(t);
}

} // namespace

void rotateAroundPoint(QTransform &transform, const QPointF &point, float angleInDegrees)
{
    transform.translate(point.x(), point.y());
    transform.rotate(angleInDegrees);
    transform.translate(-point.x(), -point.y());
    concatToCurrent(transform);
}

void rotateAroundPoint(QTransform &transform, const QPointF &point, float angleInDegrees, float scale)
{
    transform.translate(point.x(), point.y());
    transform.rotate(angleInDegrees);
    transform.scale(scale, scale);
    transform.translate(-point.x(), -point.y());
    concatToCurrent(transform);
}

void disableTransform(QTransform &transform)
{
    transform = transform.inverted();
    concatToCurrent(transform);
}
