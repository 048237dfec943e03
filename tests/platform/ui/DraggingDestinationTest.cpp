/*
 * Moves a made-up drag over two nested views and drops it, checking which view hears which message
 * and in what order. A DraggingInfo carries the pasteboard and the source's operations; the
 * window's destination router finds the view under the point, and the views write what they hear
 * to one shared log. The drops here follow a move, because the move settles the current
 * destination. The last test takes the source's side, with a service that records the drag request
 * and gives a preset answer.
 */
#include "DraggingDestination.h"
#include "DragService.h"
#include "DraggingDestinationRouter.h"
#include "Pasteboard.h"
#include "UiTestSupport.h"
#include "Window.h"

using namespace platform;

namespace dragging_destination_test {

// Logs every destination message with its name; answers set per test.
class DropView : public View, public DraggingDestination
{
public:
    DropView(const QRectF &frame, QString name, QStringList *log)
        : View(frame)
        , m_name(std::move(name))
        , m_log(log)
    { }
    unsigned entered = DragOperationCopy | DragOperationMove;
    bool prepares = true;

    // The comma operator writes the log entry first and then yields the answer, which a test may
    // have changed beforehand.
    unsigned draggingEntered(const DraggingInfo &) override { return note("entered"), entered; }
    void draggingExited(const DraggingInfo &) override { note("exited"); }
    bool prepareForDragOperation(const DraggingInfo &) override { return note("prepare"), prepares; }
    bool performDragOperation(const DraggingInfo &) override { return note("perform"), true; }
    void concludeDragOperation(const DraggingInfo &) override { note("conclude"); }

private:
    void note(const char *what) { *m_log << m_name + QLatin1Char(' ') + QLatin1String(what); }
    QString m_name;
    QStringList *m_log;
};

std::shared_ptr<Pasteboard> pasteboardWith(const QString &type)
{
    auto pasteboard = std::make_shared<Pasteboard>();
    pasteboard->declareTypes({type});
    pasteboard->setPropertyList(QVariantList {1.0}, type);
    return pasteboard;
}

// The tray lies inside the grid, so (30, 30) is over both. Both take tags but only the grid takes
// photos, so the same point has a different destination for each type.
class DraggingDestinationTest : public UiTest
{
protected:
    DraggingDestinationTest()
        : window(QRectF(0, 0, 300, 200))
    {
        grid = new DropView(QRectF(0, 0, 200, 200), "grid", &log);
        grid->registerForDraggedTypes({Pasteboard::photoType, Pasteboard::tagType});
        tray = new DropView(QRectF(20, 20, 60, 40), "tray", &log);
        tray->registerForDraggedTypes({Pasteboard::tagType});
        window.contentView()->addSubview(grid);
        grid->addSubview(tray);
    }

    unsigned moveTo(DraggingInfo &info, QPointF at)
    {
        info.setDraggingLocation(at);
        return window.draggingDestinations().update(info);
    }

    Window window;
    QStringList log;
    DropView *grid;
    DropView *tray;
};

TEST_F(DraggingDestinationTest, DragGoesToTheDeepestViewThatTakesItsTypesInOrder)
{
    // The source allows copy and the grid answers copy or move, so the moves return what the two
    // share: copy.
    DraggingInfo photos(pasteboardWith(Pasteboard::photoType), DragOperationCopy);
    EXPECT_EQ(moveTo(photos, QPointF(30, 30)), DragOperationCopy); // over the tray, which takes no photos
    EXPECT_EQ(moveTo(photos, QPointF(150, 30)), DragOperationCopy);
    EXPECT_EQ(moveTo(photos, QPointF(250, 30)), DragOperationNone);
    // The first two points both belong to the grid for photos, so it is entered once. At x = 250
    // the drag is past the grid's right edge at 200.
    EXPECT_EQ(log, QStringList({"grid entered", "grid exited"}));

    log.clear();
    DraggingInfo tags(pasteboardWith(Pasteboard::tagType), DragOperationEvery);
    moveTo(tags, QPointF(150, 30));
    EXPECT_EQ(moveTo(tags, QPointF(30, 30)), DragOperationCopy | DragOperationMove);
    EXPECT_EQ(window.draggingDestinations().currentDestination(), tray);
    EXPECT_TRUE(window.draggingDestinations().drop(tags));
    EXPECT_EQ(
        log,
        QStringList({"grid entered", "grid exited", "tray entered", "tray prepare", "tray perform", "tray conclude"}));
}

TEST_F(DraggingDestinationTest, RefusedDropsEndWithoutPerforming)
{
    DraggingInfo tags(pasteboardWith(Pasteboard::tagType), DragOperationCopy);
    tray->prepares = false;
    moveTo(tags, QPointF(30, 30));
    // The refusal ends the tray's part: no perform or conclude follows, and the later move to the
    // grid brings the tray no exit.
    EXPECT_FALSE(window.draggingDestinations().drop(tags));

    // A destination that answers none hears that the drag left instead of a drop.
    grid->entered = DragOperationNone;
    moveTo(tags, QPointF(150, 30));
    EXPECT_FALSE(window.draggingDestinations().drop(tags));
    EXPECT_EQ(log, QStringList({"tray entered", "tray prepare", "grid entered", "grid exited"}));
}

class SourceView : public View, public DraggingSource
{
public:
    using View::View;
    // The answer differs by flag, so the request in the test below shows whether both cases were
    // asked.
    unsigned draggingSourceOperationMaskForLocal(bool local) const override
    {
        return local ? DragOperationMove : DragOperationCopy;
    }
    void draggedImageEndedAt(const QPointF &, unsigned operation) override { endedWith << operation; }
    QList<unsigned> endedWith;
};

TEST(DraggingSourceTest, SourceSetsTheOperationsAndHearsTheEnd)
{
    RecordingDragService service;
    service.answer = Qt::MoveAction;
    SourceView source(QRectF(0, 0, 10, 10));
    DragService::shared().dragImage(QImage(), QPointF(), QSizeF(), pasteboardWith(Pasteboard::tagType), &source, true);
    ASSERT_EQ(service.requests.size(), 1u);
    // Copy from the non-local mask and move from the local one are joined in one request.
    EXPECT_EQ(service.requests.front().operations, Qt::CopyAction | Qt::MoveAction);
    EXPECT_EQ(source.endedWith, QList<unsigned>({DragOperationMove}));
}

} // namespace dragging_destination_test
