#pragma once

#include <Clock.h>
#include <Image.h>
#include <Scroller.h>

class KXScroller;

// What the document view of a scroll view may want to hear from its scrollers; both are optional.
class KXScrollingObserver
{
public:
    virtual ~KXScrollingObserver() = default;
    virtual void kxScrollerStartedScrolling(KXScroller *) { }
    virtual void kxScrollerEndedScrolling(KXScroller *) { }
};

// The grids' own document views take wheel events that reach the scroller itself (they mark the burst and
// scroll). The photo grid implements this; other document views do not.
class KXScrollWheelTarget
{
public:
    virtual ~KXScrollWheelTarget() = default;
    virtual void scrollWheel(const platform::Event &event) = 0;
};

// A scroller drawn from the program's images, which knows whether the user is scrolling right now: while
// the knob is dragged, and while wheel events (or live resizes) keep coming, until half a second after
// the last one. The grids draw fast thumbnails meanwhile and redraw in full when it ends.
class KXScroller : public platform::Scroller
{
    Q_OBJECT

public:
    static constexpr double ScrollingGracePeriod = 0.5;

    explicit KXScroller(const QRectF &frame = QRectF());
    ~KXScroller() override;

    bool currentlyScrolling() const { return m_currentlyScrolling; }
    // Changes the state and tells the document view, only when it changes.
    void setCurrentlyScrolling(bool scrolling);
    // Marks a burst of scrolling: the state stays on until the grace period after the last call.
    void temporarilyScrolling();
    void temporarilyScrollingTimerFired();

    void scrollWheel(const platform::Event &event) override;
    // The arrow parts are as long as the pictures of the chosen layout.
    void setArrowsPosition(ArrowsPosition position) override;

    // The class-wide images (flipped, as the scroller draws in flipped coordinates).
    struct Images
    {
        platform::Image knobTop, knobBottom, knobMiddle, knobSlot, knobSlotTop;
        platform::Image arrowCombinedUpMouseUp, arrowCombinedDownMouseUp, arrowCombinedUpMouseDown,
            arrowCombinedDownMouseDown;
        platform::Image arrowSeparatedUpMouseUp, arrowSeparatedDownMouseUp, arrowSeparatedUpMouseDown,
            arrowSeparatedDownMouseDown;
    };
    static const Images &images();
    // Loads the images again (tests register their own under the same names first).
    static void reloadImagesForTesting();

protected:
    void trackKnob(const platform::Event &event) override;
    void endTrackingKnob() override;
    void drawRect(const QRectF &dirtyRect) override;
    void drawKnobSlot();
    void drawKnob();

private:
    void fitArrowsToImages();
    platform::View *documentView() const;

    bool m_currentlyScrolling = false;
    platform::Clock::TimerId m_currentlyScrollingTimer = 0;
};
