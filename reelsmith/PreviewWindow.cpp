/*
 * Keeps an upright copy of the latest frame handed to showFrame() and lets paintEvent() draw it
 * whenever Qt asks for a repaint.
 */
#include "PreviewWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

PreviewWindow::PreviewWindow(const QSize &frameSize)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_frameSize(frameSize)
{
    setWindowTitle(QStringLiteral("Reelsmith"));
    setFixedSize(frameSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(frameSize.width() / 2, frameSize.height() / 2));
}

void PreviewWindow::present()
{
    show();
    raise();
    activateWindow();
}

void PreviewWindow::showFrame(const uchar *rgba)
{
    const int width = m_frameSize.width();
    // This image only wraps the caller's buffer. The mirrored and converted copy below owns its
    // pixels, so the buffer may be reused as soon as showFrame() returns.
    const QImage readBack(rgba, width, m_frameSize.height(), width * 4, QImage::Format_RGBA8888);
    // Upright, and opaque: the framebuffer's alpha is not part of the picture.
    m_frame = readBack.mirrored().convertToFormat(QImage::Format_RGBX8888);
    update();
}

void PreviewWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_frame.isNull())
        painter.fillRect(rect(), Qt::blue);
    else
        painter.drawImage(rect(), m_frame);
}
