#include "KXPopupWindow.h"

#include "KXPopupWindowParentWindow.h"
#include "NSWindowDarken.h"

#include <Clock.h>

#include <cmath>

namespace {

std::function<void()> &fadeStepHook()
{
    static std::function<void()> hook;
    return hook;
}

constexpr double DarkenedParentAlpha = 0.6;
// The fade's frames: a screen's refresh.
constexpr double FrameSeconds = 1.0 / 60;

} // namespace

KXPopupWindow::KXPopupWindow(const QRectF &contentRect, unsigned)
    : platform::Window(contentRect, BorderlessWindowMask)
{
    setOpaque(false);
    setWindowKind(PanelWindowKind);
    setBackgroundColor(Qt::transparent);
    // Closed as a window (File > Close Window), the popup ends as its own buttons end it: left open towards its
    // parent, it would go from the screen and leave the parent darkened and refusing every click.
    connect(this, &platform::Window::willClose, this, [this] { closeWithAnimation(false); });
}

KXPopupWindow::~KXPopupWindow()
{
    closeWithAnimation(false);
}

void KXPopupWindow::setFadeStepHookForTesting(std::function<void()> hook)
{
    fadeStepHook() = std::move(hook);
}

bool KXPopupWindow::openWithParentWindow(KXPopupWindowParentWindow *parent, bool animate)
{
    if (!parent || m_parent || parent->currentPopupWindow())
        return false;
    m_parent = parent;
    parent->setCurrentPopupWindow(this);
    m_connections << connect(parent, &platform::Window::didMove, this, [this] { updatePositionAndSize(); });
    m_connections << connect(parent, &platform::Window::didResize, this, [this] { updatePositionAndSize(); });
    updatePositionAndSize();
    if (animate)
        setAlphaValue(0.0);
    parent->addChildWindow(this, Above);
    openDarkWindow(parent);
    setWindowAlphaValues(0, animate);
    updateWindowPositionsAndSizes();
    // The panel is what the content draws; the clear rest of the window is cut away, so that its rounded
    // corners show no black on a desktop without a compositor.
    setShapedByContent(true);
    makeKeyAndOrderFront();
    return true;
}

bool KXPopupWindow::closeWithAnimation(bool animate)
{
    if (!m_parent || m_parent->currentPopupWindow() != this)
        return false;
    setWindowAlphaValues(1, animate);
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    closeDarkWindow(m_parent);
    m_parent->removeChildWindow(this);
    m_parent->setCurrentPopupWindow(nullptr);
    orderOut();
    m_parent = nullptr;
    return true;
}

void KXPopupWindow::setWindowAlphaValues(int phase, bool animate)
{
    if (!m_parent)
        return;
    const bool opening = phase == 0;
    const double parentStart = opening ? 1.0 : DarkenedParentAlpha;
    const double parentEnd = opening ? DarkenedParentAlpha : 1.0;
    const double popupStart = opening ? 0.0 : 1.0;
    const double popupEnd = opening ? 1.0 : 0.0;
    if (animate) {
        // The fade holds the main thread for its whole length: nothing else should happen meanwhile. The loop
        // turns tens of thousands of times, far more often than a screen shows a frame: each frame's values go
        // to the window system once, and are sent at once, as no event loop runs to send them. Handing it every
        // turn's values flooded it (and the program with its answers after the fade) and reached it in bursts,
        // so the fade showed few of its frames.
        platform::Clock &clock = platform::Clock::current();
        const double start = clock.monotonicSeconds();
        double lastFrame = -1;
        for (double p = 0.0; p <= 1.0; p = (clock.monotonicSeconds() - start) / FadeDuration) {
            if (lastFrame < 0 || p * FadeDuration - lastFrame >= FrameSeconds) {
                lastFrame = p * FadeDuration;
                m_parent->setAlphaValue(parentStart + p * (parentEnd - parentStart));
                setAlphaValue(popupStart + p * (popupEnd - popupStart));
                updateWindowPositionsAndSizes();
                platform::Window::sendToWindowSystem();
            }
            if (fadeStepHook())
                fadeStepHook()();
        }
    }
    m_parent->setAlphaValue(parentEnd);
    setAlphaValue(popupEnd);
}

void KXPopupWindow::updatePositionAndSize()
{
    if (!m_parent)
        return;
    const QRectF live = m_parent->liveFrame();
    const QRectF frame = this->frame();
    setFrameOrigin(QPointF(live.x() + std::floor((live.width() - frame.width()) * 0.5),
                           live.y() + std::floor((live.height() - frame.height()) * 0.5)));
}

void KXPopupWindow::updateWindowPositionsAndSizes()
{
    updatePositionAndSize();
    if (m_parent)
        updateDarkWindowPositionAndSize(m_parent);
}
