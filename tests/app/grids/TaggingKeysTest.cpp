// Naming faces from the keyboard: the speed-dial record, the digit keys, the type-to-tag popup and where it
// opens.
#include "GridsTestSupport.h"

#include "GraphicsTestSupport.h"

#include <BoxView.h>
#include <FacePictureCache.h>
#include <KXTextTaggingView.h>
#include <ObjectManager.h>
#include <PanelRunner.h>
#include <Pasteboard.h>
#include <SpeedDialSlots.h>
#include <SpeedDialView.h>

using namespace platform::keycode;

TEST(SpeedDialSlots, StoredRecordIsNormalised)
{
    const QVariantList nine = {5, -1, 7.0, -1, -1, -1, -1, -1, 12};
    EXPECT_EQ(SpeedDialSlots::normalized(nine), QList<qint64>({5, -1, 7, -1, -1, -1, -1, -1, 12}));
    const QVariantList shortAndWrong = {3, QStringLiteral("4"), 2.5, QVariant(), 8};
    EXPECT_EQ(SpeedDialSlots::normalized(shortAndWrong), QList<qint64>({3, -1, -1, -1, 8, -1, -1, -1, -1}));
    EXPECT_EQ(SpeedDialSlots::normalized(QStringLiteral("not a list")), QList<qint64>(9, -1));
    // Slots count from 0 here, so a key's slot is its digit less one, on the main keys and the
    // keypad alike. 0 has no slot and gives -1.
    EXPECT_EQ(SpeedDialSlots::slotForKeyCode(Digit3), 2);
    EXPECT_EQ(SpeedDialSlots::slotForKeyCode(Keypad9), 8);
    EXPECT_EQ(SpeedDialSlots::slotForKeyCode(Digit0), -1);
}

// Two numberings meet here: hoveredSlot counts the squares from 1, row by row from the top left,
// while slotRect counts from 0. The middle square is therefore 5 for the one and 4 for the other.
// Three squares and two gaps take 3 * 92 + 2 * 11 = 298 of the 300 points, which leaves a strip of
// 2 points at the far edges that must still count as the last row or column.
TEST(SpeedDialView, HoveredSlotsIncludingTheFarEdges)
{
    const QSizeF size(300, 300);
    EXPECT_EQ(SpeedDialView::hoveredSlot(QPointF(250, 10), size), 3); // top right
    EXPECT_EQ(SpeedDialView::hoveredSlot(QPointF(150, 150), size), 5);
    EXPECT_EQ(SpeedDialView::hoveredSlot(QPointF(300, 300), size), 9); // on the edge: still the last square
    EXPECT_EQ(SpeedDialView::hoveredSlot(QPointF(0, 299.9), size), 7);
    // Squares of (300 - 22) / 3 = 92 whole points, 11 apart: the middle one starts at 92 + 11.
    EXPECT_EQ(SpeedDialView::slotRect(4, size), QRectF(103, 103, 92, 92));
}

// Plays a whole drag against a dial by hand, with ids as loose variants so that a test can also
// offer values that are no tag ids.
class SpeedDialDrop : public GridsTest
{
protected:
    std::unique_ptr<platform::DraggingInfo> dragOf(const QVariantList &ids)
    {
        auto board = std::make_shared<platform::Pasteboard>();
        board->declareTypes({platform::Pasteboard::tagType});
        board->setPropertyList(ids, platform::Pasteboard::tagType);
        return std::make_unique<platform::DraggingInfo>(board, platform::DragOperationCopy);
    }
    // Drags over the point of a 300 x 300 dial and drops.
    bool drop(SpeedDialView &dial, const QVariantList &ids, QPointF point)
    {
        auto info = dragOf(ids);
        // The drag carries its location outside the dial's own coordinates, so the point is
        // converted first; the dial has to convert it back to find the square.
        info->setDraggingLocation(dial.convertPointToView(point, nullptr));
        dial.draggingEntered(*info);
        dial.draggingUpdated(*info);
        // The answers of the entering and updating calls are not looked at; only these two decide.
        // A refusal in prepareForDragOperation skips performDragOperation, so false means that one
        // of the two said no, not which.
        return dial.prepareForDragOperation(*info) && dial.performDragOperation(*info);
    }
};

TEST_F(SpeedDialDrop, OneKnownTagFillsTheHoveredSlot)
{
    TagPtr anna = addTag(QStringLiteral("Anna"), {});
    TagPtr bert = addTag(QStringLiteral("Bert"), {});
    SpeedDialView dial(QRectF(0, 0, 300, 300));
    ASSERT_TRUE(drop(dial, {anna->tagId()}, QPointF(250, 10)));
    // The point (250, 10) lies in square 3, which is index 2 of the record; the other eight
    // entries must stay empty.
    QList<qint64> expected(9, -1);
    expected[2] = qint64(anna->tagId());
    EXPECT_EQ(SpeedDialSlots::tagIds(), expected);
    // Stored as whole numbers.
    EXPECT_EQ(defaults().arrayForKey(QStringLiteral("SD_TagIds")).at(2).typeId(), QMetaType::LongLong);

    // The third column covers x from 206 to 298, so 299 is past the square and must still count as
    // it. The slot is already taken by Anna: a drop replaces the tag instead of being refused.
    ASSERT_TRUE(drop(dial, {bert->tagId()}, QPointF(299, 10))); // the same square, from its far edge
    expected[2] = qint64(bert->tagId());
    EXPECT_EQ(SpeedDialSlots::tagIds(), expected);

    // The three refused drops aim at square 1, which is empty, so a wrongly accepted one would
    // show up as a changed first entry in the final comparison.
    EXPECT_FALSE(drop(dial, {anna->tagId(), bert->tagId()}, QPointF(10, 10))); // two tags
    EXPECT_FALSE(drop(dial, {4242.0}, QPointF(10, 10))); // not in the library
    EXPECT_FALSE(drop(dial, {QStringLiteral("1")}, QPointF(10, 10))); // not a number
    EXPECT_EQ(SpeedDialSlots::tagIds(), expected);
}

// The face grid with three untagged faces selected from, a popup and the recording tagger.
class KeyRouting : public GridsTest
{
protected:
    void SetUp() override
    {
        GridsTest::SetUp();
        // Anna has three faces and Andrew seven. The popup lists by number of faces, so the tests
        // can count on Andrew being the first row for "an" and Anna the second.
        anna = addTag(QStringLiteral("Anna"),
                      {addBox(addPicture("a1")), addBox(addPicture("a2")), addBox(addPicture("a3"))});
        andrew = addTag(QStringLiteral("Andrew"), {});
        for (int i = 0; i < 7; ++i)
            manager().addBoxToTag(addBox(addPicture(QStringLiteral("w%1").arg(i))), andrew);
        PhotoPtr photo = addPicture("faces");
        for (int i = 0; i < 3; ++i)
            faces.append(addBox(photo, 0.1 + 0.3 * i));
        grid = std::make_unique<BoxView>(QRectF(0, 0, 600, 400));
        popup = new KXTextTaggingView();
        grid->setTextTaggingView(popup);
        grid->setTagViewDelegate(&tagger);
        // The grid takes a list of its general item type, so the faces are added one at a time to
        // convert each pointer.
        MUPhotoView::Items items;
        for (const auto &box : faces)
            items.append(box);
        grid->setPhotosArray(items);
        shell.current = grid.get();
    }
    void TearDown() override
    {
        // The grid refers to the tagger and to faces of the library, which come from the base
        // fixture, so it has to go before the base is taken down.
        grid.reset();
        GridsTest::TearDown();
    }
    // Selects through a mouse press on the first face, the way a user does, so the grid also knows
    // which face was clicked.
    void selectFirstFace() { grid->mouseDownAt(grid->photoRectForIndex(0).center(), 0, 1); }

    TagPtr anna, andrew;
    QList<BoxPtr> faces;
    std::unique_ptr<BoxView> grid;
    KXTextTaggingView *popup = nullptr;
};

TEST_F(KeyRouting, DigitKeysTagThroughTheirSlot)
{
    // Index 2 belongs to key 3 and index 3 to key 4; the entries left at -1, such as that of key
    // 1, are empty slots.
    QVariantList slotIds(9, -1);
    slotIds[2] = anna->tagId();
    slotIds[3] = 999.0; // a tag that left the library
    defaults().setObject(slotIds, QStringLiteral("SD_TagIds"));
    selectFirstFace();

    grid->keyDown(key(Keypad3, QStringLiteral("3")));
    EXPECT_EQ(tagger.calls, QStringList {"tag Anna"});
    // The mark for the assigned tag is timed: it is due right after the key and over once 1.5
    // seconds have passed on the test clock.
    EXPECT_TRUE(grid->shouldDrawTagAssignBox());
    clock.advance(1.5);
    EXPECT_FALSE(grid->shouldDrawTagAssignBox());

    // An empty slot types the digit, which the popup offers as a new name.
    platform::RecordingPanelRunner panels;
    grid->keyDown(key(Digit1, QStringLiteral("1")));
    EXPECT_EQ(tagger.calls, QStringList {"tag Anna"});
    EXPECT_TRUE(grid->displayingTextTagging());
    // Closes the popup that the 1 opened. Otherwise the check at the end could not tell whether
    // the 4 had opened one.
    grid->keyDown(key(Escape, QString()));
    EXPECT_EQ(panels.modalRuns, 0);
    // A slot whose tag is gone says so, and names nothing.
    grid->keyDown(key(Digit4, QStringLiteral("4")));
    EXPECT_EQ(panels.modalRuns, 1);
    EXPECT_EQ(tagger.calls, QStringList {"tag Anna"});
    EXPECT_FALSE(grid->displayingTextTagging());
}

TEST_F(KeyRouting, TypingOpensThePopupAndReturnTagsTheChosenRow)
{
    grid->keyDown(key(A, QStringLiteral("a")));
    EXPECT_FALSE(grid->displayingTextTagging()) << "no face selected: the key passes on";

    selectFirstFace();
    grid->keyDown(key(A, QStringLiteral("a")));
    ASSERT_TRUE(grid->displayingTextTagging());
    // The popup is open by now, so this letter is added to the typed text instead of starting a
    // new one.
    grid->keyDown(key(N, QStringLiteral("n")));
    // The text was typed as "an" but reads "An", in the letter case of the tags it matches. A text
    // that matches no tag stays as typed, as "n" does in the next test.
    EXPECT_EQ(popup->typingText(), QStringLiteral("An"));
    // Most faces first.
    EXPECT_EQ(popup->alternateTagsContent()->tagNames().at(0).plain(), QStringLiteral("Andrew"));
    // A row is kept in two parts, the letters already typed and the remainder, so "Anna" is "An"
    // and "na".
    EXPECT_EQ(popup->alternateTagsContent()->tagNames().at(1).typed, QStringLiteral("An"));
    EXPECT_EQ(popup->alternateTagsContent()->tagNames().at(1).rest, QStringLiteral("na"));

    // The first row is chosen when the popup opens, so one step down moves from Andrew to Anna.
    grid->keyDown(key(DownArrow, QString()));
    grid->keyDown(key(Return, QStringLiteral("\r")));
    EXPECT_EQ(tagger.calls, QStringList {"tag Anna"});
    EXPECT_FALSE(grid->displayingTextTagging());
    EXPECT_TRUE(popup->isHidden());
}

TEST_F(KeyRouting, PopupKeysBackspaceEscapeAndTheNewTagEntry)
{
    selectFirstFace();
    // "n" names nobody: first a new tag of that name; "New Tag..." makes one of the typed name as well.
    grid->keyDown(key(N, QStringLiteral("n")));
    // Both tags have an "n" inside their names and still do not match: a name has to begin with
    // the text.
    ASSERT_TRUE(grid->displayingTextTagging());
    EXPECT_EQ(popup->selectedTagName(), QStringLiteral("New Tag \"n\""));
    grid->keyDown(key(Return, QStringLiteral("\r")));
    EXPECT_EQ(tagger.calls, QStringList({"new tag n"}));
    // The tagger only records the call, so the face is still selected and untagged and the next
    // letter opens the popup again.
    grid->keyDown(key(N, QStringLiteral("n")));
    // The key code is that of A while the text is a control character: what counts for the name is
    // the event's text, not the key.
    grid->keyDown(key(A, QStringLiteral("\x07"))); // a control character is no letter of a name
    EXPECT_EQ(popup->typingText(), QStringLiteral("n"));
    grid->keyDown(key(DownArrow, QString()));
    EXPECT_EQ(popup->selectedTagName(), QStringLiteral("New Tag..."));
    grid->keyDown(key(Return, QStringLiteral("\r")));
    EXPECT_EQ(tagger.calls, QStringList({"new tag n", "new tag n"}));

    grid->keyDown(key(A, QStringLiteral("a")));
    grid->keyDown(key(N, QStringLiteral("n")));
    // This key takes away the last typed letter, as Backspace does, so "An" becomes "A".
    grid->keyDown(key(Delete, QString()));
    EXPECT_EQ(popup->typingText(), QStringLiteral("A"));
    grid->keyDown(key(Delete, QString()));
    EXPECT_FALSE(grid->displayingTextTagging()) << "deleting the last letter closes the popup";

    grid->keyDown(key(A, QStringLiteral("a")));
    grid->keyDown(key(Escape, QString()));
    EXPECT_FALSE(grid->displayingTextTagging());
    // Still the two calls from before: neither deleting down to nothing nor Escape may tag a face.
    EXPECT_EQ(tagger.calls.size(), 2);
}

TEST_F(KeyRouting, KeysAreDroppedWhileOnlyFacesOfMissingPhotosAreSelected)
{
    pictures.missing << faces.first()->photo()->objectId();
    // Called for its effect, with the answer ignored: the photo looks for its picture after it was
    // listed as missing and before the grid handles any key.
    faces.first()->photo()->imageExists();
    QVariantList slotIds(9, -1);
    // Key 1 gets a valid tag, so that the missing photo is the only reason left for it not to tag.
    // The letter after it checks the typing route as well.
    slotIds[0] = anna->tagId();
    defaults().setObject(slotIds, QStringLiteral("SD_TagIds"));
    selectFirstFace();
    grid->keyDown(key(Digit1, QStringLiteral("1")));
    grid->keyDown(key(A, QStringLiteral("a")));
    EXPECT_TRUE(tagger.calls.isEmpty());
    EXPECT_FALSE(grid->displayingTextTagging());
}

// The popup goes under the middle of the face and is then pushed inside the bounds. For the first
// case x is 440 - 160 = 280 and y is 600 + 80 = 680; for the second x would be 780, and 1000 - 320
// = 680 is the most that fits. Centred in the visible part means x = (1000 - 320) / 2 = 340 and y
// = 500 + (800 - 196) / 2 = 802. From the mouse only the height is taken: 900 - 196 - 15 = 689,
// with x centred.
TEST(TextTaggingPlacement, UnderTheFaceInsideTheGrid)
{
    const QSizeF popup(320, 196);
    const QRectF bounds(0, 0, 1000, 3000), visible(0, 500, 1000, 800);
    struct Case
    {
        const char *what;
        QRectF box;
        QPointF mouse;
        QRectF placed;
    };
    const Case cases[] = {
        {"centred under the face", QRectF(400, 600, 80, 80), {}, QRectF(280, 680, 320, 196)},
        {"at the right edge, moved left", QRectF(900, 600, 80, 80), {}, QRectF(680, 680, 320, 196)},
        {"near the left edge, at 0", QRectF(10, 600, 40, 40), {}, QRectF(0, 640, 320, 196)},
        {"outside the visible part: centred in it", QRectF(400, 100, 80, 80), {}, QRectF(340, 802, 320, 196)},
        {"no face clicked: above the mouse", QRectF(), QPointF(50, 900), QRectF(340, 689, 320, 196)},
        {"faces selected without a click: centred in the visible part", QRectF(), QPointF(), QRectF(340, 802, 320, 196)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KXPhotoView::textTaggingFrame(popup, c.box, bounds, visible, c.mouse), c.placed) << c.what;
}

class Popup : public GridsTest
{
protected:
    // All the names begin with "Carla", so typing "c" lists every one of them.
    void addTags(int count)
    {
        for (int i = 0; i < count; ++i)
            addTag(QStringLiteral("Carla %1").arg(i), {});
    }
};

// The height is 76 points plus 40 for each row, up to three rows. "x" has two rows, the new tag
// and "New Tag...", which gives 156; "xena" names an existing tag and has one, which gives 116;
// nine rows stop at 196. The label counts the rows below the visible three, so 9 - 3 = 6.
TEST_F(Popup, ListsHeightsAndTheCountBelow)
{
    KXTextTaggingView popup;
    EXPECT_FALSE(popup.setTypingText(QString()));
    ASSERT_TRUE(popup.setTypingText(QStringLiteral("x")));
    EXPECT_EQ(popup.frame().height(), 156);
    addTag(QStringLiteral("Xena"), {});
    ASSERT_TRUE(popup.setTypingText(QStringLiteral("xena")));
    EXPECT_EQ(popup.frame().height(), 116);
    addTags(7);
    // Seven tags, then a new tag named "c" and "New Tag...".
    ASSERT_TRUE(popup.setTypingText(QStringLiteral("c")));
    EXPECT_EQ(popup.frame().height(), 196);
    EXPECT_EQ(popup.moreSuggestionsLabel(), QStringLiteral("6 MORE SUGGESTIONS"));
    // The third step finds the highlight already in the lowest of the three places, so the list
    // scrolls instead: slot stays at 2 while selection goes on to 3, and 5 rows are left below.
    for (int i = 0; i < 3; ++i) {
        popup.goDown();
        // Gives each step the time to finish its movement, which takes four ticks of 0.025
        // seconds.
        clock.advance(0.1);
    }
    EXPECT_EQ(popup.alternateTagsContent()->slot(), 2);
    EXPECT_EQ(popup.alternateTagsContent()->selection(), 3);
    EXPECT_EQ(popup.moreSuggestionsLabel(), QStringLiteral("5 MORE SUGGESTIONS"));
    // Going back up moves the highlight within the visible rows first, so slot falls to 1.
    popup.goUp();
    EXPECT_EQ(popup.alternateTagsContent()->slot(), 1);
}

// Every typed letter is taken: a text that names no tag offers a new tag of that name above "New Tag...",
// one that names a tag (letter case aside) offers that tag and no second one.
TEST_F(Popup, ATextThatNamesNoTagOffersANewTagOfThatName)
{
    addTag(QStringLiteral("Eileen"), {});
    addTag(QStringLiteral("Nora"), {});
    // Long enough to exceed any panel width, yet within the length that may be typed: it must be
    // accepted like a short name.
    const QString longName(200, u'e');
    const struct
    {
        QString typed;
        QStringList listed;
    } cases[] = {
        {QStringLiteral("Ei"), {"Eileen", "New Tag \"Ei\"", "New Tag..."}},
        {QStringLiteral("eileen"), {"Eileen"}},
        {QStringLiteral("Eileen Berg"), {"New Tag \"Eileen Berg\"", "New Tag..."}},
        {QStringLiteral("N"), {"Nora", "New Tag \"N\"", "New Tag..."}},
        {QStringLiteral("new tag"), {"New Tag \"new tag\"", "New Tag..."}},
        {longName, {"New Tag \"" + longName + "\"", "New Tag..."}},
    };
    for (const auto &c : cases) {
        // Each case gets a new popup, so that no text or selection is carried over from the case
        // before.
        KXTextTaggingView popup;
        ASSERT_TRUE(popup.setTypingText(c.typed)) << qPrintable(c.typed);
        QStringList listed;
        for (const auto &name : popup.alternateTagsContent()->tagNames())
            listed << name.plain();
        EXPECT_EQ(listed, c.listed) << qPrintable(c.typed);
        // Compared without letter case, since the popup may take over the case of the tag that
        // matches.
        EXPECT_EQ(popup.typingText().toLower(), c.typed.toLower());
    }
}

// The panel grows with its longest row; a row longer than the widest panel gives up the middle of the name,
// never its beginning or the closing quote of a new tag's name.
TEST_F(Popup, TheLongestRowSetsTheWidthAndAnOverlongNameKeepsItsEnds)
{
    using Content = KXTextTaggingScrollViewContent;
    // The name ends in "end" so that the check of the last three characters can tell a kept ending
    // from a run of x.
    addTag(QStringLiteral("Al") + QString(150, u'x') + QStringLiteral("end"), {});
    const struct
    {
        QString typed;
        // Equal limits ask for exactly that width. The second case uses one more than the least
        // and one less than the most, so its panel must really have grown without reaching the
        // widest.
        double minWidth, maxWidth;
        bool shortened;
    } cases[] = {
        {QStringLiteral("Ann"), KXTextTaggingView::Width, KXTextTaggingView::Width, false},
        {QStringLiteral("Maximiliana Alexa"), KXTextTaggingView::Width + 1, KXTextTaggingView::MaxWidth - 1,
         false},
        {QString(200, u'e'), KXTextTaggingView::MaxWidth, KXTextTaggingView::MaxWidth, true},
        {QStringLiteral("Al"), KXTextTaggingView::MaxWidth, KXTextTaggingView::MaxWidth, true},
    };
    for (const auto &c : cases) {
        KXTextTaggingView popup;
        ASSERT_TRUE(popup.setTypingText(c.typed)) << qPrintable(c.typed);
        const double width = popup.frame().width();
        EXPECT_GE(width, c.minWidth) << qPrintable(c.typed);
        EXPECT_LE(width, c.maxWidth) << qPrintable(c.typed);
        EXPECT_EQ(popup.alternateTagsContent()->frame().width(), width);
        // What a row has for its text once the margins on both sides are taken off; fittedName has
        // to stay within it.
        const double room = width - Content::TextLeft - Content::TextRightMargin;
        const Content::Name row = popup.alternateTagsContent()->tagNames().at(0);
        const Content::Name shown = Content::fittedName(row, room);
        EXPECT_LE(Content::textWidth(shown), room) << qPrintable(c.typed);
        EXPECT_EQ(shown.plain() != row.plain(), c.shortened) << qPrintable(shown.plain());
        EXPECT_EQ(shown.plain().left(4), row.plain().left(4)) << qPrintable(shown.plain());
        // For the new tag these last three characters include the closing quote, for the stored
        // one they are "end".
        EXPECT_EQ(shown.plain().right(3), row.plain().right(3)) << qPrintable(shown.plain());
        EXPECT_EQ(shown.typed, row.typed) << "the typed letters stay whole while the rest can give way";
    }
}

// The most faces first, as the library answers; tags with as many faces as each other by their names as the
// language sorts them (accents with their letters, numbers as numbers), not in the order they came in.
TEST_F(Popup, TagsWithAsManyFacesComeInTheOrderOfTheirNames)
{
    const BoxPtr box = addBox(addPicture("faces"), 0.1);
    // Zoe does not begin with "e" and must be absent from the list, while "Émile" must be found by
    // the plain letter.
    for (const char *name : {"Eva 10", "Zoe", "Émile", "Eva 9", "eli"})
        addTag(QString::fromUtf8(name), {});
    // Ezra comes last by name and is added last, so only its one face can put it at the top.
    addTag(QStringLiteral("Ezra"), {box});
    KXTextTaggingView popup;
    ASSERT_TRUE(popup.setTypingText(QStringLiteral("e")));
    QStringList listed;
    for (const auto &name : popup.alternateTagsContent()->tagNames())
        listed << name.plain();
    EXPECT_EQ(listed, (QStringList {"Ezra", "eli", QString::fromUtf8("Émile"), "Eva 9", "Eva 10", "New Tag \"e\"",
                                    "New Tag..."}));
}

TEST_F(Popup, RefusalBeepsOnlyWithSoundsOn)
{
    KXTextTaggingView popup;
    // One character over the limit is the shortest text that must be refused for its length.
    const QString tooLong(KXTextTaggingView::MaxTypedLength + 1, u'x');
    ASSERT_TRUE(popup.setTypingText(QStringLiteral("x")));
    EXPECT_FALSE(popup.setTypingText(tooLong));
    EXPECT_EQ(popup.typingTextCell(), QStringLiteral("x")) << "a refused text changes nothing";
    defaults().setBool(false, QStringLiteral("KXPrefSoundCheckBox"));
    EXPECT_FALSE(popup.setTypingText(tooLong));
    // The text was refused twice, but only the first time with sounds on, so there is exactly one
    // beep.
    EXPECT_EQ(shell.calls, QStringList {"beep"});
}

TEST_F(Popup, HighlightComesToRestAfterFourTicks)
{
    addTags(3);
    KXTextTaggingView popup;
    ASSERT_TRUE(popup.setTypingText(QStringLiteral("c")));
    popup.goDown();
    KXTextTaggingScrollViewContent *list = popup.alternateTagsContent();
    // The new row is chosen at once and only the drawing lags behind: the offset starts one row
    // height, 40 points, back and runs to 0.
    EXPECT_EQ(list->timerOffset(), -40.0);
    // Three ticks of 0.025 seconds are still on the way and the fourth arrives, so the movement
    // takes 0.1 seconds.
    clock.advance(0.025 * 3);
    EXPECT_NE(list->timerOffset(), 0.0);
    clock.advance(0.025);
    EXPECT_EQ(list->timerOffset(), 0.0);
    // The timer must stop at the end, or an idle popup would go on ticking.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// The rows' faces are read off the main thread: the small stored picture stands in until the face is in.
TEST_F(Popup, RowsShowTheSmallStoredFaceUntilTheFaceIsRead)
{
    BoxPtr box = addBox(addPicture("faces"), 0.1);
    addTag(QStringLiteral("Carla"), {box});
    // Red is the small stored picture and green the face itself, so the colour tells which of the
    // two was drawn.
    giveFacePictures(box, Qt::red, Qt::green);
    KXTextTaggingView popup;
    ASSERT_TRUE(popup.setTypingText(QStringLiteral("c")));
    KXTextTaggingScrollViewContent *list = popup.alternateTagsContent();
    // The selected first row's icon, 40 points square at (28, 10).
    EXPECT_STREQ(graphicstest::colourName(render(*list), 48, 30), "red");
    // Waits for the background read, so the second drawing does not depend on how fast the disk
    // is.
    manager().facePictures().waitForReads();
    // The list has to ask for a redraw itself when the face arrives, as no key or mouse event
    // follows to cause one.
    EXPECT_TRUE(list->needsDisplay());
    EXPECT_STREQ(graphicstest::colourName(render(*list), 48, 30), "green");
}

TEST_F(Popup, RowIconsStandUpright)
{
    BoxPtr box = addBox(addPicture("faces"), 0.1);
    addTag(QStringLiteral("Carla"), {box});
    // QImage::save does not create folders, so the one for the face has to exist first.
    QDir().mkpath(QFileInfo(box->imagePath()).path());
    QImage face(80, 80, QImage::Format_RGB32);
    face.fill(Qt::red);
    // The painter is a temporary that ends with this statement, so the blue lower half is finished
    // before the image is saved.
    QPainter(&face).fillRect(0, 40, 80, 40, Qt::blue);
    ASSERT_TRUE(face.save(box->imagePath(), "PNG"));
    KXTextTaggingView popup;
    ASSERT_TRUE(popup.setTypingText(QStringLiteral("c")));
    manager().facePictures().waitForReads();
    const QImage rows = render(*popup.alternateTagsContent());
    // The icon covers y from 10 to 50 with its middle at 30, so 18 lies in the upper half and 42
    // in the lower. An icon drawn upside down would swap the two colours.
    EXPECT_STREQ(graphicstest::colourName(rows, 48, 18), "red");
    EXPECT_STREQ(graphicstest::colourName(rows, 48, 42), "blue");
}
