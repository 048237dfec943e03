#include "DarkWindow.h"

DarkWindow::DarkWindow(unsigned styleMask)
    : platform::Window(QRectF(), styleMask)
{
    setHasShadow(false);
    setBackgroundColor(Qt::black);
    setIgnoresMouseEvents(true);
    setWindowKind(DecorationWindowKind);
}

DarkWindow::~DarkWindow()
{
    detachFromWindow();
}

void DarkWindow::attachToWindow(platform::Window *window)
{
    if (m_parent || !window)
        return;
    m_parent = window;
    updatePositionAndSize();
    orderWindow(Below, nullptr);
    window->addChildWindow(this, Below);
    m_connections << connect(window, &platform::Window::didMove, this, [this] { updatePositionAndSize(); });
    m_connections << connect(window, &platform::Window::didResize, this, [this] { updatePositionAndSize(); });
    m_connections << connect(window, &platform::Window::willClose, this, [this] { detachFromWindow(); });
}

void DarkWindow::detachFromWindow()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_parent)
        m_parent->removeChildWindow(this);
    if (m_parent || isVisible())
        orderOut();
    m_parent = nullptr;
}

void DarkWindow::updatePositionAndSize()
{
    if (!m_parent)
        return;
    setFrame(m_parent->liveFrame(), true);
}
