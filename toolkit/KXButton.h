#pragma once

#include "MAAttachedWindow.h"

#include <Button.h>
#include <Clock.h>

#include <memory>

class KXButtonCell;

// The program's image button. It draws one frame of a five-frame image strip (see KXButtonCell) and
// tracks presses and hovering itself, inside a tracking rectangle that is set once and does not follow
// later size changes. It can carry a custom tool tip, a bubble window that appears when the pointer has
// rested on the button for 0.7 s and goes away after 5 s without movement, on a press, or on leaving.
//
// Tracking can be switched off (setAllowTracking(false)): the button then neither highlights nor
// becomes first responder when the pointer passes, and it stays so through frame changes and moves to
// another window until a new tracking rectangle is set.
class KXButton : public platform::Button
{
    Q_OBJECT

public:
    static constexpr double ShowToolTipDelay = 0.7;
    static constexpr double HideToolTipDelay = 5.0;

    explicit KXButton(const QRectF &frame = QRectF());
    ~KXButton() override;

    KXButtonCell *kxCell() const;

    bool isFlipped() const override { return false; }
    bool acceptsFirstResponder() const override;
    bool becomeFirstResponder() override;

    // --- Tracking rectangle, in the button's coordinates
    QRectF trackingRect() const { return m_trackingRect; }
    int trackingRectTag() const { return m_trackingRectTag; }
    // Replaces the tracking rectangle; the zero rectangle removes tracking and keeps the remembered one.
    void setTrackingRect(const QRectF &rect);
    bool allowTracking() const { return m_allowTracking; }
    void setAllowTracking(bool allow);

    // --- State
    bool mouseDownForButton() const { return m_mouseDown; }
    void setMouseDownForButton(bool down) { m_mouseDown = down; }
    bool mouseOverForButton() const { return m_mouseOver; }
    void setMouseOverForButton(bool over) { m_mouseOver = over; }
    bool highlightOnMouseOver() const { return m_highlightOnMouseOver; }
    void setHighlightOnMouseOver(bool on) { m_highlightOnMouseOver = on; }

    // --- Custom tool tip
    std::shared_ptr<MAAttachedWindow> customToolTip() const { return m_customToolTip; }
    void setCustomToolTip(std::shared_ptr<MAAttachedWindow> toolTip);
    bool toolTipVisible() const { return m_toolTipVisible; }
    bool toolTipDisabled() const { return m_toolTipDisabled; }
    void showCustomToolTip();
    void hideCustomToolTip();
    void invalidateTimers();

    // --- Events
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void mouseEntered(const platform::Event &event) override;
    void mouseMoved(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &) override { }

protected:
    void viewDidMoveToWindow() override;

private:
    bool isInside(const platform::Event &event) const;
    void redrawNow();
    void removeInstalledTrackingRect();
    void reinstallTrackingRect();
    platform::Clock::TimerId scheduleToolTipTimer(double seconds, void (KXButton::*action)());

    bool m_mouseDown = false;
    bool m_mouseOver = false;
    bool m_highlightOnMouseOver = false;
    bool m_wasAcceptingMouseEvents = false;
    int m_trackingRectTag = 0;
    QRectF m_trackingRect;
    bool m_toolTipVisible = false;
    bool m_toolTipDisabled = false;
    std::shared_ptr<MAAttachedWindow> m_customToolTip;
    platform::Clock::TimerId m_showToolTipTimer = 0;
    platform::Clock::TimerId m_hideToolTipTimer = 0;
    bool m_allowTracking = true;
};
