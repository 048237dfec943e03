#include "UiTestSupport.h"

#include "Scroller.h"
#include "Window.h"
#include <platform/ui/Event.h>

using platform::Event;
using platform::Scroller;

namespace {

class ScrollerTest : public UiTest
{
protected:
    platform::Window window {QRectF(100, 100, 100, 300)};
    Scroller *scroller = nullptr;

    void SetUp() override
    {
        UiTest::SetUp();
        // 15 x 200 at the window's bottom-left corner: scroller y (down) = 199 - window y (up).
        scroller = new Scroller(QRectF(0, 0, 15, 200));
        scroller->setArrowLengths(14, 16);
        scroller->setKnobProportion(0.25);
        scroller->setDoubleValue(0.5);
        window.contentView()->addSubview(scroller);
    }
    void press(Event::Type type, double y) { window.sendEvent(Event(type, QPointF(7, 200 - y))); }
};

// Together at the bottom: the slot is 170 long, the knob 42.5 long and halfway along it (63.75).
TEST_F(ScrollerTest, PartsAreLaidOutAlongTheSlotAndFoundAgainByPoint)
{
    EXPECT_EQ(scroller->rectForPart(Scroller::KnobSlot), QRectF(0, 0, 15, 170));
    EXPECT_EQ(scroller->rectForPart(Scroller::DecrementLine), QRectF(0, 170, 15, 14));
    EXPECT_EQ(scroller->rectForPart(Scroller::IncrementLine), QRectF(0, 184, 15, 16));
    EXPECT_EQ(scroller->rectForPart(Scroller::Knob), QRectF(0, 63.75, 15, 42.5));
    struct
    {
        double y;
        Scroller::Part part;
    } probes[] = {{1, Scroller::DecrementPage},   {63, Scroller::DecrementPage},  {64, Scroller::Knob},
                  {105, Scroller::Knob},          {107, Scroller::IncrementPage}, {169, Scroller::IncrementPage},
                  {171, Scroller::DecrementLine}, {185, Scroller::IncrementLine}, {201, Scroller::NoPart}};
    for (const auto &probe : probes)
        EXPECT_EQ(scroller->testPart(QPointF(7, probe.y)), probe.part) << probe.y;

    scroller->setArrowsPosition(Scroller::ArrowsApart);
    EXPECT_EQ(scroller->rectForPart(Scroller::DecrementLine), QRectF(0, 0, 15, 14));
    EXPECT_EQ(scroller->rectForPart(Scroller::KnobSlot), QRectF(0, 14, 15, 170));
    EXPECT_EQ(scroller->testPart(QPointF(7, 5)), Scroller::DecrementLine);

    scroller->setFrame(QRectF(0, 0, 200, 15));
    EXPECT_FALSE(scroller->isVertical());
    EXPECT_EQ(scroller->rectForPart(Scroller::IncrementLine), QRectF(184, 0, 16, 15));
}

TEST_F(ScrollerTest, UsablePartsFollowTheLengthAndTheState)
{
    struct
    {
        double length;
        bool enabled;
        double proportion;
        Scroller::UsableParts usable;
    } cases[] = {
        {200, true, 0.25, Scroller::AllScrollerParts},  {29, true, 0.25, Scroller::NoScrollerParts},
        {40, true, 0.25, Scroller::OnlyScrollerArrows}, {200, false, 0.25, Scroller::OnlyScrollerArrows},
        {200, true, 1.0, Scroller::OnlyScrollerArrows},
    };
    for (const auto &c : cases) {
        scroller->setFrame(QRectF(0, 0, 15, c.length));
        scroller->setEnabled(c.enabled);
        scroller->setKnobProportion(c.proportion);
        EXPECT_EQ(scroller->usableParts(), c.usable) << c.length << " " << c.enabled << " " << c.proportion;
        EXPECT_EQ(scroller->rectForPart(Scroller::Knob).isEmpty(), c.usable != Scroller::AllScrollerParts);
    }
}

// A long document that changes its length a little leaves a knob of the least length where it was: the
// scroller is not drawn again for that, only when the knob moves, grows or goes.
TEST_F(ScrollerTest, RedrawsOnlyWhenTheKnobChanges)
{
    scroller->setDoubleValue(0.0);
    scroller->setKnobProportion(0.01);
    const struct
    {
        double proportion, value;
        bool redrawn;
    } steps[] = {
        {0.011, 0.0, false}, // still the least length, at the top
        {0.011, 0.5, true}, // moved
        {0.5, 0.5, true}, // longer
        {1.0, 0.5, true}, // gone
        {1.0, 0.7, false}, // nothing to move
    };
    for (const auto &step : steps) {
        scroller->setNeedsDisplay(false);
        scroller->setKnobProportion(step.proportion);
        scroller->setDoubleValue(step.value);
        EXPECT_EQ(scroller->needsDisplay(), step.redrawn) << step.proportion << " " << step.value;
    }
}

TEST_F(ScrollerTest, KnobFollowsTheMouseAndArrowsStepWhilePressed)
{
    QList<double> values;
    scroller->setAction([&](Scroller *s) { values << s->doubleValue(); });

    press(Event::LeftMouseDown, 70);
    EXPECT_EQ(scroller->hitPart(), Scroller::Knob);
    press(Event::LeftMouseDragged, 70 + 12.75); // travel 127.5: a tenth of it
    press(Event::LeftMouseDragged, 500);
    press(Event::LeftMouseUp, 500);
    EXPECT_EQ(values, (QList<double> {0.6, 1.0}));
    EXPECT_EQ(scroller->hitPart(), Scroller::NoPart);

    values.clear();
    press(Event::LeftMouseDown, 175);
    EXPECT_EQ(scroller->hitPart(), Scroller::DecrementLine);
    press(Event::LeftMouseUp, 175);
    EXPECT_EQ(scroller->hitPart(), Scroller::NoPart);
    press(Event::LeftMouseDown, 10); // the page above the knob: a third of the rest
    press(Event::LeftMouseUp, 10);
    ASSERT_EQ(values.size(), 2);
    EXPECT_DOUBLE_EQ(values[0], 0.95);
    EXPECT_NEAR(values[1], 0.95 - 1.0 / 3, 1e-9);
}

} // namespace
