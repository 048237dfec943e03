#include "FullScreenMenuBase.h"

#include "FullScreenNotifications.h"

#include <MainThread.h>
#include <NotificationCenter.h>
#include <View.h>
#include <platform/ui/Event.h>

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>
#include <utility>

namespace {

bool keysAreIgnored = false;
// The window that Escape was released in while the display was dark for a show coming up.
QPointer<FullScreenMenuBase> escapeWhileDark;

} // namespace

FullScreenMenuBase::FullScreenMenuBase(const QRectF &contentRect)
    : platform::Window(contentRect, BorderlessWindowMask)
{
    // The keys come through the browser's photo window, which keeps the window system's keyboard (see FSWindow).
    setWindowKind(DecorationWindowKind);
    windowDidResize();
    setTrackingRect(QRectF(QPointF(0, 0), contentRect.size()));
    setAlphaValue(1.0);
    setOpaque(false);
    // Without a compositor the rounded corners are cut out rather than shown black.
    setShapedByBackground(true);
    setHasShadow(true);
    setMovableByWindowBackground(false);
    m_forceDisplay = false;
    m_mouseInTrackingRect = false;
    startHideTimer();
    connect(this, &platform::Window::didResize, this, [this] { windowDidResize(); });
}

FullScreenMenuBase::~FullScreenMenuBase()
{
    cancelHideTimer();
}

void FullScreenMenuBase::setKeysIgnored(bool ignored)
{
    keysAreIgnored = ignored;
    if (ignored || !escapeWhileDark)
        return;
    // Escape acts once the change of display is over (on the next turn, when the show that was coming up has
    // started): it ends that show, as the user who pressed it wants.
    const QPointer<FullScreenMenuBase> window = std::exchange(escapeWhileDark, nullptr);
    platform::MainThread::performOnNextTurn([window] {
        if (window && !window->m_closed && !keysAreIgnored)
            window->keyReleased(platform::keycode::Escape);
    });
}

bool FullScreenMenuBase::keysIgnored()
{
    return keysAreIgnored;
}

void FullScreenMenuBase::post(const QString &name, const QVariantMap &userInfo)
{
    platform::NotificationCenter::defaultCenter().postNotificationName(name, this, userInfo);
}

// --- Keys --------------------------------------------------------------------------------------------------------

void FullScreenMenuBase::keyDown(const platform::Event &)
{
    // Keys act when released.
}

void FullScreenMenuBase::keyUp(const platform::Event &event)
{
    // A held key repeats its release: it acts once.
    if (event.isARepeat())
        return;
    // The window system may hand on keys while the display is dark for a show coming up (its windows take
    // the keyboard from the browser's then). They belong to no photo the user could see, but Escape, to leave,
    // is kept for when the display is back.
    if (keysAreIgnored) {
        if (event.keyCode() == platform::keycode::Escape)
            escapeWhileDark = this;
        return;
    }
    keyReleased(event.keyCode());
}

void FullScreenMenuBase::keyReleased(unsigned short keyCode)
{
    // A show started here takes the keyboard only once its window is up: a key released before that (Escape at
    // once, to leave the show) is the show's, not the browser's, which would close under the show.
    if (m_showKeys && m_showKeys(keyCode))
        return;
    switch (keyCode) {
    case platform::keycode::Escape:
        post(FullScreenNotifications::CloseFullScreenMode);
        break;
    case platform::keycode::LeftArrow:
        post(FullScreenNotifications::PrevImage);
        break;
    case platform::keycode::RightArrow:
        post(FullScreenNotifications::NextImage);
        break;
    case platform::keycode::Space:
        if (contentView())
            contentView()->removeTrackingRect(m_trackingRectTag);
        spacebarPressed();
        break;
    default:
        break;
    }
}

// --- Mouse -------------------------------------------------------------------------------------------------------

void FullScreenMenuBase::sendEvent(const platform::Event &event)
{
    platform::Window::sendEvent(event);
    // Movement reaches the window itself, whatever holds the keys inside it.
    if (event.type() == platform::Event::MouseMoved)
        mouseMoved(event);
}

void FullScreenMenuBase::mouseEntered(const platform::Event &)
{
    cancelHideTimer();
    m_mouseInTrackingRect = true;
    post(FullScreenNotifications::ShowControls);
    makeKeyAndOrderFront();
}

void FullScreenMenuBase::mouseExited(const platform::Event &)
{
    m_mouseInTrackingRect = false;
}

void FullScreenMenuBase::mouseMoved(const platform::Event &)
{
    cancelHideTimer();
    if (!m_mouseInTrackingRect)
        startHideTimer();
    post(FullScreenNotifications::ShowControls);
}

void FullScreenMenuBase::startHideTimer()
{
    cancelHideTimer();
    m_oneShot = platform::Clock::current().schedule(kHideDelay, [this] {
        m_oneShot = 0;
        hideControls();
    });
}

void FullScreenMenuBase::cancelHideTimer()
{
    if (m_oneShot)
        platform::Clock::current().cancel(m_oneShot);
    m_oneShot = 0;
}

void FullScreenMenuBase::hideControls()
{
    cancelHideTimer();
    post(FullScreenNotifications::HideControls);
}

void FullScreenMenuBase::setTrackingRect(const QRectF &rect)
{
    if (contentView())
        m_trackingRectTag = contentView()->addTrackingRect(rect, this, QVariant(), true);
}

// --- Panel -------------------------------------------------------------------------------------------------------

void FullScreenMenuBase::setFrame(const QRectF &frame, bool display, bool animate)
{
    m_forceDisplay = true;
    platform::Window::setFrame(frame, display, animate);
    m_forceDisplay = false;
}

void FullScreenMenuBase::closeWindow()
{
    m_closed = true;
    m_observers.clear();
    cancelHideTimer();
    platform::Window::closeWindow();
}

void FullScreenMenuBase::setTitle(const QString &title)
{
    setWindowTitle(title);
    windowDidResize();
}

void FullScreenMenuBase::windowDidResize()
{
    setBackgroundPattern(sizedHUDBackground());
    if (m_forceDisplay)
        display();
}

QImage FullScreenMenuBase::sizedHUDBackground() const
{
    const double width = std::floor(frame().width());
    const double height = std::floor(frame().height());
    QImage panel(int(std::max(1.0, width)), int(std::max(1.0, height)), QImage::Format_ARGB32_Premultiplied);
    panel.fill(Qt::transparent);
    QPainter p(&panel);
    p.setRenderHint(QPainter::Antialiasing);
    // Whole-point corners; the outline's half pixel stays inside the picture.
    const QRectF body = QRectF(0, 0, width, height).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, kCornerRadius, kCornerRadius);
    p.fillPath(path, m_panelColor);
    p.setPen(QPen(m_outlineColor, 1.0));
    p.drawPath(path);
    return panel;
}
