#pragma once

#include <QPointF>
#include <QTransform>

// Turning (and scaling) drawing about a point. Each operation changes the transform and concatenates
// it to the current graphics context.
void rotateAroundPoint(QTransform &transform, const QPointF &point, float angleInDegrees);
void rotateAroundPoint(QTransform &transform, const QPointF &point, float angleInDegrees, float scale);
// Inverts the transform and concatenates it, cancelling an earlier concatenation of it.
void disableTransform(QTransform &transform);
