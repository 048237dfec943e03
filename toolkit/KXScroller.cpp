/*
 * Draws a scroller from images and tells the document when scrolling starts and ends. Two sources
 * turn the scrolling state on: a knob drag, which ends it on release, and temporarilyScrolling,
 * which ends it by a timer. Both go through setCurrentlyScrolling, which finds the observer
 * through the enclosing scroll view. The images are shared by all scrollers, and their heights
 * also set the arrow lengths, so layout and drawing depend on the same set.
 */
#include "KXScroller.h"

#include <GraphicsContext.h>
#include <ImageFlip.h>
#include <KXImageAdditions.h>
#include <ScrollView.h>

#include <optional>

using platform::Image;

namespace {

// Optional, so that the images load at first use and can be replaced by a later load.
std::optional<KXScroller::Images> &imageCache()
{
    static std::optional<KXScroller::Images> cache;
    return cache;
}

// A missing image stays null; draw then skips it and sizeOf counts it as empty, so the rest still
// works.
Image load(const char *name)
{
    const Image image = imageWithName(QString::fromLatin1(name));
    return image.isNull() ? image : flippedImage(image);
}

KXScroller::Images loadImages()
{
    // The names are matched to the fields of Images by position, so their order matters.
    return {load("Scroller-topCap-N"),           load("Scroller-bottomCap-N"), load("Scroller_Vertical-fill-N"),
            load("ScrollerTrack_Vertical-fill"), load("ScrollBar_Top"),        load("ScrollBar_Arrow_TB-N"),
            load("ScrollBar_Arrow_BB2-N"),       load("ScrollBar_Arrow_TB-P"), load("ScrollBar_Arrow_BB2-P"),
            load("ScrollBar_Arrow_TT-N"),        load("ScrollBar_Arrow_BB-N"), load("ScrollBar_Arrow_TT-P"),
            load("ScrollBar_Arrow_BB-P")};
}

void draw(const Image &image, const QRectF &destination)
{
    if (!image.isNull())
        image.drawInRect(destination, QRectF(), platform::CompositingOperation::SourceOver, 1.0);
}

QSizeF sizeOf(const Image &image)
{
    return image.isNull() ? QSizeF() : image.size();
}

// The height of the up arrow that puts both arrows together at the bottom.
constexpr unsigned CombinedUpArrowHeight = 14;

} // namespace

const KXScroller::Images &KXScroller::images()
{
    if (!imageCache())
        imageCache() = loadImages();
    return *imageCache();
}

void KXScroller::reloadImagesForTesting()
{
    // Scrollers that already exist keep their arrow lengths until fitArrowsToImages runs for them
    // again.
    imageCache() = loadImages();
}

KXScroller::KXScroller(const QRectF &frame)
    : Scroller(frame)
{
    fitArrowsToImages();
}

KXScroller::~KXScroller()
{
    // The pending callback holds this pointer, so it must not fire after the scroller is gone.
    if (m_currentlyScrollingTimer)
        platform::Clock::current().cancel(m_currentlyScrollingTimer);
}

void KXScroller::setArrowsPosition(ArrowsPosition position)
{
    // The base goes first, because fitArrowsToImages reads the position back from it.
    Scroller::setArrowsPosition(position);
    fitArrowsToImages();
}

void KXScroller::fitArrowsToImages()
{
    const Images &i = images();
    if (arrowsPosition() == ArrowsApart)
        setArrowLengths(sizeOf(i.arrowSeparatedUpMouseUp).height(), sizeOf(i.arrowSeparatedDownMouseUp).height());
    else
        setArrowLengths(sizeOf(i.arrowCombinedUpMouseUp).height(), sizeOf(i.arrowCombinedDownMouseUp).height());
}

// --- Scrolling state

platform::View *KXScroller::documentView() const
{
    // Only the direct superview counts. Outside a scroll view the result is null, and then no
    // observer is told and wheel events go nowhere.
    auto *scrollView = dynamic_cast<platform::ScrollView *>(superview());
    return scrollView ? scrollView->documentView() : nullptr;
}

void KXScroller::setCurrentlyScrolling(bool scrolling)
{
    // Repeated calls with the same state stop here, so starts and ends are reported in turn.
    if (scrolling == m_currentlyScrolling)
        return;
    m_currentlyScrolling = scrolling;
    auto *observer = dynamic_cast<KXScrollingObserver *>(documentView());
    if (!observer)
        return;
    if (scrolling)
        observer->kxScrollerStartedScrolling(this);
    else
        observer->kxScrollerEndedScrolling(this);
}

void KXScroller::temporarilyScrolling()
{
    platform::Clock &clock = platform::Clock::current();
    // Each call restarts the wait: several in quick succession give one start, and the timer's end
    // comes a full grace period after the last of them. An id of 0 means that no timer is pending.
    if (m_currentlyScrollingTimer) {
        clock.cancel(m_currentlyScrollingTimer);
        m_currentlyScrollingTimer = 0;
    }
    setCurrentlyScrolling(true);
    m_currentlyScrollingTimer = clock.schedule(ScrollingGracePeriod, [this] { temporarilyScrollingTimerFired(); });
}

void KXScroller::temporarilyScrollingTimerFired()
{
    // Cleared before the observer is told, so that a timer it starts from its callback keeps its
    // id.
    m_currentlyScrollingTimer = 0;
    setCurrentlyScrolling(false);
}

// A knob drag leaves a pending wheel timer alone: when it fires later the state is already off.
void KXScroller::trackKnob(const platform::Event &event)
{
    // On before the base tracks the knob, so that the observer hears of the start before the drag
    // is handled.
    setCurrentlyScrolling(true);
    Scroller::trackKnob(event);
}

void KXScroller::endTrackingKnob()
{
    Scroller::endTrackingKnob();
    setCurrentlyScrolling(false);
}

// Only the grids scroll from a wheel over the scroller; anything else drops the event.
void KXScroller::scrollWheel(const platform::Event &event)
{
    if (auto *target = dynamic_cast<KXScrollWheelTarget *>(documentView()))
        target->scrollWheel(event);
}

// --- Drawing

void KXScroller::drawRect(const QRectF &)
{
    // The slot goes beneath the knob, and the two edge lines are blended over both, even when the
    // scroller has no usable parts.
    drawKnobSlot();
    drawKnob();
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    const double h = bounds().height();
    context->saveState();
    context->setFillColor(QColor::fromRgbF(0, 0, 0, 0.1));
    context->fillRect(QRectF(0, 0, 1, h), platform::CompositingOperation::SourceOver);
    context->setFillColor(QColor::fromRgbF(0, 0, 0, 0.25));
    context->fillRect(QRectF(bounds().width() - 1, 0, 1, h), platform::CompositingOperation::SourceOver);
    context->restoreState();
}

void KXScroller::drawKnobSlot()
{
    const Images &i = images();
    const QRectF b = bounds();
    const double h = b.height();
    draw(i.knobSlot, QRectF(b.x(), b.y(), sizeOf(i.knobSlot).width(), h));
    // Without all its parts usable, the scroller shows just the bare slot; drawKnob makes the same
    // test.
    if (usableParts() != AllScrollerParts)
        return;
    const bool upPressed = hitPart() == DecrementLine, downPressed = hitPart() == IncrementLine;
    const auto upHeight = static_cast<unsigned>(rectForPart(DecrementLine).height());
    // The layout is chosen by the height of the up arrow's part, cut to a whole number, not by
    // arrowsPosition.
    if (upHeight == CombinedUpArrowHeight) {
        // With a height of 200 and arrows of 14 and 20, the up arrow starts at 166 and the down
        // arrow at 180. Pressed images are drawn at the size of the unpressed ones, so the arrows
        // do not shift under a click.
        const QSizeF up = sizeOf(i.arrowCombinedUpMouseUp), down = sizeOf(i.arrowCombinedDownMouseUp);
        draw(upPressed ? i.arrowCombinedUpMouseDown : i.arrowCombinedUpMouseUp,
             QRectF(0, h - down.height() - up.height(), up.width(), up.height()));
        draw(downPressed ? i.arrowCombinedDownMouseDown : i.arrowCombinedDownMouseUp,
             QRectF(0, h - down.height(), down.width(), down.height()));
        draw(i.knobSlotTop, QRectF(QPointF(0, 0), sizeOf(i.knobSlotTop)));
    } else {
        const QSizeF up = sizeOf(i.arrowSeparatedUpMouseUp), down = sizeOf(i.arrowSeparatedDownMouseUp);
        draw(upPressed ? i.arrowSeparatedUpMouseDown : i.arrowSeparatedUpMouseUp, QRectF(QPointF(0, 0), up));
        draw(downPressed ? i.arrowSeparatedDownMouseDown : i.arrowSeparatedDownMouseUp,
             QRectF(0, h - down.height(), down.width(), down.height()));
    }
}

void KXScroller::drawKnob()
{
    if (usableParts() != AllScrollerParts)
        return;
    const Images &i = images();
    // The caps keep their own height and the middle stretches between them: a knob 60 high at y 40
    // with caps of 8 has its middle at 48, 44 high.
    const QRectF k = rectForPart(Knob);
    const QSizeF top = sizeOf(i.knobTop), bottom = sizeOf(i.knobBottom);
    draw(i.knobTop, QRectF(k.x() + 1, k.y(), top.width(), top.height()));
    draw(i.knobBottom, QRectF(k.x() + 1, k.y() + k.height() - bottom.height(), bottom.width(), bottom.height()));
    draw(i.knobMiddle,
         QRectF(k.x() + 1, k.y() + top.height(), sizeOf(i.knobMiddle).width(),
                k.height() - top.height() - bottom.height()));
}
