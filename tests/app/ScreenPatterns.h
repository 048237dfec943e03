#pragma once

// Pieces of the program's artwork found on a screen picture: where a check box or a push button drawn from the HUD
// pictures shows, over the colour of the panel behind it.
#include <KXImageAdditions.h>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdlib>

namespace e2e {

// A picture of the program's artwork as the screen shows it over a plain colour, and which of its pixels are
// (nearly) opaque enough to tell it by.
struct Pattern
{
    QImage expected;
    QImage alpha;
};

inline Pattern patternOver(const QString &name, const QColor &background)
{
    const QImage piece = imageWithName(name).toQImage().convertToFormat(QImage::Format_ARGB32);
    QImage expected(piece.size(), QImage::Format_RGB32);
    expected.fill(background);
    QPainter(&expected).drawImage(0, 0, piece);
    return {expected, piece};
}

// The top left corners of the places inside the area of the screen picture where the pattern shows, row by row.
inline QList<QPoint> placesOf(const QImage &screen, const QRect &area, const Pattern &pattern)
{
    constexpr int Tolerance = 16;
    QList<QPoint> opaque;
    for (int y = 0; y < pattern.alpha.height(); ++y)
        for (int x = 0; x < pattern.alpha.width(); ++x)
            if (qAlpha(pattern.alpha.pixel(x, y)) >= 200)
                opaque << QPoint(x, y);
    QList<QPoint> found;
    if (opaque.isEmpty())
        return found;
    const QRect within = area & screen.rect();
    for (int y = within.top(); y + pattern.expected.height() <= within.bottom() + 1; ++y)
        for (int x = within.left(); x + pattern.expected.width() <= within.right() + 1; ++x) {
            bool same = true;
            for (const QPoint &p : opaque) {
                const QRgb a = screen.pixel(x + p.x(), y + p.y()), b = pattern.expected.pixel(p);
                if (std::abs(qRed(a) - qRed(b)) > Tolerance || std::abs(qGreen(a) - qGreen(b)) > Tolerance
                    || std::abs(qBlue(a) - qBlue(b)) > Tolerance) {
                    same = false;
                    break;
                }
            }
            if (same)
                found << QPoint(x, y);
        }
    return found;
}

// How many times the pattern shows inside the area of the screen picture.
inline int occurrences(const QImage &screen, const QRect &area, const Pattern &pattern)
{
    return int(placesOf(screen, area, pattern).size());
}

// The colour most of the area shows: the panel's body.
inline QColor commonest(const QImage &screen, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect within = area & screen.rect();
    for (int y = within.top(); y <= within.bottom(); y += 2)
        for (int x = within.left(); x <= within.right(); x += 2)
            ++counts[screen.pixel(x, y)];
    QRgb best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(best))
            best = it.key();
    return QColor(best);
}

} // namespace e2e
