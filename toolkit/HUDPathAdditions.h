#pragma once

#include <QPainterPath>
#include <QPointF>

// Path pieces shared by the dark HUD-look windows (the HUD panel and the attached bubble).

// A rounded corner: from the path's current point (the corner moved back along the incoming edge by
// `radius`) around the corner point to `to` (the corner moved along the outgoing edge). A radius of 0
// or less makes a square corner: a line to the corner, then one to `to`.
void appendArcFromPoint(QPainterPath &path, const QPointF &corner, const QPointF &to, double radius);
