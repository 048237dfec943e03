#pragma once

#include <Window.h>

#include <QImage>

// A borderless, shadowed window, dragged by its background, whose backdrop is a dotted pattern clipped to a
// rounded rectangle. The backdrop is made for the size the window has when it is created.
class KXOverlayWindow : public platform::Window
{
    Q_OBJECT

public:
    explicit KXOverlayWindow(const QRectF &contentRect, unsigned styleMask = BorderlessWindowMask);

    // The backdrop for the window's frame size (made again only when the sizes differ).
    QImage sizedBackground();
    QImage background() const { return m_background; }

private:
    QImage m_background;
};
