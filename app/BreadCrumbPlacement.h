#pragma once

#include <QRectF>

// Where the breadcrumb bar floats over the main view, in window coordinates: 10 points inside the grid's
// top edge and sides (or above the filmstrip of a single-photo view), with the ruler along the grid's top.
class BreadCrumbPlacement
{
public:
    static constexpr double Inset = 10.0;
    static constexpr double RulerHeight = 15.0;

    struct Frames
    {
        QRectF breadCrumb;
        QRectF ruler;
    };

    // gridTop: the top edge of the grid's scroll view; documentWidth: the width of the grid itself.
    static Frames overGrid(double gridTop, double documentWidth, double barHeight);
    // reference: the filmstrip background of the single-photo view or the tagger.
    static QRectF overFilmstrip(const QRectF &reference, double barHeight);
};
