#pragma once

#include <QCache>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <mutex>

namespace platform {

// Drawings that come out the same every time they are made (a text with its shadow, a cell's overlay),
// kept as pictures within a bound. A drawing is made once into a transparent picture and afterwards copied
// onto whole device pixels at the same fractional offset, so the pixels are those of drawing it afresh
// (within the rounding of compositing twice). A context that scales or turns, that is not flipped, or that
// composites other than source-over at full opacity draws it afresh each time. Safe to use from several
// threads.
class CachedDrawing
{
public:
    explicit CachedDrawing(qsizetype maxKiB = 8 * 1024);

    // `paint` draws into the current context, in its user space, within `bounds`; `key` names everything
    // the drawing depends on apart from the size of `bounds` and its offset from whole device pixels. A
    // picture taller than 64 pixels is made in bands, `paint` running once for each under a clip.
    void draw(const QString &key, const QRectF &bounds, const std::function<void()> &paint);
    qsizetype count() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QCache<QString, QImage> m_pictures; // cost in KiB
};

} // namespace platform
