// Naming faces through the tag grid: the tagging operation with its undo, the new-tag sheet's answers, drops
// on the grid, removal, and the grid's own geometry, hover, labels and marching ants.
#include "GridsTestSupport.h"

#include <BoxView.h>
#include <MainThread.h>
#include <NotificationCenter.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <TagContactsHooks.h>
#include <TagView.h>
#include <TagViewDelegate.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

namespace tag_grid_test {

struct AlertShell : RecordingGridsShell
{
    bool faceGridInFront = false;
    bool isFaceGrid() const override { return faceGridInFront; }
    void showAlertWithType(const QString &type, const QVariantMap &) override { calls << "alert " + type; }
    void menuItemTagInfo() override { calls << QStringLiteral("tagInfo"); }
};

// An address book that knows Anna only, and a desktop that records what it is asked to open.
struct AnnasAddressBook : TagContactsHooks
{
    bool addressBookHasPersonForTag(const Tag &tag) const override { return tag.name() == QLatin1String("Anna"); }
    QString addressBookCardForTag(const Tag &tag) const override
    {
        return addressBookHasPersonForTag(tag) ? QStringLiteral("/home/u/.local/share/contacts/anna.vcf") : QString();
    }
};

class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Three faces waiting for a name on two photos, tags "Anna", "Bert", "Cleo" with a face each, and the tag
// grid (names off, small icons) 300 points wide with its controller.
class TagGridTest : public GridsTest
{
protected:
    AlertShell alerts;
    std::unique_ptr<TagView> grid;
    std::unique_ptr<TagViewDelegate> controller;
    QList<BoxPtr> faces;
    QList<TagPtr> tags;

    void SetUp() override
    {
        GridsTest::SetUp();
        ViewsShellHooks::install(&alerts);
        defaults().setObject(QStringLiteral("Small"), QStringLiteral("KXCurrentTagSize"));
        defaults().setBool(false, QStringLiteral("KXCurrentShowTagDetails"));
        PhotoPtr first = addPicture(QStringLiteral("p1")), second = addPicture(QStringLiteral("p2"));
        faces = {addBox(first, 0.1), addBox(first, 0.5), addBox(second, 0.3)};
        for (const char *name : {"Anna", "Bert", "Cleo"})
            tags.append(addTag(QString::fromLatin1(name), {addBox(second, 0.6)}));
        grid = std::make_unique<TagView>(QRectF(0, 0, 300, 400));
        controller = std::make_unique<TagViewDelegate>(grid.get(), alerts);
        reload();
        undo().removeAllActions();
    }
    void TearDown() override
    {
        controller.reset();
        grid.reset();
        for (const char *key :
             {"KXCurrentTagSize", "KXCurrentShowTagDetails", "KXPrefNewTagPromptCheckBox", "KXPrefUndoAlertsCheckBox",
              "EnableHandHolding", "Hand_NewT", "Hand_TagM", "Hand_EncourageSIT"})
            defaults().removeObjectForKey(QString::fromLatin1(key));
        GridsTest::TearDown();
    }
    // The grid lists the library's tags, as the program's reload does.
    void reload()
    {
        MUPhotoView::Items items;
        for (const TagPtr &tag : manager().tags())
            if (!tag->trash())
                items.append(tag);
        grid->setPhotosArray(items);
        grid->updateGridAndFrame();
    }
    QPointF centreOf(qsizetype index) const { return grid->photoRectForIndex(index).center(); }
    QPointF gapBefore(qsizetype index) const { return grid->gridRectForIndex(index).topLeft() + QPointF(2, 30); }
    // A click as the user makes it: the mouse moves there, goes down and up.
    void clickAt(QPointF point)
    {
        grid->updateHover(point, false);
        step([&] {
            grid->mouseDownAt(point, 0, 1);
            grid->mouseUpAt(point, 0);
        });
    }
    QStringList tagNames()
    {
        QStringList names;
        for (const TagPtr &tag : manager().tags())
            names << (tag->name().isEmpty() ? QStringLiteral("-") : tag->name());
        return names;
    }
};

TEST_F(TagGridTest, AClickOnATagNamesThePickedUpFacesInOneUndoStep)
{
    manager().selectBoxes({faces[0], faces[2]});
    clickAt(centreOf(1));
    EXPECT_EQ(faces[0]->tag(), tags[1]);
    EXPECT_EQ(faces[2]->tag(), tags[1]);
    EXPECT_FALSE(faces[1]->isTagged());
    EXPECT_EQ(tags[1]->boxCount(), 3);
    EXPECT_TRUE(shell.calls.contains(QStringLiteral("sound tag_land")));
    EXPECT_TRUE(controller->tagWasJustCreated());
    EXPECT_FALSE(controller->tagWasJustCreated()) << "reading the flag clears it";
    EXPECT_EQ(grid->hoveredIndex(), -1);

    undo().undo();
    EXPECT_FALSE(faces[0]->isTagged());
    EXPECT_FALSE(faces[2]->isTagged());
    EXPECT_EQ(tags[1]->boxCount(), 1);
}

TEST_F(TagGridTest, WithoutPickedUpFacesAClickOnlySelectsAndTagsNothing)
{
    clickAt(centreOf(2));
    EXPECT_EQ(grid->selectionIndexes(), IndexSet({2}));
    EXPECT_EQ(tags[2]->boxCount(), 1);
    EXPECT_FALSE(undo().canUndo());
    // Nothing picked up: the tagging itself does nothing at all, not even forget the remembered tag.
    controller->setLastTagSelected(tags[0]);
    controller->processSelectedBoxes();
    EXPECT_EQ(controller->lastTagSelected(), tags[0]);
    EXPECT_FALSE(controller->tagWasJustCreated());
}

TEST_F(TagGridTest, AClickOnAGapMakesANewTagThere)
{
    defaults().setBool(false, QStringLiteral("KXPrefNewTagPromptCheckBox"));
    manager().selectBoxes({faces[1]});
    clickAt(gapBefore(2));
    ASSERT_EQ(manager().tags().size(), 4);
    const TagPtr made = manager().tags().at(2);
    EXPECT_EQ(faces[1]->tag(), made);
    EXPECT_EQ(tagNames(), QStringList({"Anna", "Bert", "-", "Cleo"}));
    undo().undo();
    EXPECT_EQ(tagNames(), QStringList({"Anna", "Bert", "Cleo"}));
    EXPECT_FALSE(faces[1]->isTagged());
}

TEST_F(TagGridTest, TheNewTagSheetsAnswersDecideWhetherTheTagIsAdded)
{
    defaults().setBool(true, QStringLiteral("KXPrefNewTagPromptCheckBox"));
    QList<TagPtr> shown;
    QList<qsizetype> gaps;
    controller->setNewTagSheet([&](const TagPtr &tag, qsizetype gap, TagViewDelegate *) {
        shown << tag;
        gaps << gap;
    });
    struct Case
    {
        QList<int> codes;
        QStringList names;
    };
    const Case cases[] = {
        {{0}, {"Anna", "Bert", "Cleo"}},
        {{1}, {"Anna", "-", "Bert", "Cleo"}},
        {{2, 4}, {"Anna", "-", "Bert", "Cleo"}}, // the sheet hands the gap back when the duplicate chooser ends
        {{2, 3}, {"Anna", "Bert", "Cleo"}},
    };
    for (const Case &c : cases) {
        manager().selectBoxes({faces[0]});
        clickAt(gapBefore(1));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first(), controller->lastTagCreated());
        EXPECT_EQ(gaps, QList<qsizetype>({1})) << "the sheet is asked for the tag with the gap it goes into";
        EXPECT_EQ(tagNames(), QStringList({"Anna", "Bert", "Cleo"})) << "nothing is added while the sheet is open";
        for (int code : c.codes)
            controller->newTagSheetDidEnd(code, gaps.first());
        EXPECT_EQ(tagNames(), c.names) << c.codes.first();
        if (manager().tags().size() == 4)
            manager().deleteTagFromLibrary(manager().tags().at(1));
        manager().clearSelectedBoxes();
        shown.clear();
        gaps.clear();
    }
}

TEST_F(TagGridTest, GuideTipsShowOnceEach)
{
    defaults().setBool(true, QStringLiteral("EnableHandHolding"));
    defaults().setBool(true, QStringLiteral("KXPrefNewTagPromptCheckBox"));
    QList<int> steps;
    controller->setGuideStep([&](int step) { steps << step; });
    controller->setNewTagSheet([](const TagPtr &, qsizetype, TagViewDelegate *) {});
    alerts.faceGridInFront = true;
    for (int round = 0; round < 3; ++round) {
        // Each round names the one face, as the grid lets the named faces go after naming them.
        manager().clearSelectedBoxes();
        manager().selectBoxes({faces[round]});
        controller->processSelectedBoxesForTag(nullptr);
        controller->newTagSheetDidEnd(TagViewDelegate::Accepted);
    }
    // The sheet's tip the first time; then the naming tip; the single-view tip once there are more than 4 tags.
    EXPECT_EQ(steps, QList<int>({3, 4, 5}));
}

TEST_F(TagGridTest, DropsOfTagsMoveOrMerge)
{
    defaults().setBool(true, QStringLiteral("KXPrefUndoAlertsCheckBox"));
    auto dropTags = [&](const QList<TagPtr> &dropped, QPointF point) {
        auto board = std::make_shared<platform::Pasteboard>();
        board->declareTypes({platform::Pasteboard::tagType});
        QVariantList ids;
        for (const TagPtr &tag : dropped)
            ids << tag->tagId();
        ids << 98765.0; // names no record
        board->setPropertyList(ids, platform::Pasteboard::tagType);
        platform::DraggingInfo info(board, platform::DragOperationCopy);
        info.setDraggingLocation(grid->convertPointToView(point, nullptr));
        controller->draggingEntered(info);
        controller->draggingUpdated(info);
        const bool done = controller->prepareForDragOperation(info) && controller->performDragOperation(info);
        QCoreApplication::processEvents();
        reload();
        return done;
    };
    // Between tags: moved, no undo bar.
    EXPECT_TRUE(dropTags({tags[2]}, gapBefore(0)));
    EXPECT_EQ(tagNames(), QStringList({"Cleo", "Anna", "Bert"}));
    EXPECT_FALSE(alerts.calls.join(u' ').contains(QStringLiteral("alert")));
    // Onto itself: nothing merged, no undo bar.
    EXPECT_TRUE(dropTags({tags[1]}, centreOf(2)));
    EXPECT_EQ(tagNames(), QStringList({"Cleo", "Anna", "Bert"}));
    EXPECT_FALSE(alerts.calls.join(u' ').contains(QStringLiteral("alert")));
    // Onto another tag: merged, and the undo bar is offered.
    EXPECT_TRUE(dropTags({tags[1]}, centreOf(0)));
    EXPECT_EQ(tagNames(), QStringList({"Cleo", "Anna"}));
    EXPECT_EQ(tags[2]->boxCount(), 2);
    EXPECT_TRUE(alerts.calls.contains(QStringLiteral("alert KXAlertSpecificTypeMergeTagsUndo")));
}

TEST_F(TagGridTest, PhotosDroppedOnATagAreTagged)
{
    PhotoPtr photo = addPicture(QStringLiteral("p3"));
    auto board = std::make_shared<platform::Pasteboard>();
    board->declareTypes({platform::Pasteboard::photoType});
    board->setPropertyList(QVariantList {QVariant(photo->objectId())}, platform::Pasteboard::photoType);
    platform::DraggingInfo info(board, platform::DragOperationCopy);
    // Over no tag the drop is refused.
    info.setDraggingLocation(grid->convertPointToView(QPointF(290, 390), nullptr));
    controller->draggingEntered(info);
    controller->draggingUpdated(info);
    EXPECT_FALSE(controller->prepareForDragOperation(info));
    info.setDraggingLocation(grid->convertPointToView(centreOf(0), nullptr));
    controller->draggingUpdated(info);
    ASSERT_TRUE(controller->prepareForDragOperation(info));
    ASSERT_TRUE(controller->performDragOperation(info));
    EXPECT_TRUE(tags[0]->photos().containsObject(photo));
}

TEST(TagViewDelegate, SelectionAfterRemoval)
{
    struct Case
    {
        IndexSet removed;
        qsizetype remaining;
        qsizetype selected;
    };
    const Case cases[] = {
        {{0}, 0, -1}, // the only tag
        {{2, 3}, 3, 2}, // five tags: the former last tag moves up into 2
        {{3, 4}, 3, 2}, // the last two: the one before
        {{0, 1}, 0, -1}, {{4}, 2, 0}, {{}, 5, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TagViewDelegate::selectionAfterRemoval(c.removed, c.remaining), c.selected) << c.removed.size();
}

TEST_F(TagGridTest, DeleteMovesTheSelectedTagsToTheTrash)
{
    QList<TagPtr> trayNotice;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        ObjectManager::KXTagsMovedToTrashNotification, nullptr,
        [&](const platform::Notification &n) { trayNotice = n.objectValue.value<ObjectManager::TagList>(); });
    grid->setSelectionIndexes({1});
    grid->keyDown(key(platform::keycode::Delete, QStringLiteral("\x7f")));
    EXPECT_TRUE(tags[1]->trash());
    EXPECT_EQ(trayNotice, QList<TagPtr>({tags[1]}));
    EXPECT_EQ(grid->selectionIndexes(), IndexSet({1}));
    reload();
    EXPECT_EQ(tagNames(), QStringList({"Anna", "Cleo"}));
}

TEST_F(TagGridTest, KeysWithNoTagSelectedGoToTheMainView)
{
    BoxView faceGrid(QRectF(0, 0, 400, 400));
    shell.current = &faceGrid;
    alerts.current = &faceGrid;
    faceGrid.setTagViewDelegate(&tagger);
    defaults().setObject(QVariantList {tags[2]->tagId(), -1, -1, -1, -1, -1, -1, -1, -1}, QStringLiteral("SD_TagIds"));
    manager().selectBoxes({faces[0]});
    grid->keyDown(key(platform::keycode::Digit1, QStringLiteral("1")));
    EXPECT_EQ(tagger.calls, QStringList({"tag Cleo"}));

    // The arrows, which bring no text of their own, step the main view too (after a naming the grid is first
    // responder, and the single view's arrows must still reach it).
    struct KeyRecorder : platform::View
    {
        using platform::View::View;
        QList<unsigned short> codes;
        void keyDown(const platform::Event &event) override { codes << event.keyCode(); }
    } single(QRectF(0, 0, 100, 100));
    shell.current = &single;
    alerts.current = &single;
    grid->setSelectionIndexes({});
    grid->keyDown(key(platform::keycode::RightArrow, QString(), platform::FunctionKeyMask));
    grid->keyDown(key(platform::keycode::LeftArrow, QString(), platform::FunctionKeyMask));
    // A key that brings no text and is no function key (a modifier alone) goes nowhere.
    grid->keyDown(key(platform::keycode::Unknown, QString()));
    EXPECT_EQ(single.codes, QList<unsigned short>({platform::keycode::RightArrow, platform::keycode::LeftArrow}));
}

// --- The grid's geometry and look

TEST(TagView, SizesAndLayout)
{
    struct Case
    {
        QString setting;
        bool names;
        double icon, text, cellWidth, cellHeight;
    };
    const Case cases[] = {
        {"Small", false, 47, 10, 61, 61},  {"Small", true, 47, 10, 61, 77},     {"Medium", false, 77, 12, 91, 91},
        {"Medium", true, 77, 12, 91, 117}, {"Large", false, 112, 14, 126, 126}, {"Large", true, 112, 14, 126, 163},
    };
    for (const Case &c : cases) {
        const auto size = TagView::tagSizeForSetting(c.setting);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->photoSize, c.icon);
        EXPECT_EQ(size->textSize, c.text);
        const GridGeometry::Layout layout = TagView::tagLayout(300, 3, c.icon, 14, c.names, -1, nullptr);
        EXPECT_EQ(layout.cellSize, QSizeF(c.cellWidth, c.cellHeight)) << c.setting.toStdString() << c.names;
    }
    EXPECT_FALSE(TagView::tagSizeForSetting(QStringLiteral("Huge")));

    int margin = 0;
    // 300 / 61 = 4 columns, 56 left over: 28 on the left. 10 tags: 3 rows, and one spare row below them.
    GridGeometry::Layout layout = TagView::tagLayout(300, 10, 47, 14, false, -1, &margin);
    EXPECT_EQ(layout.columns, 4);
    EXPECT_EQ(margin, 28);
    EXPECT_EQ(layout.rows, 3);
    EXPECT_EQ(layout.frameHeight, 4 * 61);
    // A taller visible area is filled; no tags still make one row; a view narrower than a cell keeps one column.
    EXPECT_EQ(TagView::tagLayout(300, 10, 47, 14, false, 500, nullptr).frameHeight, 500);
    EXPECT_EQ(TagView::tagLayout(300, 0, 47, 14, false, -1, nullptr).rows, 1);
    EXPECT_EQ(TagView::tagLayout(40, 2, 47, 14, false, -1, nullptr).columns, 1);
}

TEST(TagView, Labels)
{
    struct Case
    {
        const char *name;
        bool person;
        const char *label;
    };
    const Case cases[] = {
        {"Anna Maria Vuziv", true, "Anna V."},
        {"New York", false, "New York"},
        {"Cleo", true, "Cleo"},
        {"  Ida   Berg ", true, "Ida B."},
        {"", true, ""},
        {"<b>Bold</b> Name", true, "<b>Bold</b> N."},
    };
    for (const Case &c : cases) {
        TagPtr tag = Tag::create();
        tag->setName(QString::fromUtf8(c.name));
        tag->setPerson(c.person);
        EXPECT_EQ(TagView::labelForTag(*tag), QString::fromUtf8(c.label)) << c.name;
    }
}

TEST_F(TagGridTest, HoverNamesTagsAndGapsOnlyWhileFacesArePickedUp)
{
    const QRectF cell = grid->gridRectForIndex(1);
    struct Case
    {
        QPointF point;
        int hover;
    };
    const Case cases[] = {
        {cell.center(), 1},
        {cell.topLeft() + QPointF(3, 20), -3}, // left strip: the gap before 1
        {cell.topRight() + QPointF(-3, 20), -4}, // right strip: the gap before 2
        {grid->gridRectForIndex(0).topLeft() + QPointF(1, 20), -2},
        {grid->gridRectForIndex(3).center(), -1}, // an empty slot
        {QPointF(2, 20), -1}, // the margin
    };
    for (const Case &c : cases) {
        grid->updateHover(c.point, false);
        EXPECT_EQ(grid->hoveredIndex(), -1) << "nothing picked up";
        grid->updateHover(c.point, true);
        EXPECT_EQ(grid->hoveredIndex(), c.hover) << c.point.x();
        grid->setHoveredIndex(-1);
    }
    manager().selectBoxes({faces[0]});
    grid->updateHover(cell.center(), false);
    EXPECT_EQ(grid->hoveredIndex(), 1);
}

TEST_F(TagGridTest, MarchingAntsRunWhileFacesArePickedUpAndThereAreNoTags)
{
    manager().selectBoxes({faces[0]});
    EXPECT_FALSE(grid->antsRunning()) << "the grid lists tags";
    manager().clearSelectedBoxes();
    grid->setPhotosArray({});
    manager().selectBoxes({faces[1]});
    ASSERT_TRUE(grid->antsRunning());
    for (int tick = 0; tick < 12; ++tick)
        clock.advance(TagView::AntInterval);
    EXPECT_EQ(grid->antPhase(), 12 % TagView::AntPhases);
    const QImage ants = render(*grid);
    manager().clearSelectedBoxes();
    EXPECT_FALSE(grid->antsRunning());
    const QImage still = render(*grid);
    // The first slot's outline: the selection colour while the ants run, light grey afterwards.
    auto yellowish = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 100; ++x)
                if (QColor c = image.pixelColor(x, y); c.red() > 200 && c.blue() < 100)
                    ++count;
        return count;
    };
    EXPECT_GT(yellowish(ants), 20);
    EXPECT_EQ(yellowish(still), 0);
}

TEST_F(TagGridTest, TheDropTaggingCursorCarriesTheFaces)
{
    EXPECT_FALSE(grid->cursorForDropTagging());
    grid->setSelectionIndexes({0});
    manager().selectBoxes({faces[0], faces[1]});
    EXPECT_TRUE(grid->selectionIndexes().isEmpty()) << "picking up faces ends the tag selection";
    const auto cursor = grid->cursorForDropTagging();
    ASSERT_TRUE(cursor);
    const QSizeF base = platform::Image::imageNamed(QStringLiteral("box_tag_cursor")).size();
    EXPECT_EQ(cursor->pixmap().size(), QSize(int(base.width()) + 20, int(base.height()) + 10));
    EXPECT_EQ(cursor->hotSpot(), QPoint(29, int(base.height()) + 9));
}

TEST_F(TagGridTest, ADoubleClickOpensTheTagEditor)
{
    grid->mouseDownAt(centreOf(0), 0, 1);
    grid->mouseUpAt(centreOf(0), 0);
    grid->mouseDownAt(centreOf(0), 0, 2);
    grid->mouseUpAt(centreOf(0), 0);
    EXPECT_EQ(alerts.calls, QStringList({"tagInfo"}));
    // Shift-click extends from the last selected tag.
    grid->mouseDownAt(centreOf(2), platform::ShiftKeyMask, 1);
    EXPECT_EQ(grid->selectionIndexes(), IndexSet({0, 1, 2}));
}

// The context menu offers to show a tag's person only when the address book has one, and adding one only when
// it has none; showing hands the person's card to the desktop.
TEST_F(TagGridTest, TheAddressBookCommandsFollowWhetherThePersonIsKnown)
{
    AnnasAddressBook book;
    TagContactsHooks::install(&book);
    OpenedUrls desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    const struct
    {
        qsizetype tag;
        bool view, add;
    } rows[] = {{0, true, false}, {1, false, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(tags[row.tag]->name().toStdString());
        grid->setSelectionIndexes({row.tag});
        EXPECT_EQ(controller->validateMenuItem(QStringLiteral("menuItemViewInAddressBook:")), row.view);
        EXPECT_EQ(controller->validateMenuItem(QStringLiteral("menuItemAddToAddressBook:")), row.add);
    }
    grid->setSelectionIndexes({0});
    controller->menuItemViewInAddressBook();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    TagContactsHooks::install(nullptr);
    EXPECT_EQ(desktop.opened,
              QList<QUrl> {QUrl::fromLocalFile(QStringLiteral("/home/u/.local/share/contacts/anna.vcf"))});
}

} // namespace tag_grid_test

#include "TagGridTest.moc"
