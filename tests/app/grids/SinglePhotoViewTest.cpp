// The single-photo view: where the photo and its boxes go, drawing, moving, resizing and deleting boxes by
// hand, and naming them from the keyboard, alone and together with its filmstrip.
#include "GridsTestSupport.h"

#include <AnimationPacing.h>
#include <GenericSinglePhotoDelegate.h>
#include <KXFilmstrip.h>
#include <KXSinglePhotoView.h>
#include <KXTextTaggingView.h>
#include <NSViewRepresentation.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <TextField.h>
#include <WrappingTextFieldCell.h>

#include <QProcessEnvironment>

using namespace platform::keycode;

TEST(SinglePhotoGeometry, PhotoRectangleFitsTheAreaAboveAndBelow)
{
    // A 660 x 680 view leaves an area of 600 x 600 at (30, 60).
    const QSizeF view(660, 680);
    struct Case
    {
        double aspect;
        int rotation;
        QRectF expected;
    };
    const Case cases[] = {
        {4.0 / 3.0, 1, QRectF(105, 60, 450, 600)}, // turned a quarter: 400 x 300 shows 450 x 600
        {4.0 / 3.0, 3, QRectF(105, 60, 450, 600)}, {4.0 / 3.0, 2, QRectF(30, 135, 600, 450)},
        {0.5, 0, QRectF(180, 60, 300, 600)},       {1.0 / 3.0, 0, QRectF(230, 60, 200, 600)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KXSinglePhotoView::photoRectForFrame(view, c.aspect, c.rotation), c.expected)
            << c.aspect << " " << c.rotation;
    // Outward rounding: a tenth of 305 points is 31 or 32 whole points wide depending on where it starts.
    const QRectF photo(0, 0, 305, 100);
    EXPECT_EQ(KXSinglePhotoView::faceRect(QRectF(0.05, 0, 0.1, 0.1), photo).width(), 31);
    EXPECT_EQ(KXSinglePhotoView::faceRect(QRectF(18.7 / 305, 0, 0.1, 0.1), photo).width(), 32);
    EXPECT_EQ(KXSinglePhotoView::expandBoxRect(QRectF(10, 20, 30, 40)), QRectF(5, 15, 38, 48));
}

TEST(SinglePhotoGeometry, PopupOpensAboveTheBoxInsideTheView)
{
    const QSizeF popup(320, 196), view(700, 580);
    EXPECT_EQ(KXSinglePhotoView::textTaggingFrame(popup, QRectF(300, 400, 60, 60), view),
              QRectF(170, 400 - 196 - 15, 320, 196));
    // Near the top: the top edge stays at 50, even over the box.
    EXPECT_EQ(KXSinglePhotoView::textTaggingFrame(popup, QRectF(300, 100, 60, 60), view).y(), 50);
    // Near the sides it stays inside.
    EXPECT_EQ(KXSinglePhotoView::textTaggingFrame(popup, QRectF(0, 400, 40, 40), view).x(), 0);
    EXPECT_EQ(KXSinglePhotoView::textTaggingFrame(popup, QRectF(660, 400, 40, 40), view).x(), 700 - 320);
}

// A 700 x 580 view whose 640 x 500 photo lies at (30, 60), the current main view, faces shown.
class SinglePhoto : public GridsTest
{
protected:
    void SetUp() override
    {
        GridsTest::SetUp();
        defaults().setBool(true, QStringLiteral("KXCurrentShowFaces"));
        view = std::make_unique<KXSinglePhotoView>(QRectF(0, 0, 700, 580));
        popup = new KXTextTaggingView();
        view->setTextTaggingView(popup);
        view->setTagViewDelegate(&tagger);
        shell.current = view.get();
        photo = addPicture("photo", QSize(640, 500));
    }
    void TearDown() override
    {
        view.reset();
        GridsTest::TearDown();
    }
    // A box whose face rectangle is the given rectangle of view points.
    BoxPtr boxAt(const QRectF &rect)
    {
        BoxPtr box = addBox(photo);
        box->setFaceScaleRect(
            QRectF((rect.x() - 30) / 640, (rect.y() - 60) / 500, rect.width() / 640, rect.height() / 500));
        return box;
    }
    static QRectF faceOf(const BoxPtr &box)
    {
        return KXSinglePhotoView::faceRect(box->faceScaleRect(), QRectF(30, 60, 640, 500));
    }
    void gesture(QPointF from, const QList<QPointF> &path, unsigned flags = 0)
    {
        step([&] {
            view->mouseDownAt(from, flags);
            for (const QPointF &point : path)
                view->mouseDraggedTo(point);
            view->mouseUpAt(path.isEmpty() ? from : path.last());
        });
    }

    std::unique_ptr<KXSinglePhotoView> view;
    KXTextTaggingView *popup = nullptr;
    PhotoPtr photo;
};

TEST_F(SinglePhoto, ABoxDrawnByHandIsInTheLibraryAndOneUndoRemovesIt)
{
    view->setPhoto(photo);
    ASSERT_EQ(view->photoRect(), QRectF(30, 60, 640, 500));

    gesture(QPointF(100, 100), {QPointF(110, 115), QPointF(120, 125)});
    EXPECT_FALSE(photo->hasBoxes()) << "narrower than 30 points: no box";

    gesture(QPointF(100, 100), {QPointF(130, 140), QPointF(160, 170), QPointF(125, 200)});
    ASSERT_EQ(photo->boxes().count(), 1);
    const BoxPtr box = *photo->boxes().begin();
    // A square from the press; once 30 wide it does not shrink below 30.
    EXPECT_EQ(faceOf(box), QRectF(100, 100, 30, 30));
    EXPECT_TRUE(manager().boxes().containsObject(box));
    EXPECT_EQ(view->manualBBRect(), QRectF());

    // The new box shows its controls, selected; the undo takes it off the screen as well.
    view->selectBox(box);
    ASSERT_EQ(view->controlBox(), box);
    view->display();
    undo().undo();
    EXPECT_FALSE(photo->hasBoxes());
    EXPECT_FALSE(manager().boxes().containsObject(box));
    EXPECT_TRUE(manager().selectedBoxes().isEmpty());
    EXPECT_TRUE(view->hoverOverBoxStack().isEmpty());
    EXPECT_EQ(view->controlBox(), nullptr);
    EXPECT_TRUE(view->needsDisplay());
}

TEST_F(SinglePhoto, APlacedBoxStartsAtTheMeanSizeAndShrinksNearTheEdge)
{
    struct Case
    {
        const char *what;
        QList<double> widths; // unit widths of the photo's boxes
        bool trashed;
        QRectF photoRect;
        QPointF click;
        QRectF expected;
    };
    const Case cases[] = {
        {"mean 0.1 of 333: 33 raised to 34",
         {0.05, 0.15},
         false,
         QRectF(0, 0, 333, 300),
         {150, 150},
         {133, 133, 34, 34}},
        {"every box in the trash", {0.2}, true, QRectF(0, 0, 333, 300), {150, 150}, {135, 135, 30, 30}},
        {"no boxes: an eighth of the longer side", {}, false, QRectF(0, 0, 300, 400), {150, 150}, {125, 125, 50, 50}},
        {"small: at least 30", {0.01}, false, QRectF(0, 0, 333, 300), {150, 150}, {135, 135, 30, 30}},
        {"near the edge it shrinks below 30", {0.1}, false, QRectF(0, 0, 333, 300), {10, 150}, {2, 142, 16, 16}},
    };
    for (const Case &c : cases) {
        PhotoPtr picture = addPicture(QString::fromLatin1(c.what));
        for (double width : c.widths) {
            BoxPtr box = addBox(picture);
            box->setFaceScaleRect(QRectF(0.1, 0.1, width, 0.1));
            box->setTrash(c.trashed);
        }
        view->setPhoto(picture);
        EXPECT_EQ(view->startBoxForPhotoRect(c.photoRect, c.click), c.expected) << c.what;
    }
}

TEST_F(SinglePhoto, PlacedBoxFollowsThePointerAndTheWheelWithinThePhoto)
{
    boxAt(QRectF(350, 300, 64, 50)); // mean width 0.1: boxes are placed 64 wide
    view->setPhoto(photo);
    step([&] {
        view->mouseDownAt(QPointF(200, 200), 0);
        EXPECT_EQ(view->manualBBRect(), QRectF(168, 168, 64, 64));
        view->scrollWheelBy(0, 5);
        EXPECT_EQ(view->manualBBRect(), QRectF(163, 163, 74, 74));
        view->scrollWheelBy(-25, 3);
        EXPECT_EQ(view->manualBBRect().width(), 74) << "narrower than 30: refused";
        view->mouseDraggedTo(QPointF(210.7, 205));
        EXPECT_EQ(view->manualBBRect(), QRectF(173, 168, 74, 74));
        view->mouseDraggedTo(QPointF(-500, 205));
        EXPECT_EQ(view->manualBBRect().x(), 173) << "out of the photo: refused";
        view->mouseUpAt(QPointF(-500, 205));
    });
    EXPECT_EQ(photo->boxes().count(), 2);

    // The box just drawn is selected: a first click beside it lets it go, as after any selection.
    step([&] {
        view->mouseDownAt(QPointF(100, 100), 0);
        view->mouseUpAt(QPointF(100, 100));
    });
    EXPECT_TRUE(ObjectManager::sharedManager().selectedBoxes().isEmpty());

    // Drawing with Option on a photo with boxes; letting go of Option turns growing into moving.
    step([&] {
        view->mouseDownAt(QPointF(100, 100), platform::AlternateKeyMask);
        view->mouseDraggedTo(QPointF(150, 150));
        EXPECT_EQ(view->manualBBRect(), QRectF(100, 100, 50, 50));
        view->setOptionKey(false);
        view->mouseDraggedTo(QPointF(170, 160));
        EXPECT_EQ(view->manualBBRect(), QRectF(120, 110, 50, 50));
        view->scrollWheelBy(0, 10);
        EXPECT_EQ(view->manualBBRect(), QRectF(120, 110, 50, 50)) << "the wheel only sizes a placed box";
        view->mouseUpAt(QPointF(170, 160));
    });
    EXPECT_EQ(photo->boxes().count(), 3);
}

TEST_F(SinglePhoto, MovesAndResizesKeepTheBoxInsideThePhotoOnWholePoints)
{
    const BoxPtr box = boxAt(QRectF(130, 160, 40, 60));
    view->setPhoto(photo);
    view->selectBox(box);
    ASSERT_EQ(view->controlBox(), box);
    undo().removeAllActions();

    // The resize control's upper-left half does nothing.
    const QRectF corner = view->resizeButtonRectForBox(box);
    view->mouseDownAt(corner.topLeft() + QPointF(1, 3), 0);
    EXPECT_NE(view->gesture(), KXSinglePhotoView::Gesture::Resizing);
    view->mouseUpAt(corner.topLeft() + QPointF(1, 3));
    EXPECT_EQ(faceOf(box), QRectF(130, 160, 40, 60));

    // Both sides grow by the smaller delta, then the smaller side wins.
    const QPointF grip(corner.right() - 1, corner.bottom() - 1);
    gesture(grip, {grip + QPointF(10, 20)});
    EXPECT_EQ(faceOf(box), QRectF(130, 160, 50, 50));

    // A move past the right edge stops there, the size kept; the rectangle is on whole points.
    gesture(QPointF(150, 180), {QPointF(400.3, 180.6), QPointF(2000.4, 181.2)});
    EXPECT_EQ(faceOf(box).right(), 670);
    EXPECT_EQ(faceOf(box).size(), QSizeF(50, 50));
    const QRectF unit = box->faceScaleRect();
    EXPECT_DOUBLE_EQ(unit.y() * 500, std::round(unit.y() * 500));

    // Each move and each resize is an undo step of its own, and the view follows it.
    view->display();
    undo().undo();
    EXPECT_EQ(faceOf(box), QRectF(130, 160, 50, 50)) << "the move taken back";
    EXPECT_TRUE(view->needsDisplay());
    undo().undo();
    EXPECT_EQ(faceOf(box), QRectF(130, 160, 40, 60)) << "the resize taken back";
    EXPECT_FALSE(undo().canUndo()) << "the click on the corner's upper half changed nothing";
    undo().redo();
    EXPECT_EQ(faceOf(box), QRectF(130, 160, 50, 50));
}

// The guide's "Drag a box around it" works with the face boxes hidden: a drag draws the box from the press,
// grown as on a photo without boxes, and the boxes show from then on; a plain click draws nothing.
TEST_F(SinglePhoto, WithTheBoxesHiddenADragDrawsABoxAndShowsThem)
{
    const BoxPtr found = boxAt(QRectF(300, 300, 64, 64));
    defaults().setBool(false, QStringLiteral("KXCurrentShowFaces"));
    view->setPhoto(photo);
    gesture(QPointF(320, 320), {});
    EXPECT_EQ(photo->boxes().allObjects(), QList<BoxPtr> {found}) << "a click made a box";
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("KXCurrentShowFaces")));

    gesture(QPointF(100, 100), {QPointF(120, 130), QPointF(140, 150)});
    ASSERT_EQ(photo->boxes().count(), 2);
    BoxPtr drawn;
    for (const BoxPtr &box : photo->boxes())
        if (box != found)
            drawn = box;
    EXPECT_EQ(faceOf(drawn), QRectF(100, 100, 40, 40)) << "drawn from the press, not placed at the mean size";
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("KXCurrentShowFaces")));
    undo().undo();
    EXPECT_EQ(photo->boxes().allObjects(), QList<BoxPtr> {found});
}

TEST_F(SinglePhoto, TheDeleteControlDeletesOnlyWhenReleasedOverIt)
{
    GenericSinglePhotoDelegate commands(view.get(), MainViewSwitch::View::FaceSingle, &tagger, shell);
    view->setDelegate(&commands);
    const BoxPtr box = boxAt(QRectF(300, 300, 60, 60));
    view->setPhoto(photo);
    view->mouseMovedTo(QPointF(330, 330));
    ASSERT_EQ(view->controlBox(), box) << "the hovered box shows its controls";
    const QPointF control = view->deleteButtonRectForBox(box).center();

    step([&] {
        view->mouseDownAt(control, 0);
        EXPECT_TRUE(view->deleteButtonDown());
        view->mouseDraggedTo(QPointF(600, 500));
        EXPECT_FALSE(view->deleteButtonDown()) << "shown released off the control";
        view->mouseUpAt(QPointF(600, 500));
    });
    EXPECT_TRUE(photo->boxes().containsObject(box));

    gesture(control, {QPointF(600, 500), control});
    EXPECT_FALSE(photo->boxes().containsObject(box));
    undo().undo();
    EXPECT_TRUE(photo->boxes().containsObject(box));
    view->setDelegate(nullptr);
}

TEST_F(SinglePhoto, ClicksSelectDeselectOrStartDrawing)
{
    const BoxPtr box = boxAt(QRectF(300, 300, 60, 60));
    view->setPhoto(photo);
    view->mouseMovedTo(QPointF(330, 330));
    view->mouseDownAt(QPointF(330, 330), 0);
    view->mouseUpAt(QPointF(330, 330));
    EXPECT_EQ(manager().selectedBoxes(), QList<BoxPtr> {box});
    // The empty area with a selection, and outside the photo, deselect.
    view->mouseDownAt(QPointF(100, 100), 0);
    view->mouseUpAt(QPointF(100, 100));
    EXPECT_TRUE(manager().selectedBoxes().isEmpty());
    EXPECT_EQ(view->gesture(), KXSinglePhotoView::Gesture::None);
    view->selectBox(box);
    view->mouseDownAt(QPointF(10, 10), 0);
    EXPECT_TRUE(manager().selectedBoxes().isEmpty());
    // Nothing selected: the empty area starts a box.
    view->mouseDownAt(QPointF(100, 100), 0);
    EXPECT_EQ(view->gesture(), KXSinglePhotoView::Gesture::Drawing);
    view->mouseUpAt(QPointF(100, 100));
    // A missing original takes no clicks.
    pictures.missing << photo->objectId();
    photo->setLastKnownImageFileName(QStringLiteral("photo.jpg"));
    view->setPhoto(nullptr);
    view->setPhoto(photo);
    view->mouseDownAt(QPointF(100, 100), 0);
    EXPECT_EQ(view->gesture(), KXSinglePhotoView::Gesture::None);
    EXPECT_FALSE(view->photoNotFoundMessageContainerView()->isHidden());
    EXPECT_TRUE(view->photoNotFoundTitle().contains(QStringLiteral("\u201Cphoto.jpg\u201D")));
}

// A click selects the named box it lands in, or whose name under the box it lands on, whether or not the pointer
// moved there first, and draws no box of its own.
TEST_F(SinglePhoto, AClickOnANamedBoxOrOnItsNameSelectsIt)
{
    const BoxPtr box = boxAt(QRectF(300, 300, 60, 60));
    addTag(QStringLiteral("Anna"), {box});
    view->setPhoto(photo);
    const QPointF name = view->tagNameStringRectForBox(box).center();
    const struct
    {
        const char *what;
        bool tagger;
        bool faceBoxes;
        QList<QPointF> moves;
        QPointF press;
    } cases[] = {
        {"the faces' view with the face boxes hidden, pressed where the pointer already was",
         true,
         false,
         {},
         {330, 330}},
        {"the name under the box, the pointer moved down to it", false, true, {{330, 330}, name}, name},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        view->deselectAllBoxes();
        view->removeAllItemsInHoverOverBoxStack();
        view->setTagger(c.tagger);
        defaults().setBool(c.faceBoxes, QStringLiteral("KXCurrentShowFaces"));
        for (const QPointF &point : c.moves)
            view->mouseMovedTo(point);
        view->mouseDownAt(c.press, 0);
        view->mouseUpAt(c.press);
        EXPECT_EQ(manager().selectedBoxes(), QList<BoxPtr> {box});
        EXPECT_EQ(photo->boxes().allObjects().size(), 1) << "a box was drawn";
    }
}

// The missing-photo message shows its title whole, file name included, in as many lines as it takes, and stays
// inside the view at every size the view takes.
TEST_F(SinglePhoto, TheMissingPhotoMessageShowsWholeAtEverySize)
{
    pictures.missing << photo->objectId();
    const struct
    {
        const char *name;
        QSizeF view;
    } cases[] = {
        {"photo.jpg", {700, 580}},
        {"Holiday at the seaside with the whole family, summer 2009.jpg", {700, 580}},
        {"IMG_20090812_143012_panorama_stitched_final_version_for_printing.jpg", {700, 580}},
        {"Holiday at the seaside with the whole family, summer 2009.jpg", {1400, 900}},
        {"Holiday at the seaside with the whole family, summer 2009.jpg", {420, 360}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " in " << c.view.width() << " x " << c.view.height());
        photo->setLastKnownImageFileName(QString::fromUtf8(c.name));
        view->setFrame(QRectF(QPointF(0, 0), c.view));
        view->setPhoto(nullptr);
        view->setPhoto(photo);
        platform::View *message = view->photoNotFoundMessageContainerView();
        ASSERT_FALSE(message->isHidden());
        EXPECT_TRUE(view->bounds().contains(message->frame()));
        const auto *title = qobject_cast<platform::TextField *>(message->subviews().value(0));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->stringValue(), view->photoNotFoundTitle());
        EXPECT_TRUE(title->stringValue().contains(QString::fromUtf8(c.name)));
        for (platform::View *part : message->subviews()) {
            EXPECT_TRUE(QRectF(QPointF(0, 0), message->frame().size()).contains(part->frame()));
            // A text takes every line it needs; nothing is cut off or ends in an ellipsis.
            if (const auto *field = qobject_cast<platform::TextField *>(part)) {
                const auto *cell = dynamic_cast<const WrappingTextFieldCell *>(field->cell());
                ASSERT_TRUE(cell);
                EXPECT_LE(cell->cellSizeForBounds(field->bounds()).height(), field->frame().height());
            }
        }
        // The window is resized while the message shows: it follows.
        view->setFrame(QRectF(QPointF(0, 0), c.view * 0.8));
        EXPECT_TRUE(view->bounds().contains(message->frame()));
    }
}

TEST_F(SinglePhoto, KeyTable)
{
    GenericSinglePhotoDelegate commands(view.get(), MainViewSwitch::View::FaceSingle, &tagger, shell);
    view->setDelegate(&commands);
    const TagPtr anna = addTag(QStringLiteral("Anna"), {});
    const TagPtr bert = addTag(QStringLiteral("Bert"), {});
    QVariantList slotIds(9, -1);
    slotIds[2] = anna->tagId();
    slotIds[7] = bert->tagId();
    defaults().setObject(slotIds, QStringLiteral("SD_TagIds"));
    const BoxPtr box = boxAt(QRectF(300, 300, 60, 60));
    view->setPhoto(photo);
    view->selectBox(box);

    view->keyDown(key(Digit3, QStringLiteral("3")));
    EXPECT_TRUE(view->shouldDrawTagAssignBox());
    EXPECT_EQ(view->tagThatWasJustTagged(), anna);
    view->keyDown(key(Keypad8, QStringLiteral("8")));
    clock.advance(1.5);
    EXPECT_FALSE(view->shouldDrawTagAssignBox());
    EXPECT_EQ(tagger.calls, QStringList({"tag Anna", "tag Bert"}));

    // Typing opens the popup above the box; a digit then types, and Delete takes it back.
    view->keyDown(key(A, QStringLiteral("a")));
    ASSERT_TRUE(view->displayingTextTagging());
    EXPECT_EQ(popup->frame(),
              KXSinglePhotoView::textTaggingFrame(popup->frame().size(), faceOf(box), QSizeF(700, 580)));
    view->keyDown(key(Digit3, QStringLiteral("3")));
    EXPECT_EQ(tagger.calls.size(), 2);
    EXPECT_EQ(popup->typingText(), QStringLiteral("A3"));
    view->keyDown(key(Delete, QString()));
    view->keyDown(key(Return, QStringLiteral("\r")));
    EXPECT_EQ(tagger.calls.last(), QStringLiteral("tag Anna"));
    EXPECT_FALSE(view->displayingTextTagging());

    // Escape: hide the popup, then deselect, then leave the view.
    view->keyDown(key(A, QStringLiteral("a")));
    view->keyDown(key(Escape, QString()));
    EXPECT_FALSE(view->displayingTextTagging());
    EXPECT_FALSE(manager().selectedBoxes().isEmpty());
    view->keyDown(key(Escape, QString()));
    EXPECT_TRUE(manager().selectedBoxes().isEmpty());
    view->keyDown(key(Escape, QString()));
    EXPECT_EQ(shell.calls.last(), QStringLiteral("leave single view"));

    // Space leaves at once, with a box selected too; Delete removes the selected box (undoable).
    shell.calls.clear();
    view->selectBox(box);
    view->keyDown(key(Space, QStringLiteral(" ")));
    EXPECT_EQ(shell.calls, QStringList {"leave single view"});
    step([&] { view->keyDown(key(Delete, QString())); });
    EXPECT_FALSE(photo->boxes().containsObject(box));
    EXPECT_TRUE(manager().selectedBoxes().isEmpty());
    undo().undo();
    EXPECT_TRUE(photo->boxes().containsObject(box));
    // Return without the popup, and typing without a selection, do nothing.
    const int before = int(tagger.calls.size());
    view->keyDown(key(Return, QStringLiteral("\r")));
    view->keyDown(key(A, QStringLiteral("a")));
    EXPECT_EQ(int(tagger.calls.size()), before);
    EXPECT_FALSE(view->displayingTextTagging());
    view->setDelegate(nullptr);
}

TEST_F(SinglePhoto, ContextMenusFollowTheSelectionAndCopyGivesTheOriginal)
{
    const BoxPtr named = boxAt(QRectF(100, 100, 60, 60));
    const BoxPtr unnamed = boxAt(QRectF(300, 300, 60, 60));
    addTag(QStringLiteral("Anna"), {named});
    view->setPhoto(photo);
    using Kind = KXSinglePhotoView::MenuKind;
    EXPECT_EQ(view->menuKindForPoint(QPointF(330, 330)), Kind::Box);
    EXPECT_EQ(manager().selectedBoxes(), QList<BoxPtr> {unnamed});
    EXPECT_EQ(view->menuKindForPoint(QPointF(10, 10)), Kind::Box) << "outside the photo the selection stays";
    EXPECT_EQ(view->menuKindForPoint(QPointF(130, 130)), Kind::Tag);
    EXPECT_EQ(view->menuKindForPoint(QPointF(500, 500)), Kind::Photo);
    EXPECT_TRUE(manager().selectedBoxes().isEmpty());

    view->copy();
    EXPECT_EQ(platform::Pasteboard::general().propertyListForType(platform::Pasteboard::filenamesType).toList(),
              QVariantList {photo->imagePath()});
    EXPECT_EQ(view->validateMenuItem(QStringLiteral("selectAll:")), false);
    EXPECT_EQ(view->validateMenuItem(QStringLiteral("copy:")), true);

    // Untagging the tag's only face takes the tag out of the library.
    GenericSinglePhotoDelegate delegate(view.get(), MainViewSwitch::View::FaceSingle, &tagger, shell);
    view->selectBox(named);
    EXPECT_TRUE(delegate.validate(QStringLiteral("menuItemUntagBox:")));
    EXPECT_FALSE(delegate.validate(QStringLiteral("menuItemDeletePhoto:")));
    step([&] { delegate.perform(QStringLiteral("menuItemUntagBox:")); });
    EXPECT_FALSE(named->isTagged());
    EXPECT_EQ(manager().tagForName(QStringLiteral("Anna")), nullptr);
    EXPECT_TRUE(shell.calls.contains(QStringLiteral("alert KXAlertSpecificTypeFacesUndo"))) << "no Undo offered";
    undo().undo();
    EXPECT_TRUE(named->isTagged()) << "the alert bar's Undo gives the face its name back";
}

// Tags the selected faces for real, then tells the view, as the tag grid's controller does.
struct NamingTagger : TaggingController
{
    KXSinglePhotoView *view = nullptr;
    void processSelectedBoxesForTag(const TagPtr &tag) override
    {
        ObjectManager::sharedManager().addBoxesToTag(ObjectManager::sharedManager().selectedBoxes(), tag);
        view->tagOperationCompleted();
    }
    void setLastTagSelected(const TagPtr &) override { }
    void processSelectedBoxes() override { }
    void processSelectedBoxesForNewTagNamed(const QString &) override { }
    void selectTagInTagGrid(const TagPtr &) override { }
};

// The tagging view above its strip of faces, as in the main window.
class TaggingView : public SinglePhoto
{
protected:
    void SetUp() override
    {
        SinglePhoto::SetUp();
        platform::AnimationPacing::setSleeperForTesting([this](double seconds) { clock.advance(seconds); });
        // Unflipped: the strip at the bottom, the view above it.
        window = std::make_unique<platform::View>(QRectF(0, 0, 700, 680));
        clip = new platform::View(QRectF(0, 0, 700, 100));
        strip = new KXFilmstrip(QRectF(0, 0, 700, 100));
        clip->addSubview(strip);
        view->setFrame(QRectF(0, 100, 700, 580));
        window->addSubview(view.release());
        single = qobject_cast<KXSinglePhotoView *>(window->subviews().first());
        window->addSubview(clip);
        single->setTagger(true);
        single->setFilmstrip(strip);
        strip->setSinglePhotoView(single);
        naming.view = single;
        single->setTagViewDelegate(&naming);
        shell.current = single;
    }
    void TearDown() override
    {
        window.reset();
        platform::AnimationPacing::setSleeperForTesting(nullptr);
        SinglePhoto::TearDown();
    }

    std::unique_ptr<platform::View> window;
    platform::View *clip = nullptr;
    KXFilmstrip *strip = nullptr;
    KXSinglePhotoView *single = nullptr;
    NamingTagger naming;
};

TEST_F(TaggingView, ADigitKeyNamesTheFaceAndMovesToTheNextFaceWithoutAName)
{
    const TagPtr anna = addTag(QStringLiteral("Anna"), {});
    QVariantList slotIds(9, -1);
    slotIds[0] = anna->tagId();
    defaults().setObject(slotIds, QStringLiteral("SD_TagIds"));
    const BoxPtr first = boxAt(QRectF(100, 100, 60, 60));
    PhotoPtr other = addPicture("other", QSize(640, 500));
    const BoxPtr elsewhere = addBox(other);
    const BoxPtr second = boxAt(QRectF(300, 300, 60, 60));
    strip->setFsObjects({first, elsewhere, second});
    strip->selectNextObjectWithAnimation(false);
    ASSERT_EQ(single->photo(), photo);
    ASSERT_EQ(manager().selectedBoxes(), QList<BoxPtr> {first});

    single->keyDown(key(Digit1, QStringLiteral("1")));
    EXPECT_EQ(first->tag(), anna);
    EXPECT_EQ(manager().selectedBoxes(), QList<BoxPtr> {second}) << "the same photo's next face first";
    EXPECT_EQ(strip->fsIndex(), 2);

    single->keyDown(key(Keypad1, QStringLiteral("1")));
    EXPECT_EQ(second->tag(), anna);
    EXPECT_EQ(single->photo(), other);
    EXPECT_EQ(manager().selectedBoxes(), QList<BoxPtr> {elsewhere});

    // Deselecting pauses the walk; a click on a face resumes it and the strip follows the click.
    single->keyDown(key(Escape, QString()));
    EXPECT_TRUE(single->pauseTagger());
    strip->setFsIndexWithAnimation(0, false);
    EXPECT_TRUE(manager().selectedBoxes().isEmpty());
    single->mouseMovedTo(QPointF(130, 130));
    single->mouseDownAt(QPointF(130, 130), 0);
    single->mouseUpAt(QPointF(130, 130));
    EXPECT_FALSE(single->pauseTagger());
    EXPECT_EQ(manager().selectedBoxes(), QList<BoxPtr> {first});
}

// A photo file with a red left half and a blue right half, so that dimming shows in one pixel.
static void writePicture(const PhotoPtr &photo)
{
    QImage picture(640, 500, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QPainter(&picture).fillRect(320, 0, 320, 500, QColor(40, 40, 200));
    QDir().mkpath(QFileInfo(photo->imagePath()).path());
    ASSERT_TRUE(picture.save(photo->imagePath(), "PNG"));
}

TEST_F(TaggingView, DrawsThePhotoDimmedAroundTheSelectedFace)
{
    writePicture(photo);
    const BoxPtr box = boxAt(QRectF(100, 100, 80, 80));
    const BoxPtr other = boxAt(QRectF(400, 300, 80, 80));
    // The faces' pictures, as the library makes them.
    const QImage picture(photo->imagePath());
    for (const BoxPtr &face : {box, other}) {
        QDir().mkpath(QFileInfo(face->imagePath()).path());
        picture.copy(faceOf(face).translated(-30, -60).toRect()).save(face->imagePath(), "JPG");
    }
    strip->setFsObjects({box, other});
    strip->setFsIndexWithAnimation(0, false);
    ASSERT_EQ(manager().selectedBoxes(), QList<BoxPtr> {box});
    const QImage image = render(*window);
    const QColor inside = image.pixelColor(140, 140), outside = image.pixelColor(200, 400);
    EXPECT_NEAR(inside.red(), 200, 12);
    EXPECT_NEAR(outside.red(), 80, 12) << "40 % of the photo's brightness";

    // Rendered for an animation, the lit box and its controls are left out but the dimming stays.
    EXPECT_GT(image.pixelColor(140, 100).green(), 150) << "the lit outline";
    const QImage captured = representationInRect(single, single->bounds());
    EXPECT_LT(captured.pixelColor(140, 100).green(), 100);
    EXPECT_NEAR(captured.pixelColor(200, 400).red(), 80, 12);

    // Screenshots of the gestures, when asked for.
    const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("CORVANE_SCREENSHOT_DIR"));
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    render(*window).save(folder + QStringLiteral("/singleview-tagging.png"));
    manager().clearSelectedBoxes();
    single->setPauseTagger(true);
    single->mouseDownAt(QPointF(250, 420), platform::AlternateKeyMask);
    single->mouseDraggedTo(QPointF(330, 500));
    render(*window).save(folder + QStringLiteral("/singleview-drawing.png"));
    single->mouseUpAt(QPointF(330, 500));
    single->mouseMovedTo(QPointF(440, 340));
    single->mouseDownAt(QPointF(440, 340), 0);
    single->mouseDraggedTo(QPointF(540, 200));
    render(*window).save(folder + QStringLiteral("/singleview-moving.png"));
    single->mouseUpAt(QPointF(540, 200));
    const QRectF corner = single->resizeButtonRectForBox(other);
    const QPointF grip(corner.right() - 1, corner.bottom() - 1);
    single->mouseDownAt(grip, 0);
    single->mouseDraggedTo(grip + QPointF(40, 40));
    render(*window).save(folder + QStringLiteral("/singleview-resizing.png"));
    single->mouseUpAt(grip + QPointF(40, 40));
}
