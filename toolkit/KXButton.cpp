/*
 * Handles the button's presses, hovering and tool tip and leaves the drawing to KXButtonCell,
 * which reads the flags set here. A press sets m_mouseDown, a drag updates it as the pointer
 * crosses the tracking rectangle, and the release opens the menu or sends the action. Entering
 * turns on the window's mouse-moved events, whose arrival starts the tool tip timer, and leaving
 * undoes this. At most one of the two tool tip timers runs at a time, since invalidateTimers is
 * called before either is scheduled.
 */
#include "KXButton.h"

#include "KXButtonCell.h"
#include "NSViewKXAdditions.h"

#include <Menu.h>
#include <Window.h>
#include <platform/ui/Event.h>

#include <QPointer>

using namespace platform;

KXButton::KXButton(const QRectF &frame)
    : Button(frame, std::make_unique<KXButtonCell>())
{
    setBordered(false);
    setImagePosition(ImageOnly);
    // The remembered tracking rectangle is put back after frame and bounds changes: it does not
    // follow the new size. While tracking is off it stays off.
    connect(this, &View::frameDidChange, this, [this] { reinstallTrackingRect(); });
    connect(this, &View::boundsDidChange, this, [this] { reinstallTrackingRect(); });
}

KXButton::~KXButton()
{
    invalidateTimers();
    // The tool tip is shared and can outlive the button, so it is taken off the window here rather
    // than left on screen.
    if (m_toolTipVisible && m_customToolTip) {
        if (Window *w = window())
            w->removeChildWindow(m_customToolTip.get());
        m_customToolTip->orderOut();
    }
    removeInstalledTrackingRect();
}

KXButtonCell *KXButton::kxCell() const
{
    return static_cast<KXButtonCell *>(cell());
}

bool KXButton::acceptsFirstResponder() const
{
    Window *w = window();
    return w && w->isKeyWindow() && isEnabled();
}

bool KXButton::becomeFirstResponder()
{
    return acceptsFirstResponder();
}

// --- Tracking rectangle

void KXButton::removeInstalledTrackingRect()
{
    if (m_trackingRectTag != 0)
        View::removeTrackingRect(m_trackingRectTag);
}

void KXButton::setTrackingRect(const QRectF &rect)
{
    removeInstalledTrackingRect();
    // m_trackingRect is kept, so reinstallTrackingRect can still put the old rectangle back.
    if (rect.isNull())
        return;
    m_trackingRectTag = addTrackingRect(rect, this, QVariant(), false);
    m_trackingRect = rect;
}

void KXButton::reinstallTrackingRect()
{
    if (m_allowTracking)
        setTrackingRect(m_trackingRect);
}

void KXButton::setAllowTracking(bool allow)
{
    m_allowTracking = allow;
    if (!allow)
        setTrackingRect(QRectF());
}

// Replaces the remembered rectangle with the whole bounds, so a smaller one has to be set after
// the button has joined its window.
void KXButton::viewDidMoveToWindow()
{
    removeInstalledTrackingRect();
    if (!m_allowTracking)
        return;
    m_trackingRectTag = addTrackingRect(bounds(), this, QVariant(), false);
    m_trackingRect = bounds();
}

// --- Press tracking

bool KXButton::isInside(const Event &event) const
{
    return mouseInRect(locationInControl(event), m_trackingRect, isFlipped());
}

void KXButton::redrawNow()
{
    setNeedsDisplay(true);
    displayIfNeeded();
}

void KXButton::mouseDown(const Event &event)
{
    // Stays set until the pointer leaves, so resting on the button after a press does not bring
    // the tool tip back.
    m_toolTipDisabled = true;
    hideCustomToolTip();
    m_mouseDown = isInside(event);
    if (m_mouseDown)
        redrawNow();
}

void KXButton::mouseDragged(const Event &event)
{
    const bool inside = isInside(event);
    if (inside == m_mouseDown)
        return;
    m_mouseDown = inside;
    redrawNow();
}

void KXButton::mouseUp(const Event &event)
{
    const bool click = m_mouseDown && isEnabled() && isInside(event);
    m_mouseDown = false;
    if (!click)
        return;
    // The state moves on before the action is sent, so the receiver already sees the new one.
    setState(buttonCell()->nextState());
    redrawNow();
    // The menu is kept alive while it runs, in case its action lets go of it.
    if (const std::shared_ptr<Menu> shown = menu())
        Menu::popUpContextMenu(*shown, event, this);
    else
        sendAction();
}

// --- Hover and the custom tool tip

void KXButton::mouseEntered(const Event &)
{
    Window *w = window();
    if (!w)
        return;
    // Saved before the position check, because mouseExited restores this value even when that
    // check ends the method early.
    m_wasAcceptingMouseEvents = w->acceptsMouseMovedEvents();
    if (!mouseInsideRect(this, m_trackingRect))
        return;
    w->setAcceptsMouseMovedEvents(true);
    w->makeFirstResponder(this);
    if (m_highlightOnMouseOver) {
        m_mouseOver = true;
        redrawNow();
    }
}

void KXButton::mouseMoved(const Event &)
{
    if (!m_customToolTip || m_toolTipDisabled)
        return;
    // Each movement starts the wait again: movements at 0 s and 0.5 s make the tool tip appear at
    // 1.2 s. Once it is visible, movement renews its 5 s.
    invalidateTimers();
    if (m_toolTipVisible)
        m_hideToolTipTimer = scheduleToolTipTimer(HideToolTipDelay, &KXButton::hideCustomToolTip);
    else
        m_showToolTipTimer = scheduleToolTipTimer(ShowToolTipDelay, &KXButton::showCustomToolTip);
}

void KXButton::mouseExited(const Event &)
{
    if (Window *w = window())
        w->setAcceptsMouseMovedEvents(m_wasAcceptingMouseEvents);
    hideCustomToolTip();
    if (m_highlightOnMouseOver) {
        m_mouseOver = false;
        redrawNow();
    }
    m_toolTipDisabled = false;
}

void KXButton::setCustomToolTip(std::shared_ptr<MAAttachedWindow> toolTip)
{
    if (toolTip == m_customToolTip)
        return;
    // The old tool tip must be hidden first: hideCustomToolTip works on m_customToolTip and would
    // otherwise leave the old window attached.
    hideCustomToolTip();
    m_customToolTip = std::move(toolTip);
}

void KXButton::showCustomToolTip()
{
    invalidateTimers();
    Window *w = window();
    if (m_toolTipVisible || !m_customToolTip || !w)
        return;
    const QPointF pointer = convertPointFromView(w->mouseLocationOutsideOfEventStream(), nullptr);
    // Checked again because the pointer may have moved away since the timer was started.
    if (!mouseInRect(pointer, bounds(), isFlipped()))
        return;
    m_customToolTip->updateGeometry();
    w->addChildWindow(m_customToolTip.get(), Window::Above);
    m_customToolTip->orderWindow(Window::Above, w);
    m_toolTipVisible = true;
    m_hideToolTipTimer = scheduleToolTipTimer(HideToolTipDelay, &KXButton::hideCustomToolTip);
}

void KXButton::hideCustomToolTip()
{
    // Comes before the visibility test so that a tool tip still waiting to appear is called off
    // too.
    invalidateTimers();
    if (!m_toolTipVisible)
        return;
    if (m_customToolTip) {
        if (Window *w = window())
            w->removeChildWindow(m_customToolTip.get());
        m_customToolTip->orderOut();
    }
    m_toolTipVisible = false;
}

void KXButton::invalidateTimers()
{
    Clock &clock = Clock::current();
    if (m_showToolTipTimer != 0)
        clock.cancel(m_showToolTipTimer);
    if (m_hideToolTipTimer != 0)
        clock.cancel(m_hideToolTipTimer);
    m_showToolTipTimer = 0;
    m_hideToolTipTimer = 0;
}

// The callback tells the two timers apart by action, so any method other than showCustomToolTip
// clears the hide timer's id. The QPointer makes a timer that outlives the button do nothing.
Clock::TimerId KXButton::scheduleToolTipTimer(double seconds, void (KXButton::*action)())
{
    QPointer<KXButton> self(this);
    return Clock::current().schedule(seconds, [self, action] {
        if (!self)
            return;
        // A fired timer is no longer valid: forget it before acting.
        if (action == &KXButton::showCustomToolTip)
            self->m_showToolTipTimer = 0;
        else
            self->m_hideToolTipTimer = 0;
        (self.data()->*action)();
    });
}
