#include "KXOverlayWindow.h"

#include <Image.h>

#include <QPainter>
#include <QPainterPath>

KXOverlayWindow::KXOverlayWindow(const QRectF &contentRect, unsigned)
    : platform::Window(contentRect, BorderlessWindowMask)
{
    setAlphaValue(1.0);
    setOpaque(false);
    setHasShadow(true);
    setWindowKind(PanelWindowKind);
    setShapedByBackground(true);
    setMovableByWindowBackground(true);
    setBackgroundPattern(sizedBackground());
}

QImage KXOverlayWindow::sizedBackground()
{
    const QSize size = frame().size().toSize();
    if (!m_background.isNull() && m_background.size() == size)
        return m_background;
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QImage dot = platform::Image::imageNamed(QStringLiteral("pattern_dot")).toQImage();
    if (!dot.isNull()) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(QPointF(0, 0), size), 5, 5);
        p.fillPath(rounded, QBrush(dot));
    }
    m_background = image;
    return m_background;
}
