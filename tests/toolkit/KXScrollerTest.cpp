/*
 * Exercises a scroller inside its scroll view: when scrolling counts as started and ended, where
 * wheel events go, and which picture is drawn in which row. A manual clock stands in for real
 * time, so the timer that ends a burst runs when a test advances the clock. The document under the
 * scroll view records what it is told, with the time of each call, and solid colours registered
 * under the picture names let single pixels identify the parts.
 */
#include "KXScroller.h"
#include "KXScrollView.h"

#include <Image.h>
#include <ManualClock.h>
#include <Screen.h>
#include <Window.h>
#include <platform/ui/Event.h>

#include <gtest/gtest.h>

using platform::Event;
using platform::Scroller;

namespace kx_scroller_test {

// Registers a picture of one colour under a name, in place of whatever held the name.
void registerSolid(const char *name, int w, int h, QColor colour)
{
    const QString key = QString::fromLatin1(name);
    platform::Image old = platform::Image::imageNamed(key);
    // The present holder gives up the name before the new picture takes it.
    if (!old.isNull())
        old.setName(QString());
    QImage pixels(w, h, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(colour);
    platform::Image::fromQImage(pixels).setName(key);
}

const QColor Slot(200, 200, 200);

class KXScrollerTest : public ::testing::Test
{
protected:
    platform::ManualClock clock;
    // Declared after the clock, so it is destroyed first and the clock outlives its installation.
    platform::ManualClock::Installer installer {clock};

    void SetUp() override
    {
        platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1000, 800)});
        registerSolid("ScrollerTrack_Vertical-fill", 15, 1, Slot);
        registerSolid("Scroller-topCap-N", 13, 4, Qt::red);
        registerSolid("Scroller-bottomCap-N", 13, 4, Qt::darkRed);
        registerSolid("Scroller_Vertical-fill-N", 13, 1, Qt::green);
        registerSolid("ScrollBar_Top", 15, 3, Qt::blue);
        registerSolid("ScrollBar_Arrow_TB-N", 15, 14, Qt::yellow);
        registerSolid("ScrollBar_Arrow_TB-P", 15, 14, Qt::magenta);
        registerSolid("ScrollBar_Arrow_BB2-N", 15, 16, Qt::cyan);
        registerSolid("ScrollBar_Arrow_BB2-P", 15, 16, Qt::darkCyan);
        registerSolid("ScrollBar_Arrow_TT-N", 15, 17, Qt::darkYellow);
        registerSolid("ScrollBar_Arrow_TT-P", 15, 17, Qt::darkMagenta);
        registerSolid("ScrollBar_Arrow_BB-N", 15, 17, Qt::darkGreen);
        registerSolid("ScrollBar_Arrow_BB-P", 15, 17, Qt::darkBlue);
        // The scroller takes up the pictures here, so this has to follow the registrations.
        KXScroller::reloadImagesForTesting();
    }
    void TearDown() override { platform::Screen::setQtScreenGeometriesForTesting({}); }

    QString now() const { return QString::number(clock.monotonicSeconds(), 'f', 2); }
};

// A document that writes down when it hears of scrolling, and the wheel events that reach it.
class RecordingDocument : public platform::View, public KXScrollingObserver, public KXScrollWheelTarget
{
public:
    RecordingDocument(const QRectF &frame, std::function<QString()> time)
        : View(frame)
        , m_time(std::move(time))
    { }
    // With y running downward the visible rectangle starts at top 0, and scrolling down makes its
    // top grow, which the knob drag test relies on.
    bool isFlipped() const override { return true; }
    void kxScrollerStartedScrolling(KXScroller *) override { log << QStringLiteral("start ") + m_time(); }
    void kxScrollerEndedScrolling(KXScroller *) override { log << QStringLiteral("end ") + m_time(); }
    void scrollWheel(const Event &) override { log << QStringLiteral("wheel"); }
    QStringList log;

private:
    std::function<QString()> m_time;
};

struct ScrollSetup
{
    platform::Window window {QRectF(100, 100, 200, 150)};
    KXScrollView *scrollView = new KXScrollView(QRectF(0, 0, 200, 150));

    explicit ScrollSetup(platform::View *document)
    {
        window.contentView()->addSubview(scrollView);
        scrollView->setDocumentView(document);
    }
    KXScroller *vertical() const { return scrollView->verticalScroller(); }
    void mouse(Event::Type type, const QPointF &inScroller)
    {
        // Converting to a null view gives window coordinates, which is what the window expects in
        // an event.
        window.sendEvent(Event(type, vertical()->convertPointToView(inScroller, nullptr)));
    }
};

TEST_F(KXScrollerTest, BurstsAndKnobDragsTellTheDocumentOnceWhenScrollingStartsAndEnds)
{
    auto *document = new RecordingDocument(QRectF(0, 0, 185, 1000), [this] { return now(); });
    ScrollSetup setup(document);
    KXScroller *scroller = setup.vertical();

    // The ten calls fall at 0.0 to 0.9, and each restarts the half second wait. The end is
    // therefore due at 0.9 + 0.5 = 1.40: at 1.39 scrolling still goes on, at 1.41 it is over.
    for (int i = 0; i < 10; ++i) {
        if (i)
            clock.advance(0.1);
        scroller->temporarilyScrolling();
    }
    clock.advance(0.49);
    EXPECT_TRUE(setup.scrollView->currentlyScrolling());
    clock.advance(0.02);
    EXPECT_FALSE(setup.scrollView->currentlyScrolling());
    EXPECT_EQ(document->log, (QStringList {"start 0.00", "end 1.40"}));

    // A knob drag inside a burst: already scrolling, so only the release is heard; the burst's timer
    // then runs out quietly.
    document->log.clear();
    scroller->temporarilyScrolling();
    clock.advance(0.1);
    // The knob is located before the press, because the drag moves it and the later points are
    // relative to where it was.
    const QPointF knob = scroller->rectForPart(Scroller::Knob).center();
    setup.mouse(Event::LeftMouseDown, knob);
    setup.mouse(Event::LeftMouseDragged, knob + QPointF(0, 20));
    EXPECT_GT(setup.scrollView->documentVisibleRect().top(), 0) << "the drag scrolls the document";
    clock.advance(0.1);
    setup.mouse(Event::LeftMouseUp, knob + QPointF(0, 20));
    clock.advance(1.0);
    // The burst began at 1.41 and would have run out at 1.91, but the release at 1.61 ends
    // scrolling, and no second end follows.
    EXPECT_EQ(document->log, (QStringList {"start 1.41", "end 1.61"}));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(KXScrollerTest, StateChangesWithoutAnObserverAndEitherScrollerCounts)
{
    // The document is larger than the scroll view both ways, and as a plain view it cannot observe
    // scrolling, so the state has to be kept without anyone to tell.
    ScrollSetup setup(new platform::View(QRectF(0, 0, 400, 400)));
    setup.scrollView->horizontalScroller()->temporarilyScrolling();
    EXPECT_FALSE(setup.vertical()->currentlyScrolling());
    EXPECT_TRUE(setup.scrollView->currentlyScrolling());
    clock.advance(0.5);
    EXPECT_FALSE(setup.scrollView->currentlyScrolling());
}

TEST_F(KXScrollerTest, WheelOverTheScrollerReachesOnlyAGrid)
{
    // The document is 185 wide in a 200 wide scroll view, so x 190 lies over the vertical scroller
    // and not over the document.
    Event wheel(Event::ScrollWheel, QPointF(190, 80));
    wheel.setDelta(0, -3);

    auto *grid = new RecordingDocument(QRectF(0, 0, 185, 1000), [] { return QString(); });
    ScrollSetup gridSetup(grid);
    gridSetup.window.sendEvent(wheel);
    EXPECT_EQ(grid->log, QStringList {"wheel"});

    // A plain view is no wheel target, so here the scroller has nobody to hand the event to.
    ScrollSetup plainSetup(new platform::View(QRectF(0, 0, 185, 1000)));
    const QRectF before = plainSetup.scrollView->documentVisibleRect();
    plainSetup.window.sendEvent(wheel);
    EXPECT_EQ(plainSetup.scrollView->documentVisibleRect(), before) << "dropped, not scrolled";
}

// A 15 x 200 scroller, knob at the bottom of its slot: rows from the top.
TEST_F(KXScrollerTest, DrawsItsPartsFromThePictures)
{
    platform::Window window(QRectF(100, 100, 100, 300));
    auto *scroller = new KXScroller(QRectF(0, 0, 15, 200));
    window.contentView()->addSubview(scroller);
    scroller->setKnobProportion(0.25);
    scroller->setDoubleValue(1.0);
    // Takes a fresh picture on each call, so a probe shows the state after the latest change.
    auto colourAt = [&](int y) { return scroller->grab().toImage().pixelColor(7, y).rgb(); };

    struct
    {
        int y;
        // The arrows sit together at the bottom, 14 and 16 rows high: 30 rows, from 170 to 199.
        // Row 177 is thus in the upper arrow and row 190 in the lower one, with the knob ending
        // just above them.
        QColor colour;
    } together[] = {{1, Qt::blue},      {60, Slot},        {129, Qt::red}, {150, Qt::green},
                    {168, Qt::darkRed}, {177, Qt::yellow}, {190, Qt::cyan}};
    for (const auto &probe : together)
        EXPECT_EQ(colourAt(probe.y), probe.colour.rgb()) << probe.y;
    const QImage image = scroller->grab().toImage();
    // The edge lines darken the slot's 200 to 180 on the left and 150 on the right.
    EXPECT_EQ(image.pixelColor(0, 60).red(), qRound(200 * 0.9)) << "the left edge line";
    EXPECT_EQ(image.pixelColor(14, 60).red(), qRound(200 * 0.75)) << "the right edge line";

    // Rows count from the top but window y runs upward, so row 177 of the 200 high scroller is at
    // y 23.
    window.sendEvent(Event(Event::LeftMouseDown, QPointF(7, 200 - 177)));
    EXPECT_EQ(colourAt(177), QColor(Qt::magenta).rgb()) << "the pressed up arrow";
    window.sendEvent(Event(Event::LeftMouseUp, QPointF(7, 200 - 177)));

    scroller->setArrowsPosition(Scroller::ArrowsApart);
    // With the arrows apart, one takes the top 17 rows in place of the top piece and the other
    // takes the bottom 17, which include row 190.
    EXPECT_EQ(colourAt(1), QColor(Qt::darkYellow).rgb());
    EXPECT_EQ(colourAt(190), QColor(Qt::darkGreen).rgb());

    scroller->setEnabled(false); // no knob: only the slot and the edge lines
    // These rows held an arrow, the knob and the other arrow before, so the slot colour shows that
    // disabling removes the arrows as well.
    for (int y : {1, 150, 190})
        EXPECT_EQ(colourAt(y), Slot.rgb()) << y;
}

} // namespace kx_scroller_test
