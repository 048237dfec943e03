#pragma once

#include <QPointF>
#include <QRectF>
#include <QVector>

namespace platform {

// A display in the platform's screen coordinates: the origin lies at the bottom-left corner of the
// main screen (the first one) and y grows upward. Tests replace the screens with their own layout.
class Screen
{
public:
    Screen() = default;
    Screen(const QRectF &frame, const QRectF &visibleFrame)
        : m_frame(frame)
        , m_visibleFrame(visibleFrame)
    { }

    QRectF frame() const { return m_frame; }
    QRectF visibleFrame() const { return m_visibleFrame; }

    static QVector<Screen> screens();
    static Screen mainScreen();

    // Replaces the screens reported by Qt; the list's first screen is the main screen. Frames are
    // given in Qt's global coordinates (top-left origin), as a window system would report them.
    // An empty list goes back to Qt's screens.
    static void setQtScreenGeometriesForTesting(const QVector<QRect> &frames);

    // Conversions between the platform's screen coordinates and Qt's global coordinates.
    static QRectF fromQtGlobal(const QRectF &qtRect);
    static QRectF toQtGlobal(const QRectF &rect);
    static QPointF fromQtGlobal(const QPointF &qtPoint);
    static QPointF toQtGlobal(const QPointF &point);

private:
    QRectF m_frame;
    QRectF m_visibleFrame;
};

} // namespace platform
