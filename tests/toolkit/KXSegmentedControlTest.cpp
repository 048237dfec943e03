/*
 * Drives a horizontal and a vertical segmented control with mouse events and checks selection,
 * actions, drawing and tool tips. Each segment gets a strip of four solid frames, so the colour at
 * its centre tells which frame the control chose. A press marks a segment, dragging decides
 * whether it still looks pressed, and the release selects and sends the action when it happens on
 * the same segment. The tracking mode and the set of exceptions then decide whether the selection
 * stays visible.
 */
#include "KXSegmentedControl.h"
#include "KXVerticalSegmentedControl.h"
#include "ToolkitTestSupport.h"

#include <Window.h>
#include <platform/ui/Event.h>

using namespace platform;

namespace kx_segmented_control_test {

// The index is the state the tests expect to see: 0 at rest, 1 pressed, 2 selected, 3 disabled.
const QColor FrameColours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// A segment strip of four solid 10 x 10 frames, frame i in FrameColours[i].
Image solidSegmentStrip()
{
    QImage pixels(40, 10, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 10; ++y)
            pixels.setPixelColor(x, y, FrameColours[x / 10]);
    return Image::fromQImage(pixels);
}

// Three segments 40 points wide in a window; clicks are given in the control's coordinates.
class KXSegmentedControlTest : public AnimationTest
{
protected:
    Window window {QRectF(100, 100, 300, 100), Window::BorderlessWindowMask};
    KXSegmentedControl *control = new KXSegmentedControl(QRectF(10, 10, 120, 50));
    int actions = 0;

    void SetUp() override
    {
        // The base fixture is set up first, before the control is put to use.
        AnimationTest::SetUp();
        window.contentView()->addSubview(control);
        control->setSegmentCount(3);
        for (int i = 0; i < 3; ++i) {
            control->setWidth(40, i);
            control->setImage(solidSegmentStrip(), i);
        }
        control->setAction([this](Control *) { ++actions; });
    }
    // The default y of 15 is about the middle of the control's fixed height of 31.
    void send(Event::Type type, double x, double y = 15)
    {
        window.sendEvent(Event(type, control->convertPointToView(QPointF(x, y), nullptr), 0, &window));
    }
    void click(double down, double up)
    {
        send(Event::LeftMouseDown, down);
        send(Event::LeftMouseDragged, up);
        send(Event::LeftMouseUp, up);
    }
    // The frame each segment shows, read from its centre pixel.
    QList<int> frames()
    {
        const QImage image = control->grab().toImage();
        QList<int> shown;
        for (int i = 0; i < 3; ++i) {
            const QColor c = image.pixelColor(20 + 40 * i, image.height() / 2);
            // Stays -1 when the pixel matches no frame, so a segment without its picture cannot
            // pass for frame 0.
            int frame = -1;
            for (int f = 0; f < 4; ++f) {
                if (c == FrameColours[f])
                    frame = f;
            }
            shown << frame;
        }
        return shown;
    }
};

TEST_F(KXSegmentedControlTest, TakesItsFixedSizeAndStartsWithNothingSelected)
{
    // The height of 50 given to the constructor is replaced by 31, while origin and width are
    // kept.
    EXPECT_EQ(control->frame(), QRectF(10, 10, 120, 31));
    KXVerticalSegmentedControl vertical(QRectF(0, 0, 90, 200));
    // The vertical control is 15 wide and takes its length from the given width, so 90 becomes its
    // height and the 200 is dropped.
    EXPECT_EQ(vertical.frame(), QRectF(0, 0, 15, 90));
    EXPECT_EQ(control->selectedSegment(), -1);
    EXPECT_EQ(control->mouseDownSegment(), -1);
    EXPECT_EQ(frames(), (QList<int> {0, 0, 0}));
}

TEST_F(KXSegmentedControlTest, HitTestingRunsFromZeroAndIncludesBothEnds)
{
    struct Case
    {
        QPointF point;
        int segment;
    } cases[] = {
        {{0, 10}, 0},    {{40, 10}, 0},  {{40.5, 10}, 1}, {{120, 0}, 2},  {{120, 31}, 2},
        {{121, 10}, -2}, {{60, -1}, -2}, {{60, 32}, -2},  {{-1, 10}, -2},
    };
    // The edge at 40 touches two segments and goes to the first, while 40.5 is in the second. A
    // miss is -2, distinct from the -1 that means nothing is selected or pressed.
    for (const Case &c : cases)
        EXPECT_EQ(control->segmentAtPoint(c.point), c.segment) << c.point.x() << "," << c.point.y();
}

TEST_F(KXSegmentedControlTest, ClickSequencesSelectAndSendAsTheModeSays)
{
    struct Step
    {
        double down, up;
    };
    struct Case
    {
        const char *name;
        SegmentSwitchTracking mode;
        std::set<int> exceptions;
        QList<Step> clicks;
        int actions;
        int selected;
        QList<int> frames;
    } cases[] = {
        {"select one", SegmentSwitchTrackingSelectOne, {}, {{100, 100}}, 1, 2, {0, 0, 2}},
        {"released on another segment", SegmentSwitchTrackingSelectOne, {}, {{20, 60}}, 0, -1, {0, 0, 0}},
        {"momentary", SegmentSwitchTrackingMomentary, {}, {{60, 60}}, 1, 1, {0, 0, 0}},
        {"momentary exception", SegmentSwitchTrackingMomentary, {2}, {{100, 100}}, 1, 2, {0, 0, 2}},
        {"exception clicked again", SegmentSwitchTrackingMomentary, {2}, {{100, 100}, {100, 100}}, 2, -1, {0, 0, 0}},
        {"exception in select-one mode", SegmentSwitchTrackingSelectOne, {1}, {{60, 60}, {60, 60}}, 2, -1, {0, 0, 0}},
    };
    // In momentary mode selectedSegment still names the clicked segment although it is drawn at
    // rest. An exception behaves as a toggle in both modes: the first click leaves it selected,
    // the second returns the selection to -1, and both send the action.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        actions = 0;
        // Clears what the previous case left selected, or a toggle could start from the wrong
        // state.
        control->setSelectedSegment(-1);
        control->setTrackingMode(c.mode);
        control->setMomentaryExceptions(c.exceptions);
        for (const Step &s : c.clicks)
            click(s.down, s.up);
        EXPECT_EQ(actions, c.actions);
        EXPECT_EQ(control->selectedSegment(), c.selected);
        EXPECT_EQ(frames(), c.frames);
        EXPECT_EQ(control->mouseDownSegment(), -1);
    }
}

TEST_F(KXSegmentedControlTest, ThePressedLookFollowsThePointerOnAndOffThePressedSegment)
{
    control->setTrackingMode(SegmentSwitchTrackingMomentary);
    send(Event::LeftMouseDown, 60);
    EXPECT_EQ(frames(), (QList<int> {0, 1, 0}));
    // The point 100 is over the third segment, which does not take over the press; the second one
    // just loses its pressed look.
    send(Event::LeftMouseDragged, 100);
    EXPECT_EQ(frames(), (QList<int> {0, 0, 0}));
    send(Event::LeftMouseDragged, 70);
    EXPECT_EQ(frames(), (QList<int> {0, 1, 0}));
    send(Event::LeftMouseUp, 70);
    EXPECT_EQ(actions, 1); // off and back counts as a click
    EXPECT_EQ(frames(), (QList<int> {0, 0, 0}));
}

TEST_F(KXSegmentedControlTest, DisabledSegmentsAndControlsDrawTheirLastFrameAndIgnoreClicks)
{
    // Disabling one segment leaves its neighbours at frame 0; disabling the control puts all three
    // at frame 3.
    control->setEnabled(false, 1);
    click(60, 60);
    EXPECT_EQ(frames(), (QList<int> {0, 3, 0}));
    control->setEnabled(false);
    click(20, 20);
    EXPECT_EQ(frames(), (QList<int> {3, 3, 3}));
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(control->selectedSegment(), -1);
}

TEST_F(KXSegmentedControlTest, ToolTipRectanglesRunLongerThanTheSegments)
{
    control->setToolTip(QStringLiteral("first"), 0);
    control->setToolTip(QStringLiteral("third"), 2); // the second has none but keeps its place
    control->setupTooptips();
    // Extents 43, 41 and 43: [0, 43), [43, 84), [84, 127).
    struct Case
    {
        double x;
        const char *text;
    } cases[] = {{42.5, "first"}, {43.5, ""}, {83.5, ""}, {84.5, "third"}, {126.5, "third"}, {127.5, ""}};
    for (const Case &c : cases)
        EXPECT_EQ(control->toolTipAtPoint(QPointF(c.x, 15)), QString::fromLatin1(c.text)) << c.x;

    KXSegmentedControl single(QRectF(0, 0, 40, 31));
    single.setSegmentCount(1);
    single.setWidth(40, 0);
    single.setToolTip(QStringLiteral("only"), 0);
    single.setupTooptips();
    // A lone segment is both first and last and runs 5 points past its width of 40, so the edge
    // lies between 44.5 and 45.5.
    EXPECT_EQ(single.toolTipAtPoint(QPointF(44.5, 15)), QStringLiteral("only"));
    EXPECT_EQ(single.toolTipAtPoint(QPointF(45.5, 15)), QString());

    // A control with a tool tip of its own keeps whatever rectangles it had.
    single.setToolTip(QStringLiteral("own"));
    single.setToolTip(QStringLiteral("changed"), 0);
    // Neither the control's own text nor the changed segment text shows up, because the rectangles
    // were not built again.
    single.setupTooptips();
    EXPECT_EQ(single.toolTipAtPoint(QPointF(10, 15)), QStringLiteral("only"));
}

TEST_F(KXSegmentedControlTest, VerticalControlStacksFromTheTopAndAnswersTheCellsSelection)
{
    auto *vertical = new KXVerticalSegmentedControl(QRectF(200, 0, 80, 10));
    window.contentView()->addSubview(vertical);
    vertical->setSegmentCount(2);
    vertical->setWidth(40, 0);
    vertical->setWidth(40, 1);
    // Setting the cell directly marks the segment but not the control's own record, so the two
    // answers differ until a click brings them together.
    vertical->segmentedCell()->setSelected(true, 1); // as set up before loading
    EXPECT_TRUE(vertical->isSelectedForSegment(1));
    EXPECT_EQ(vertical->selectedSegment(), -1);
    // Height 10 falls in the first segment, so y is measured from the top; at 50 it is past the
    // first 40 points and in the second.
    EXPECT_EQ(vertical->segmentAtPoint(QPointF(7, 10)), 0);
    EXPECT_EQ(vertical->segmentAtPoint(QPointF(7, 50)), 1);
    EXPECT_EQ(vertical->segmentAtPoint(QPointF(16, 50)), -2);
    window.sendEvent(Event(Event::LeftMouseDown, vertical->convertPointToView(QPointF(7, 10), nullptr), 0, &window));
    window.sendEvent(Event(Event::LeftMouseUp, vertical->convertPointToView(QPointF(7, 10), nullptr), 0, &window));
    EXPECT_EQ(vertical->selectedSegment(), 0);
    EXPECT_TRUE(vertical->isSelectedForSegment(0));
}

} // namespace kx_segmented_control_test
