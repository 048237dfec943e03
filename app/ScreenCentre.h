#pragma once

#include <Screen.h>
#include <Window.h>

#include <QSizeF>

// Puts a panel of the given size in the middle of the screen's visible area the first time it is shown; later it
// opens where the user left it.
inline void centreOnScreenOnce(platform::Window &window, const QSizeF &size, bool &placed)
{
    if (placed)
        return;
    const QRectF screen = platform::Screen::mainScreen().visibleFrame();
    window.setFrameOrigin(QPointF(screen.center().x() - size.width() / 2, screen.center().y() - size.height() / 2));
    placed = true;
}
