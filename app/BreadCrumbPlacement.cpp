#include "BreadCrumbPlacement.h"

#include <cmath>

namespace {

// The bar is centred in the width it is given, on a whole point.
double centredX(double width)
{
    return std::trunc((width - (width - 2 * BreadCrumbPlacement::Inset)) / 2);
}

} // namespace

BreadCrumbPlacement::Frames BreadCrumbPlacement::overGrid(double gridTop, double documentWidth, double barHeight)
{
    return {QRectF(centredX(documentWidth), gridTop - barHeight - Inset, documentWidth - 2 * Inset, barHeight),
            QRectF(0.0, gridTop - RulerHeight, documentWidth, RulerHeight)};
}

QRectF BreadCrumbPlacement::overFilmstrip(const QRectF &reference, double barHeight)
{
    return QRectF(centredX(reference.width()), reference.y() - barHeight - Inset, reference.width() - 2 * Inset,
                  barHeight);
}
