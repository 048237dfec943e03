#pragma once

#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSize>

namespace platform {
class GraphicsContext;
}

// The frame of a photo cell that is not selected: the background over the whole cell and the two-tone
// outline around the picture, made once per cell size, picture placement and background colour and
// copied afterwards, so that a cell costs one copy instead of a background fill and eight small fills.
// A frame is an opaque picture of whole device pixels; the picture itself is drawn over its middle.
class CellFrameCache
{
public:
    static constexpr qsizetype DefaultCostLimit = 8 * 1024 * 1024; // bytes

    explicit CellFrameCache(qsizetype costLimitBytes = DefaultCostLimit);

    // The frame of a cell of `cellSize` pixels whose picture covers `pictureRect` (in the cell's own flipped
    // coordinates, origin at its top left), over `background`, which must be opaque.
    QImage frame(const QSize &cellSize, const QRectF &pictureRect, const QColor &background);
    // Draws the frame of `cell` (whole points) around `pictureRect` (in the same coordinates); when the
    // picture is drawn over its place afterwards, only the frame around it.
    void draw(platform::GraphicsContext &context, const QRectF &cell, const QRectF &pictureRect,
              const QColor &background, bool pictureFollows);
    qsizetype count() const { return m_frames.count(); }
    void clear() { m_frames.clear(); }

    // Whether a cell can take a frame: the cell and its picture on whole points, the outline inside the cell.
    static bool fits(const QRectF &cell, const QRectF &pictureRect);

private:
    struct Key
    {
        int width, height; // the cell, in pixels
        int x, y, w, h; // the picture, in 64ths of a pixel
        QRgb background;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.width, key.height, key.x, key.y, key.w, key.h, key.background);
    }

    QCache<Key, QImage> m_frames;
};
