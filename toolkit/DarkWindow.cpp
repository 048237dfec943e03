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
    // A child below its window before it shows, so that no window manager takes it in on the way.
    window->addChildWindow(this, Below);
    orderWindow(Below, nullptr);
    m_connections << connect(window, &platform::Window::didMove, this, [this] { updatePositionAndSize(); });
    m_connections << connect(window, &platform::Window::didResize, this, [this] { updatePositionAndSize(); });
    m_connections << connect(window, &platform::Window::willClose, this, [this] { detachFromWindow(); });
    // A widget announces its destruction after its window part has gone, while guarded pointers to it
    // still answer: the window must be forgotten here, not detached from.
    m_connections << connect(window, &QObject::destroyed, this, [this] { forgetDestroyedWindow(); });
}

void DarkWindow::detachFromWindow()
{
    stopObserving();
    // A window being destroyed has already let go of its child windows, and the property table that owns
    // this dark window may drop it from that window's destruction before forgetDestroyedWindow() runs: only
    // a window that still holds this one as its child is alive to be told.
    // The guarded pointer is only tested for null until the window is known to be whole: a window in the
    // middle of its destruction is no longer of its own type.
    const bool attached = !m_parent.isNull();
    if (platform::Window *parent = attached ? parentWindow() : nullptr; parent && parent == m_parent.data())
        parent->removeChildWindow(this);
    if (attached || isVisible())
        orderOut();
    m_parent = nullptr;
}

void DarkWindow::forgetDestroyedWindow()
{
    stopObserving();
    m_parent = nullptr;
    orderOut();
}

void DarkWindow::stopObserving()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
}

void DarkWindow::updatePositionAndSize()
{
    if (!m_parent)
        return;
    setFrame(m_parent->liveFrame(), true);
}
