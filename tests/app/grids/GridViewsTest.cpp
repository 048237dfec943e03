// The grids on a real library: the delegate's defaults, bookmarks, drawing in two speeds, face boxes drawn
// over photos, the photo grid's mouse and drags, the face grid's deletion, the trash's menus.
#include "GridsTestSupport.h"

#include <BoxView.h>
#include <BoxViewDelegate.h>
#include <ContextMenus.h>
#include <DragService.h>
#include <FacePictureCache.h>
#include <FileDropImport.h>
#include <KXScrollView.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <PhotoView.h>
#include <PhotoViewDelegate.h>
#include <ShellHooks.h>
#include <TagView.h>
#include <TrashView.h>
#include <Window.h>

#include "GraphicsTestSupport.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace {

// Records what the grid tells it; answers removals with the set given.
struct SpyDelegate : MUPhotoViewDelegate
{
    QStringList calls;
    MUPhotoView *grid = nullptr;
    IndexSet willRemoveAnswer;
    void photoViewDoubleClickOnPhotoAtIndex(MUPhotoView *, qsizetype index) override
    {
        calls << QStringLiteral("double %1").arg(index);
    }
    IndexSet photoViewWillRemovePhotosAtIndexes(MUPhotoView *view, const IndexSet &) override
    {
        calls << QStringLiteral("will selection=%1").arg(view->selectionIndexes().size());
        return willRemoveAnswer;
    }
    void photoViewDidRemovePhotosAtIndexes(MUPhotoView *view, const IndexSet &indexes) override
    {
        calls << QStringLiteral("did %1 selection=%2").arg(indexes.size()).arg(view->selectionIndexes().size());
    }
};

MUPhotoView::Items itemsOf(const QList<PhotoPtr> &photos)
{
    MUPhotoView::Items items;
    for (const auto &photo : photos)
        items.append(photo);
    return items;
}

} // namespace

class Grids : public GridsTest
{
protected:
    QList<PhotoPtr> pictures(int count, QSize size = QSize(60, 40))
    {
        QList<PhotoPtr> photos;
        for (int i = 0; i < count; ++i)
            photos.append(addPicture(QStringLiteral("p%1").arg(i), size));
        return photos;
    }
};

TEST_F(Grids, WithoutADelegateTheGridShowsAndSelectsButRemovesNothing)
{
    PhotoView grid(QRectF(0, 0, 700, 600));
    const auto photos = pictures(6);
    grid.setPhotosArray(itemsOf(photos));
    EXPECT_EQ(grid.photoCount(), 6);
    grid.setSelectionIndexes({1, 2});
    grid.deleteBackward();
    EXPECT_EQ(grid.selectionIndexes(), IndexSet({1, 2}));
    EXPECT_EQ(manager().photos().count(), 6);
}

TEST_F(Grids, RemovalAndDoubleClickReachTheDelegateInOrder)
{
    KXPhotoView grid(QRectF(0, 0, 1000, 600));
    SpyDelegate spy;
    grid.setDelegate(&spy);
    grid.setPhotosArray(itemsOf(pictures(8)));
    grid.setSelectionIndexes({1, 3, 5});
    spy.willRemoveAnswer = {3};
    grid.removePhotosAtIndexes(grid.selectionIndexes());
    EXPECT_EQ(grid.selectionIndexes(), IndexSet({1, 5}));
    spy.willRemoveAnswer = {};
    grid.removePhotosAtIndexes(grid.selectionIndexes());
    EXPECT_EQ(spy.calls,
              QStringList({"will selection=3", "did 1 selection=2", "will selection=2", "did 0 selection=2"}));

    spy.calls.clear();
    grid.setSelectionIndexes({0, 2, 4});
    grid.mouseDownAt(grid.photoRectForIndex(2).center(), 0, 2);
    grid.mouseUpAt(grid.photoRectForIndex(2).center(), 0);
    EXPECT_EQ(spy.calls, QStringList({"double 0", "double 2", "double 4"}));
}

TEST_F(Grids, ADelegateThatGoesAwayLeavesTheGridWithoutOne)
{
    KXPhotoView grid;
    {
        SpyDelegate spy;
        grid.setDelegate(&spy);
    }
    EXPECT_EQ(grid.delegate(), nullptr);
}

// A grid in a scroll view in a shown window, so that its synchronous redraws really draw.
class ScrolledGrid : public Grids
{
protected:
    void SetUp() override
    {
        Grids::SetUp();
        window = std::make_unique<platform::Window>(QRectF(100, 100, 640, 480));
        scrollView = new KXScrollView(QRectF(0, 0, 640, 480));
        window->contentView()->addSubview(scrollView);
        grid = new PhotoView(QRectF(0, 0, 600, 480));
        grid->placeInScrollView(scrollView);
        grid->setPhotoSize(96);
        clock.advance(1);
        window->orderFront();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        window.reset();
        Grids::TearDown();
    }
    std::unique_ptr<platform::Window> window;
    KXScrollView *scrollView = nullptr;
    PhotoView *grid = nullptr;
};

TEST_F(ScrolledGrid, ABookmarkWhoseItemWasDeletedLeavesTheScrollPosition)
{
    const auto photos = pictures(60);
    grid->setPhotosArray(itemsOf(photos));
    grid->scrollPoint(QPointF(0, 3 * grid->gridSize().height()));
    grid->bookmarkCurrent();
    ASSERT_TRUE(grid->bookmark());
    const qsizetype index = grid->photosArray().indexOf(grid->bookmark());
    EXPECT_EQ(index, 3 * grid->columns()) << "the top-left visible cell";

    grid->scrollPoint(QPointF(0, 0));
    grid->returnToBookmark();
    const double back = grid->visibleRect().y();
    EXPECT_DOUBLE_EQ(back, grid->gridRectForIndex(index).y() - KXGridViewPadding);

    MUPhotoView::Items without = grid->photosArray();
    without.removeAt(index);
    grid->setPhotosArray(without);
    grid->scrollPoint(QPointF(0, 100));
    grid->returnToBookmark();
    EXPECT_EQ(grid->visibleRect().y(), 100);
}

TEST_F(ScrolledGrid, FastPicturesWhileScrollingThenFullQualityAfterATenthOfASecond)
{
    grid->setPhotosArray(itemsOf(pictures(40)));
    scrollView->verticalScroller()->setCurrentlyScrolling(true);
    grid->display();
    // Nothing was read yet: the cells wait for their pictures, which come from the reader's thread and are
    // drawn as they arrive.
    EXPECT_GT(grid->lastPassStats().waiting, 0);
    EXPECT_FALSE(grid->isDrawingSettled());
    grid->fastPictures().waitUntilIdle();
    QCoreApplication::processEvents();
    grid->displayIfNeeded();
    EXPECT_GT(grid->lastPassStats().fast, 0);
    EXPECT_EQ(grid->lastPassStats().waiting, 0);
    EXPECT_EQ(grid->lastPassStats().full, 0);

    EXPECT_FALSE(grid->isDrawingSettled()) << "still scrolling";
    clock.advance(0.06);
    grid->display();
    clock.advance(0.06);
    EXPECT_EQ(grid->lastPassStats().full, 0) << "each pass while scrolling puts the full-quality pass off";

    scrollView->verticalScroller()->setCurrentlyScrolling(false);
    EXPECT_FALSE(grid->isDrawingSettled()) << "the full-quality pass is still due";
    clock.advance(0.1);
    EXPECT_GT(grid->lastPassStats().full, 0) << "the first strip of the full-quality pass";
    clock.advance(0.2);
    EXPECT_EQ(grid->lastPassStats().fast, 0);
    EXPECT_TRUE(grid->isDrawingSettled()) << "every visible row at full quality";
    EXPECT_GT(grid->cachedFullQualityThumbForPhotoId(qint64(grid->itemAtIndex(0)->objectId())).size().width(), 0);
}

TEST_F(ScrolledGrid, PicturesAreReadAheadInTheDirectionOfTheScroll)
{
    const auto photos = pictures(400);
    grid->setPhotosArray(itemsOf(photos));
    const double row = grid->gridSize().height();
    const qsizetype perRow = grid->columns();
    auto ready = [&](qsizetype index) { return grid->fastPictures().hasPicture(qint64(photos[index]->objectId())); };
    auto readAt = [&](double y) {
        grid->scrollPoint(QPointF(0, y));
        grid->display();
        grid->fastPictures().waitUntilIdle();
        grid->fastPictures().takeArrivals();
    };
    readAt(20 * row);
    const GridGeometry::IndexRange shown = grid->photoIndexRangeForRect(grid->visibleRect());
    const qsizetype last = shown.location + shown.length;
    EXPECT_TRUE(ready(shown.location) && ready(last)) << "what is shown";
    EXPECT_TRUE(ready(last + 1) && ready(last + shown.length)) << "a screen ahead, down";
    EXPECT_TRUE(ready(shown.location - 2 * perRow)) << "two rows behind";
    EXPECT_FALSE(ready(shown.location - 3 * perRow - 1));
    EXPECT_FALSE(ready(last + shown.length + perRow + 1));

    // Turning back: the screen above comes next.
    readAt(20 * row - 1);
    EXPECT_TRUE(ready(shown.location - shown.length + perRow));

    // Down again a row at a time: each step brings the row a screen ahead, and no shown cell waits.
    for (int step = 1; step <= 3; ++step) {
        readAt((20 + step) * row);
        const GridGeometry::IndexRange now = grid->photoIndexRangeForRect(grid->visibleRect());
        EXPECT_EQ(grid->lastPassStats().waiting, 0) << "step " << step;
        EXPECT_TRUE(ready(now.location + 2 * now.length)) << "step " << step;
    }
}
TEST_F(ScrolledGrid, AFullQualityStepRunAtOnceTakesThePlaceOfThePendingOne)
{
    grid->setPhotosArray(itemsOf(pictures(40)));
    scrollView->verticalScroller()->setCurrentlyScrolling(true);
    const int before = clock.pendingTimers();
    grid->display();
    ASSERT_EQ(clock.pendingTimers(), before + 1) << "the full-quality pass is due";
    scrollView->verticalScroller()->setCurrentlyScrolling(false);
    grid->drawFullQualityThumbs();
    // One timer per purpose: a second one would outlive the grid, which cancels only the one it knows.
    EXPECT_EQ(clock.pendingTimers(), before + 1);
}

TEST_F(ScrolledGrid, ScrollingComesToRestOnRowsExceptAtTheBottom)
{
    grid->setPhotosArray(itemsOf(pictures(60, QSize(40, 60))));
    const double row = grid->gridSize().height();
    const QRectF proposed(0, 3 * row + 20, 600, 480);
    EXPECT_EQ(grid->adjustScroll(proposed).y(), grid->gridRectForIndex(3 * grid->columns()).y() - KXGridViewPadding);
    const QRectF bottom(0, grid->frame().height() - 480, 600, 480);
    EXPECT_EQ(grid->adjustScroll(bottom), bottom);
}

TEST_F(Grids, PhotoSizeChangeKeepsTheSelectedRowInTheMiddle)
{
    platform::Window window(QRectF(0, 0, 640, 480));
    auto *scrollView = new KXScrollView(QRectF(0, 0, 640, 480));
    window.contentView()->addSubview(scrollView);
    auto *grid = new PhotoView(QRectF(0, 0, 600, 480));
    grid->placeInScrollView(scrollView);
    grid->setPhotosArray(itemsOf(pictures(200)));
    grid->setPhotoSize(96);
    grid->scrollPoint(QPointF(0, 2000));
    const qsizetype anchor = grid->gridIndexForPoint(grid->visibleRect().center());
    grid->setSelectionIndexes({anchor});
    grid->setPhotoSize(150);
    const QRectF cell = grid->gridRectForIndex(anchor);
    EXPECT_NEAR(grid->visibleRect().center().y(), cell.center().y(), 1.0);
    EXPECT_FALSE(grid->isDonePhotoResizing());
    clock.advance(0.4);
    EXPECT_TRUE(grid->isDonePhotoResizing());
}

TEST_F(Grids, FaceBoxesAreOutlinedBySelectionAndName)
{
    defaults().setBool(true, QStringLiteral("KXCurrentShowFaces"));
    PhotoPtr photo = addPicture("three", QSize(200, 200), Qt::black);
    photo->setFaceDetected(true);
    BoxPtr selected = addBox(photo, 0.1), named = addBox(photo, 0.4), unnamed = addBox(photo, 0.7);
    addTag(QStringLiteral("Anna"), {named});
    manager().selectBox(selected);
    PhotoView grid(QRectF(0, 0, 300, 320));
    grid.setPhotosArray({photo});
    const QRectF rect = grid.photoRectForIndex(0);
    const QImage image = render(grid);
    // The middle of each box's left edge.
    auto edge = [&](const BoxPtr &box) {
        const QRectF face = box->faceRectWithPhotoRect(rect);
        return image.pixelColor(QPointF(face.left(), face.center().y()).toPoint());
    };
    const QColor yellow = edge(selected), green = edge(named), red = edge(unnamed);
    EXPECT_GT(yellow.red(), 200);
    EXPECT_GT(yellow.green(), 150);
    EXPECT_LT(yellow.blue(), 80);
    EXPECT_GT(green.green(), green.red());
    EXPECT_GT(red.red(), 150);
    EXPECT_LT(red.green(), 90);
}

TEST_F(Grids, EventBandsUnderTheEventSort)
{
    defaults().setObject(QStringLiteral("Event"), QStringLiteral("KXCurrentPhotoSort"));
    // Three columns: event A is cell 0; event B runs from cell 1 into the second row (cells 1 to 4), so
    // cell 4 steps back under cell 1 with a concave corner at its top left.
    const auto photos = pictures(5);
    QList<EventPtr> events;
    for (int e = 0; e < 2; ++e) {
        events.append(Event::create());
        events.last()->setEventId(manager().nextObjectId());
        manager().addEventToLibrary(events.last());
    }
    for (int i = 0; i < photos.size(); ++i)
        photos[i]->setEvent(events[i == 0 ? 0 : 1]);
    PhotoView grid(QRectF(0, 0, 700, 500));
    grid.setPhotosArray(itemsOf(photos));
    ASSERT_EQ(grid.columns(), 3);
    const QImage image = render(grid);
    // The grid draws no background: what a band covers is not black.
    auto covered = [&](QPointF p) { return image.pixelColor(p.toPoint()) != QColor(Qt::black); };
    const QRectF first = grid.gridRectForIndex(0), last = grid.gridRectForIndex(4);
    EXPECT_TRUE(covered(first.topLeft() + QPointF(10, 20))) << "inside the band near the top-left corner";
    EXPECT_FALSE(covered(first.topLeft() + QPointF(1, 1))) << "outside the rounded corner";
    EXPECT_TRUE(covered(last.bottomRight() - QPointF(10, 20)));
    EXPECT_FALSE(covered(last.bottomRight() - QPointF(2, 2)));
    // The concave corner: empty right at the corner, filled beyond the quarter circle.
    EXPECT_FALSE(covered(last.topLeft() + QPointF(1.5, 1.5))) << "inside the fillet's circle";
    EXPECT_TRUE(covered(last.topLeft() + QPointF(6.5, 6.5))) << "the fillet itself";
}

TEST_F(Grids, CellsCopiedAsFramesLookAsCellsDrawnPieceByPiece)
{
    // Landscape, portrait, turned a quarter with width and height differing by an odd number (its picture
    // covers half pixels), upside down, selected, and one whose picture does not decode (the loading mark);
    // four columns, so the last row has empty cells and the grid a band on the right.
    QList<PhotoPtr> photos {
        addPicture("wide", QSize(60, 40), Qt::darkCyan),   addPicture("tall", QSize(30, 50), Qt::darkYellow),
        addPicture("odd", QSize(63, 40), Qt::darkMagenta), addPicture("down", QSize(50, 40), Qt::darkGreen),
        addPicture("chosen", QSize(40, 40), Qt::darkBlue), addPhoto("broken")};
    photos[2]->setRotation(1);
    photos[3]->setRotation(2);
    QFile(photos[5]->thumbPath()).open(QIODevice::WriteOnly);
    photos[5]->thumbExists();
    photos[5]->imageExists();
    PhotoView grid(QRectF(0, 0, 610, 400));
    grid.setPhotoSize(100);
    clock.advance(0.4);
    grid.setBackgroundColor(QColor(38, 38, 38));
    grid.setPhotosArray(itemsOf(photos));
    grid.setSelectionIndexes({4});
    ASSERT_EQ(grid.columns(), 4);
    ASSERT_LT(grid.columns() * grid.gridSize().width(), 610);
    const QImage framed = render(grid);
    // Under the Event sort every cell is drawn piece by piece; photos without an event get no band.
    for (const PhotoPtr &photo : photos)
        photo->setEvent(nullptr);
    defaults().setObject(QStringLiteral("Event"), QStringLiteral("KXCurrentPhotoSort"));
    const QImage pieces = render(grid);
    EXPECT_EQ(framed, pieces);
    // The frames were drawn, over the background and not over the picture.
    const QRectF wide = grid.photoRectForIndex(0);
    const QPoint left(int(wide.left()), int(wide.center().y()));
    EXPECT_EQ(framed.pixel(left - QPoint(3, 0)), qRgb(38, 38, 38));
    EXPECT_EQ(framed.pixel(left - QPoint(2, 0)), qRgb(64, 64, 64));
    EXPECT_EQ(framed.pixel(left - QPoint(1, 0)), qRgb(13, 13, 13));
    EXPECT_NE(framed.pixel(left), qRgb(13, 13, 13));
    EXPECT_EQ(framed.pixel(grid.gridRectForIndex(7).center().toPoint()), qRgb(38, 38, 38));
    EXPECT_EQ(framed.pixel(framed.width() - 1, 100), qRgb(38, 38, 38));
}

TEST_F(Grids, PhotoGridMouseKeepsPhotosAndBoxesApart)
{
    defaults().setBool(true, QStringLiteral("KXCurrentShowFaces"));
    PhotoPtr photo = addPicture("group", QSize(200, 200));
    photo->setFaceDetected(true);
    BoxPtr box = addBox(photo, 0.4);
    addTag(QStringLiteral("Anna"), {box});
    const auto others = pictures(3);
    PhotoView grid(QRectF(0, 0, 1000, 600));
    grid.setPhotosArray(itemsOf(QList<PhotoPtr> {photo} + others));
    const QPointF onBox = box->faceRectWithPhotoRect(grid.photoRectForIndex(0)).center();

    grid.mouseDownAt(grid.photoRectForIndex(1).center(), 0, 1);
    EXPECT_EQ(grid.selectionIndexes(), IndexSet {1});
    EXPECT_EQ(grid.menuKindForPoint(onBox, 0), PhotoView::MenuKind::Tag);
    EXPECT_TRUE(grid.areBoxesSelected());
    EXPECT_TRUE(grid.selectionIndexes().isEmpty());
    EXPECT_EQ(manager().selectedBoxes(), QList<BoxPtr> {box});

    grid.mouseDownAt(grid.photoRectForIndex(2).center(), platform::CommandKeyMask, 1);
    EXPECT_TRUE(grid.selectionIndexes().isEmpty()) << "command-click on a photo while boxes are selected";
    grid.mouseDownAt(grid.photoRectForIndex(2).center(), 0, 1);
    EXPECT_EQ(grid.selectionIndexes(), IndexSet {2});
    EXPECT_TRUE(manager().selectedBoxes().isEmpty());
    EXPECT_TRUE(shell.calls.contains("sound photo_click"));
}

TEST_F(Grids, DragsCarryPhotoIdentifiersWithACountBadge)
{
    platform::RecordingDragService drags;
    defaults().setBool(true, QStringLiteral("KXCurrentShowFaces"));
    const auto photos = pictures(5);
    photos[4]->setFaceDetected(true);
    BoxPtr box = addBox(photos[4], 0.4);
    PhotoView grid(QRectF(0, 0, 1000, 600));
    PhotoViewDelegate controller(&grid, &tagger, shell);
    grid.setDelegate(&controller);
    grid.setPhotosArray(itemsOf(photos));
    grid.setSelectionIndexes({0, 1, 2, 3});
    const QPointF start = grid.photoRectForIndex(1).center();
    grid.mouseDownAt(start, 0, 1);
    grid.mouseDraggedTo(start + QPointF(3, 0));
    EXPECT_TRUE(drags.requests.empty()) << "not before 5 points";
    grid.mouseDraggedTo(start + QPointF(8, 0));
    ASSERT_EQ(drags.requests.size(), 1u);
    const QVariantList ids
        = drags.requests[0].pasteboard->propertyListForType(platform::Pasteboard::photoType).toList();
    EXPECT_EQ(
        ids,
        QVariantList({photos[0]->objectId(), photos[1]->objectId(), photos[2]->objectId(), photos[3]->objectId()}));
    EXPECT_GT(drags.requests[0].image.width(), 0);

    const QPointF onBox = box->faceRectWithPhotoRect(grid.photoRectForIndex(4)).center();
    grid.mouseDownAt(onBox, 0, 1);
    grid.mouseDraggedTo(onBox + QPointF(20, 20));
    EXPECT_EQ(drags.requests.size(), 1u) << "a drag never starts on a face box";
}

// What a drag carries that a drag through the window cannot easily bring: a file deleted before the drop, a web
// address, a file of another computer. Only files of this computer that exist are taken.
TEST_F(Grids, FileDropsTakeOnlyFilesOfThisComputerThatStillExist)
{
    const QString folder = testsupport::makeTempDir(QStringLiteral("drop"));
    QFile(folder + "/a.jpg").open(QIODevice::WriteOnly);
    bool importRunning = false;
    QStringList imported;
    FileDropImport drop([&] { return importRunning; }, [&](const QStringList &paths) { imported << paths; });
    const struct
    {
        QList<QUrl> urls;
        QStringList taken;
    } cases[] = {
        {{QUrl::fromLocalFile(folder), QUrl::fromLocalFile(folder + "/a.jpg"),
          QUrl::fromLocalFile(folder + "/gone.jpg")},
         {folder, folder + "/a.jpg"}},
        {{QUrl::fromLocalFile(folder + "/gone.jpg")}, {}},
        // A computer named like the first folder of the file's path: its file is not the local one of that path.
        {{QUrl(QStringLiteral("https://example.org/a.jpg")),
          QUrl(QStringLiteral("file://%1/%2/a.jpg").arg(folder.section(u'/', 1, 1), folder.section(u'/', 2)))},
         {}},
    };
    for (const auto &c : cases) {
        QMimeData mime;
        mime.setUrls(c.urls);
        platform::DraggingInfo info(std::make_shared<platform::Pasteboard>(&mime),
                                    platform::DragOperationCopy | platform::DragOperationMove);
        imported.clear();
        const bool takes = !c.taken.isEmpty();
        EXPECT_EQ(drop.draggingEntered(info), takes ? unsigned(platform::DragOperationCopy) : 0u) << c.taken.size();
        EXPECT_EQ(drop.performDragOperation(info), takes);
        EXPECT_EQ(imported, c.taken);
    }

    // While an import runs nothing is taken, not even a drop that arrives after the answer was given.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(folder + "/a.jpg")});
    platform::DraggingInfo info(std::make_shared<platform::Pasteboard>(&mime), platform::DragOperationCopy);
    importRunning = true;
    imported.clear();
    EXPECT_EQ(drop.draggingUpdated(info), 0u);
    EXPECT_FALSE(drop.prepareForDragOperation(info));
    EXPECT_FALSE(drop.performDragOperation(info));
    EXPECT_TRUE(imported.isEmpty());
}

TEST_F(Grids, DeletingFacesIsOneUndoableStep)
{
    PhotoPtr photo = addPicture("faces");
    QList<BoxPtr> boxes;
    MUPhotoView::Items items;
    for (int i = 0; i < 4; ++i) {
        boxes.append(addBox(photo, 0.1 + 0.2 * i));
        items.append(boxes.last());
    }
    BoxView grid(QRectF(0, 0, 1000, 600));
    BoxViewDelegate controller(&grid, &tagger, shell, shell);
    grid.setDelegate(&controller);
    grid.setPhotosArray(items);
    shell.current = &grid;
    grid.mouseDownAt(grid.photoRectForIndex(0).center(), 0, 1);
    grid.mouseDownAt(grid.photoRectForIndex(2).center(), platform::ShiftKeyMask, 1);
    EXPECT_EQ(grid.selectionIndexes(), IndexSet({0, 1, 2}));
    EXPECT_EQ(manager().selectedBoxes().size(), 3) << "grid and library selections stay equal";
    grid.mouseDownAt(grid.photoRectForIndex(1).center(), platform::CommandKeyMask, 1);
    EXPECT_EQ(manager().selectedBoxes(), QList<BoxPtr>({boxes[0], boxes[2]}));
    grid.performMove(GridSelection::Move::Right);
    EXPECT_EQ(grid.selectionIndexes(), IndexSet {3});
    EXPECT_EQ(manager().selectedBoxes(), QList<BoxPtr> {boxes[3]});
    grid.selectAll();
    grid.mouseDownAt(grid.photoRectForIndex(3).center(), platform::CommandKeyMask, 1);

    step([&] { grid.deleteBackward(); });
    EXPECT_EQ(photo->boxes().count(), 1);
    EXPECT_TRUE(manager().selectedBoxes().isEmpty());
    undo().undo();
    EXPECT_EQ(photo->boxes().count(), 4);
    shell.current = nullptr;
}

// Face pictures are read off the main thread: the face grid and the tag grid draw the face's small stored
// picture meanwhile, count as unsettled, and redraw the cell once the picture is in.
TEST_F(Grids, FacePicturesArriveAfterTheSmallStoredOnes)
{
    PhotoPtr photo = addPicture("faces");
    BoxPtr box = addBox(photo, 0.1);
    TagPtr tag = addTag(QStringLiteral("Anna"), {box});
    giveFacePictures(box, Qt::red, Qt::green);

    BoxView faces(QRectF(0, 0, 400, 300));
    faces.setPhotosArray({box});
    TagView tags(QRectF(0, 0, 300, 200));
    tags.setPhotosArray({tag});
    const QPointF faceCentre = faces.photoRectForIndex(0).center(), tagCentre = tags.photoRectForIndex(0).center();
    auto colourAt
        = [](const QImage &image, QPointF p) { return graphicstest::colourName(image, int(p.x()), int(p.y())); };

    EXPECT_STREQ(colourAt(render(faces), faceCentre), "red");
    EXPECT_STREQ(colourAt(render(tags), tagCentre), "red");
    EXPECT_FALSE(faces.isDrawingSettled());
    EXPECT_TRUE(faces.picturesOnTheirWay());
    EXPECT_TRUE(tags.picturesOnTheirWay());

    manager().facePictures().waitForReads();
    EXPECT_FALSE(faces.picturesOnTheirWay());
    EXPECT_FALSE(tags.picturesOnTheirWay());
    EXPECT_TRUE(faces.needsDisplay()) << "the cell of the face that arrived";
    EXPECT_STREQ(colourAt(render(faces), faceCentre), "green");
    EXPECT_STREQ(colourAt(render(tags), tagCentre), "green");
    EXPECT_TRUE(faces.isDrawingSettled());
}

// A person's picture whose face was cut again (the face moved, its photo turned) is drawn again at once, with the
// new small picture standing in until the new face is in.
TEST_F(Grids, APersonsFaceCutAgainIsRedrawnInTheTagGridAtOnce)
{
    PhotoPtr photo = addPicture("faces");
    BoxPtr box = addBox(photo, 0.1);
    TagPtr tag = addTag(QStringLiteral("Anna"), {box});
    giveFacePictures(box, Qt::red, Qt::green);
    TagView tags(QRectF(0, 0, 300, 200));
    tags.setPhotosArray({tag});
    const QPointF centre = tags.photoRectForIndex(0).center();
    auto colourAt
        = [&](const QImage &image) { return graphicstest::colourName(image, int(centre.x()), int(centre.y())); };
    render(tags);
    manager().facePictures().waitForReads();
    ASSERT_STREQ(colourAt(render(tags)), "green");

    giveFacePictures(box, Qt::blue, Qt::yellow);
    manager().facePictures().forget(box->boxId()); // as a face cut again says it
    EXPECT_TRUE(tags.needsDisplay());
    EXPECT_STREQ(colourAt(render(tags)), "blue");
    manager().facePictures().waitForReads();
    EXPECT_STREQ(colourAt(render(tags)), "yellow");
}

// A face cell is copied from a picture made once per face and size: rounded, dimmed while selected, and
// plain again once deselected; a copy looks like the first drawing.
TEST_F(Grids, FaceCellsAreRoundedAndDimmedWhileSelected)
{
    PhotoPtr photo = addPicture("faces");
    BoxPtr box = addBox(photo, 0.1);
    giveFacePictures(box, Qt::red, Qt::red);
    BoxView faces(QRectF(0, 0, 400, 300));
    faces.setPhotosArray({box});
    render(faces);
    manager().facePictures().waitForReads();

    const QRectF cell = faces.photoRectForIndex(0);
    const QPoint corner = cell.topLeft().toPoint(), inside(int(cell.left() + cell.width() / 4), int(cell.center().y()));
    const QImage plain = render(faces);
    EXPECT_NE(plain.pixelColor(corner), plain.pixelColor(inside)) << "the corner is cut off";
    EXPECT_GT(plain.pixelColor(inside).red(), 200);

    faces.setSelectionIndexes({0});
    const QImage selected = render(faces);
    EXPECT_LT(selected.pixelColor(inside).red(), 160);
    EXPECT_GT(selected.pixelColor(inside).red(), 90);
    EXPECT_EQ(render(faces), selected);

    faces.setSelectionIndexes({});
    EXPECT_EQ(render(faces), plain);
}

// The padding above the first row follows its pictures: a turn that stands one on its side moves the row down
// when the grid next draws, and a turn back moves it up again, not only once something else lays the grid out.
TEST_F(Grids, ATurnInTheFirstRowMovesTheRowAtTheNextDrawing)
{
    const QList<PhotoPtr> photos = pictures(3, QSize(60, 40));
    PhotoView grid(QRectF(0, 0, 1000, 600));
    grid.setPhotosArray(itemsOf(photos));
    grid.setPhotoSize(200);
    const double landscape = 50 - (200 - 200 / 1.5) / 2;
    ASSERT_NEAR(grid.topPadding(), landscape, 1e-3);
    const double top = grid.gridRectForIndex(0).top();
    for (const auto &[rotation, padding] : {std::pair {1, 50.0}, std::pair {0, landscape}}) {
        SCOPED_TRACE(rotation);
        photos[0]->setRotation(rotation);
        render(grid);
        EXPECT_NEAR(grid.topPadding(), padding, 1e-3);
        EXPECT_NEAR(grid.gridRectForIndex(0).top(), top + padding - landscape, 1.0);
    }
}

TEST_F(Grids, TrashMenusAndPadding)
{
    PhotoPtr wide = addPicture("wide", QSize(300, 100));
    TagPtr tag = addTag(QStringLiteral("Gone"), {});
    TrashView trash(QRectF(0, 0, 1000, 600));
    ContextMenus::setTrashMenus(trash, shell);
    trash.setPhotoSize(200);
    trash.setPhotosArray({wide, tag});
    EXPECT_NEAR(trash.topPadding(), 50 - (200 - 200 / 2.0) / 2, 1e-9) << "a tag counts as aspect 2";
    EXPECT_EQ(trash.menuForPoint(QPointF(5, 5), 0), trash.deleteMenu());
    EXPECT_EQ(trash.menuForPoint(trash.photoRectForIndex(0).center(), 0), trash.restoreMenu());
    EXPECT_EQ(trash.selectionIndexes(), IndexSet {0});
    const QRectF r = trash.photoRectForIndex(0);
    EXPECT_NEAR(r.width() / r.height(), 3.0, 0.05);
}
