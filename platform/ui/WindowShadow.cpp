#include "WindowShadow.h"

#include "ShadowRenderer.h"
#include "Window.h"

#include <QEvent>
#include <QPainter>

namespace platform {

namespace {

const QColor kShadowColour(0, 0, 0, 128);

} // namespace

WindowShadow::WindowShadow(Window *window)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus
                  | Qt::NoDropShadowWindowHint | Qt::BypassWindowManagerHint)
    , m_window(window)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    window->installEventFilter(this);
    follow();
    if (window->QWidget::isVisible())
        showBehind();
}

WindowShadow::~WindowShadow()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

QImage WindowShadow::windowShape() const
{
    const QSize size = m_window->size();
    if (m_window->isOpaque() || size.isEmpty()) {
        QImage shape(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::black);
        return shape;
    }
    return m_window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void WindowShadow::invalidateShadow()
{
    m_shadow = QImage();
    follow();
    update();
}

QImage WindowShadow::shadowImage()
{
    if (m_shadow.isNull() && m_window) {
        m_shadow = renderShadow(windowShape(), kShadowColour, blurRadius, &m_margin);
        ++m_renderCount;
    }
    return m_shadow;
}

void WindowShadow::follow()
{
    if (!m_window)
        return;
    const int margin = int(std::ceil(blurRadius * 3)) + 1;
    setGeometry(m_window->geometry().adjusted(-margin, -margin + offsetDown, margin, margin + offsetDown));
    setWindowOpacity(m_window->alphaValue());
}

bool WindowShadow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        m_shadow = QImage();
        follow();
        update();
        break;
    case QEvent::Move:
        follow();
        break;
    case QEvent::Show:
        follow();
        showBehind();
        break;
    case QEvent::ActivationChange:
        // The window manager may have raised the window, away from its shadow.
        if (isVisible())
            Window::stackRightBelow(this, m_window);
        break;
    case QEvent::Hide:
        hide();
        break;
    default:
        break;
    }
    return false;
}

void WindowShadow::showBehind()
{
    // Without a compositor the shadow's clear pixels would show black: the window goes without it there.
    if (!Window::windowSystemBlends())
        return;
    show();
    Window::stackRightBelow(this, m_window);
}

void WindowShadow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    const QImage shadow = shadowImage();
    // Centred on the widget, whose margin may be wider than the renderer's.
    painter.drawImage(QPointF((width() - shadow.width()) / 2.0, (height() - shadow.height()) / 2.0), shadow);
}

} // namespace platform
