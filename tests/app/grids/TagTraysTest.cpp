// The tag trays, naming a tag in place with completion from the contacts, and the hand-off of tags from the
// tag grid to the visual-search tray.
#include "GridsTestSupport.h"

#include <EzView.h>
#include <Font.h>
#include <GenericTagDelegate.h>
#include <Group.h>
#include <KXResizeStripes.h>
#include <MainWindow.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <TagContactsHooks.h>
#include <TagView.h>
#include <TagViewDelegate.h>

#include <QApplication>
#include <QKeyEvent>

namespace tag_trays_test {

// Keys as the user presses them in a widget.
void keyClick(QWidget *widget, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}
void keyClicks(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        keyClick(widget, c.toUpper().unicode(), QString(c));
}
// How often an object's signal came.
struct SignalCount
{
    int count = 0;
    QMetaObject::Connection connection;
    template<class Sender, class Signal> SignalCount(Sender *sender, Signal signal)
    {
        connection = QObject::connect(sender, signal, [this] { ++count; });
    }
    ~SignalCount() { QObject::disconnect(connection); }
};

struct PhotoGridShell : RecordingGridsShell
{
    bool photosInFront = true;
    bool isPhotoGrid() const override { return photosInFront; }
};

// Contacts: "Andrea" and "Ida Berg" complete; Ida Berg is in the address book with a home address.
struct FakeContacts : TagContactsHooks
{
    QStringList contactNamesForString(const QString &text) const override
    {
        QStringList names;
        for (const QString &name : {QStringLiteral("Andrea"), QStringLiteral("Ida Berg")})
            if (!text.isEmpty() && name.startsWith(text, Qt::CaseInsensitive))
                names << name;
        return names;
    }
    QList<Person> addressBookPeopleNamed(const QString &fullName) const override
    {
        if (fullName != QLatin1String("Ida Berg"))
            return {};
        Person ida;
        ida.groups = {QStringLiteral("Family"), QStringLiteral("Sailing")};
        ida.mobiles = {QStringLiteral("+46 70 123")};
        ida.emails = {QStringLiteral("ida@example.org")};
        ida.hasHomeAddress = true;
        ida.street = QStringLiteral("Strandvägen 1");
        ida.city = QStringLiteral("Stockholm");
        ida.note = QStringLiteral("sister");
        return {ida};
    }
};

class TagTraysTest : public GridsTest
{
protected:
    PhotoGridShell photoShell;
    FakeContacts contacts;
    QList<TagPtr> tags;
    PhotoPtr photo; // Anna, Bert and Cleo each name one of its faces

    void SetUp() override
    {
        GridsTest::SetUp();
        ViewsShellHooks::install(&photoShell);
        TagContactsHooks::install(&contacts);
        photo = addPicture(QStringLiteral("p1"));
        for (const char *name : {"Anna", "Bert", "Cleo"})
            tags.append(addTag(QString::fromLatin1(name), {addBox(photo, 0.1)}));
    }
    void TearDown() override
    {
        TagContactsHooks::install(nullptr);
        defaults().removeObjectForKey(QStringLiteral("KXCurrentShowTagDetails"));
        GridsTest::TearDown();
    }
    bool drop(GenericTagDelegate &tray, const QList<TagPtr> &dropped)
    {
        auto board = std::make_shared<platform::Pasteboard>();
        board->declareTypes({platform::Pasteboard::tagType});
        QVariantList ids;
        for (const TagPtr &tag : dropped)
            ids << tag->tagId();
        board->setPropertyList(ids, platform::Pasteboard::tagType);
        platform::DraggingInfo info(board, platform::DragOperationCopy);
        return tray.draggingEntered(info) == platform::DragOperationCopy && tray.prepareForDragOperation(info)
            && tray.performDragOperation(info);
    }
};

TEST_F(TagTraysTest, DropsAddEachTagOnceAndOnlyWhilePhotosAreInFront)
{
    GenericTagDelegate tray(photoShell);
    SignalCount changed(&tray, &GenericTagDelegate::tagsChanged);
    EXPECT_TRUE(drop(tray, {tags[0], tags[2]}));
    EXPECT_FALSE(drop(tray, {tags[2], tags[0]})) << "nothing new: not performed";
    EXPECT_TRUE(drop(tray, {tags[1], tags[0]}));
    EXPECT_EQ(tray.tags(), QList<TagPtr>({tags[0], tags[2], tags[1]}));
    EXPECT_EQ(changed.count, 2);

    photoShell.photosInFront = false; // the face grid in front
    tray.clearTags();
    EXPECT_FALSE(drop(tray, {tags[0]}));
    EXPECT_TRUE(tray.tags().isEmpty());
}

TEST_F(TagTraysTest, TagsMovedToTheTrashLeaveEveryTray)
{
    GenericTagDelegate search(photoShell), share(photoShell);
    search.setTags({tags[0], tags[1], tags[2]});
    share.setTags({tags[1]});
    SignalCount searchChanged(&search, &GenericTagDelegate::tagsChanged);
    manager().moveTagsToTrash({tags[1]});
    EXPECT_EQ(search.tags(), QList<TagPtr>({tags[0], tags[2]}));
    EXPECT_TRUE(share.tags().isEmpty());
    EXPECT_EQ(searchChanged.count, 1) << "one change, so the search runs once";
    EXPECT_FALSE(drop(search, {tags[1]})) << "a tag deleted while it was dragged is not searched for";
    EXPECT_EQ(search.tags(), QList<TagPtr>({tags[0], tags[2]}));
    EXPECT_FALSE(tags[1]->trash() && manager().tags().contains(tags[1]));
}

// Untagging the only photo of a person deletes the person's tag: it leaves the trays too, once, so that the
// search does not go on looking for someone who is gone.
TEST_F(TagTraysTest, ATagAnUntagDeletesLeavesEveryTray)
{
    GenericTagDelegate search(photoShell), share(photoShell);
    search.setTags({tags[0], tags[1]});
    share.setTags({tags[1]});
    SignalCount searchChanged(&search, &GenericTagDelegate::tagsChanged);
    manager().addBoxToTag(addBox(addPicture(QStringLiteral("p2")), 0.1), tags[0]);
    manager().untagPhotos({photo});
    ASSERT_FALSE(manager().tags().contains(tags[1]));
    EXPECT_EQ(search.tags(), QList<TagPtr>({tags[0]})) << "Anna keeps her face on the second photo";
    EXPECT_TRUE(share.tags().isEmpty());
    EXPECT_EQ(searchChanged.count, 1);
}

TEST_F(TagTraysTest, ATagDraggedFarEnoughOutOfTheTrayLeavesIt)
{
    platform::View parent(QRectF(0, 0, 400, 300));
    auto *tray = new EzView(QRectF(50, 50, 200, 60));
    parent.addSubview(tray);
    GenericTagDelegate list(photoShell);
    list.setTags({tags[0], tags[1], tags[2]});
    tray->setTagDelegate(&list);
    ASSERT_EQ(tray->photoCount(), 3);
    const QPointF icon = tray->photoRectForIndex(1).center();
    // Let go 10 points outside: kept; 30 points outside: gone, and the library keeps the tag.
    for (double outside : {10.0, 30.0}) {
        tray->mouseDownAt(icon, 0, 1);
        tray->mouseDraggedTo(icon + QPointF(0, 40));
        EXPECT_TRUE(tray->isDraggingOut());
        tray->dragOutEndedAt(QPointF(150, 50 + 60 + outside));
        tray->mouseUpAt(icon, 0);
    }
    EXPECT_EQ(list.tags(), QList<TagPtr>({tags[0], tags[2]}));
    EXPECT_TRUE(manager().tags().contains(tags[1]));
    EXPECT_EQ(tray->photoCount(), 2);
}

TEST_F(TagTraysTest, AnEmptyTrayShowsItsTextInAPill)
{
    EzView tray(QRectF(0, 0, 300, 60));
    tray.setEmptyTagString(QStringLiteral("Drag tags here to search"));
    const QImage empty = render(tray);
    // Centre: the dark pill with white text over it.
    int white = 0;
    for (int x = 60; x < 240; ++x)
        if (empty.pixelColor(x, 30).lightness() > 200)
            ++white;
    EXPECT_GT(white, 3);
}

// The search tray at the narrowest right column, and a tray too small for the text, in the program's font and in the
// two families a desktop may give it: the text wraps at spaces into lines the tray has room for, whole while it
// fits, and a cut line ends in an ellipsis.
TEST_F(TagTraysTest, ANarrowTrayWrapsItsTextIntoTheRoomItHas)
{
    // The search tray leaves 8 points at each side of the right column, and 34 above and 8 below for its buttons.
    const QSizeF narrowest(KXResizeStripes::RightColumnViewMinimumWidth - 16, MainWindow::SearchTrayHeight - 42);
    const QString text = QStringLiteral("Drag tags here to search");
    const QString ellipsis(QChar(0x2026));
    struct Case
    {
        QSizeF tray;
        bool whole;
        qsizetype lines; // 0: any number
    };
    const Case cases[] = {
        {narrowest, true, 0},
        {QSizeF(600, 60), true, 1},
        {QSizeF(70, 30), false, 1},
    };
    for (const platform::Font &font : {EzView::emptyTextFont(), platform::Font(QStringLiteral("DejaVu Sans"), 14, true),
                                       platform::Font(QStringLiteral("Noto Sans"), 14, true)})
        for (const Case &c : cases) {
            SCOPED_TRACE(
                qPrintable(QStringLiteral("%1 in %2x%3").arg(font.family()).arg(c.tray.width()).arg(c.tray.height())));
            const QStringList lines = EzView::emptyTextLines(text, font, c.tray);
            ASSERT_FALSE(lines.isEmpty());
            if (c.lines) {
                EXPECT_EQ(lines.size(), c.lines);
            }
            const double lineHeight = font.sizeOfString(text).height();
            EXPECT_LE(lines.size() * lineHeight + 8, std::max(c.tray.height(), lineHeight + 8));
            for (const QString &line : lines)
                EXPECT_LE(font.sizeOfString(line).width(), c.tray.width() - 2 * EzView::EmptyTextMinimumPadding)
                    << qPrintable(line);
            if (c.whole)
                EXPECT_EQ(lines.join(u' '), text);
            else
                EXPECT_TRUE(lines.last().endsWith(ellipsis)) << qPrintable(lines.join(u'|'));
        }
}

// --- Naming in place

class NamingInPlace : public TagTraysTest
{
protected:
    std::unique_ptr<TagView> grid;

    void SetUp() override
    {
        TagTraysTest::SetUp();
        defaults().setBool(true, QStringLiteral("KXCurrentShowTagDetails"));
        grid = std::make_unique<TagView>(QRectF(0, 0, 300, 300));
        grid->setPhotosArray({tags[0], tags[1], tags[2]});
        grid->updateGridAndFrame();
    }
    void TearDown() override
    {
        grid.reset();
        TagTraysTest::TearDown();
    }
    QLineEdit *field() const { return grid->editInPlaceTextField(); }
    void startNaming(qsizetype index) { grid->mouseDownAt(grid->nameRectForIndex(index).center(), 0, 1); }
};

TEST_F(NamingInPlace, ACompletionIsOfferedAndTakenBackByTheEditingKeys)
{
    startNaming(1);
    ASSERT_EQ(grid->editInPlaceIndex(), 1);
    EXPECT_EQ(grid->selectionIndexes(), IndexSet({1}));
    EXPECT_EQ(field()->text(), QStringLiteral("Bert"));
    field()->selectAll();
    keyClicks(field(), QStringLiteral("An"));
    EXPECT_EQ(field()->text(), QStringLiteral("Andrea"));
    EXPECT_EQ(field()->selectionStart(), 2);
    EXPECT_EQ(field()->selectedText(), QStringLiteral("drea"));
    EXPECT_TRUE(grid->autoCompleting());

    // Backspace takes the suggestion and the last typed letter; no completion until the text is empty.
    keyClick(field(), Qt::Key_Backspace);
    EXPECT_EQ(field()->text(), QStringLiteral("A"));
    keyClicks(field(), QStringLiteral("n"));
    EXPECT_EQ(field()->text(), QStringLiteral("An"));
    keyClick(field(), Qt::Key_Backspace);
    keyClick(field(), Qt::Key_Backspace);
    keyClicks(field(), QStringLiteral("I"));
    EXPECT_EQ(field()->text(), QStringLiteral("Ida Berg")) << "offered again once the text was emptied";

    // Delete removes the suggestion and stops completions until the text is emptied.
    keyClick(field(), Qt::Key_Delete);
    EXPECT_EQ(field()->text(), QStringLiteral("I"));
    keyClicks(field(), QStringLiteral("d"));
    EXPECT_EQ(field()->text(), QStringLiteral("Id"));

    keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(grid->editInPlaceIndex(), -1);
    EXPECT_TRUE(field()->isHidden());
    EXPECT_EQ(tags[1]->name(), QStringLiteral("Id"));
}

TEST_F(NamingInPlace, ANewNameFillsTheContactData)
{
    tags[2]->setEmails({QStringLiteral("cleo@example.org")});
    tags[2]->setCity(QStringLiteral("Oslo"));
    tags[2]->setPerson(true);
    manager().addGroupToLibrary(Group::createWithName(QStringLiteral("Family")));
    struct Case
    {
        QString name;
        QStringList emails;
        QString city;
        QStringList groups;
    };
    const Case cases[] = {
        {"Ida Berg", {"ida@example.org"}, "Stockholm", {"Family", "Sailing"}}, // an address-book person
        {"Cleo", {"cleo@example.org"}, "Oslo", {}}, // another tag of that name
        {"Nobody Known", {}, "", {}}, // neither: reset
    };
    for (const Case &c : cases) {
        tags[0]->setAutoshare(false);
        startNaming(0);
        field()->setText(c.name);
        grid->editInPlaceFinished();
        EXPECT_EQ(tags[0]->name(), c.name);
        EXPECT_EQ(tags[0]->emails(), c.emails) << c.name.toStdString();
        EXPECT_EQ(tags[0]->city(), c.city);
        QStringList groups;
        for (const GroupPtr &group : tags[0]->groups())
            groups << group->name();
        EXPECT_EQ(groups, c.groups);
        EXPECT_TRUE(tags[0]->person());
        EXPECT_FALSE(tags[0]->addressBook());
    }
    // The address book's "Family" is the library's group, not a second one of that name.
    EXPECT_EQ(manager().groupForName(QStringLiteral("Family"), false)->name(), QStringLiteral("Family"));

    // An unchanged name leaves the contact data alone.
    tags[0]->setNote(QStringLiteral("kept"));
    startNaming(0);
    grid->editInPlaceFinished();
    EXPECT_EQ(tags[0]->note(), QStringLiteral("kept"));
}

TEST_F(NamingInPlace, ARenameThatClearsAPersonsDetailsIsOneUndoStep)
{
    tags[0]->setEmails({QStringLiteral("anna@example.org")});
    tags[0]->setStreet(QStringLiteral("Storgatan 1"));
    tags[0]->setNote(QStringLiteral("met in Lund"));
    tags[0]->setAutoshare(false);
    startNaming(0);
    field()->setText(QStringLiteral("Anna Typo"));
    step([&] { grid->editInPlaceFinished(); });
    ASSERT_TRUE(tags[0]->emails().isEmpty()) << "a name nobody has clears the details";

    undo().undo();
    EXPECT_EQ(tags[0]->name(), QStringLiteral("Anna"));
    EXPECT_EQ(tags[0]->emails(), QStringList({"anna@example.org"}));
    EXPECT_EQ(tags[0]->street(), QStringLiteral("Storgatan 1"));
    EXPECT_EQ(tags[0]->note(), QStringLiteral("met in Lund"));
    EXPECT_FALSE(tags[0]->autoshare());

    undo().redo();
    EXPECT_EQ(tags[0]->name(), QStringLiteral("Anna Typo"));
    EXPECT_TRUE(tags[0]->emails().isEmpty());

    // Return on an unchanged name is no step to undo.
    undo().removeAllActions();
    startNaming(0);
    grid->editInPlaceFinished();
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(NamingInPlace, TheTagBeingNamedIsRenamedEvenWhenTheListChanges)
{
    startNaming(2);
    field()->setText(QStringLiteral("Clea"));
    // A search narrows the grid while the user types.
    grid->setPhotosArray({tags[2]});
    grid->editInPlaceFinished();
    EXPECT_EQ(tags[2]->name(), QStringLiteral("Clea"));
    EXPECT_EQ(tags[0]->name(), QStringLiteral("Anna"));

    // A tag trashed meanwhile is not renamed.
    grid->setPhotosArray({tags[0], tags[1], tags[2]});
    startNaming(1);
    field()->setText(QStringLiteral("Gone"));
    manager().moveTagsToTrash({tags[1]});
    grid->editInPlaceFinished();
    EXPECT_EQ(tags[1]->name(), QStringLiteral("Bert"));
}

TEST_F(NamingInPlace, SwitchingNamesOffEndsTheNaming)
{
    startNaming(0);
    field()->setText(QStringLiteral("Annie"));
    grid->hideEditInPlace();
    EXPECT_EQ(grid->editInPlaceIndex(), 0) << "names still shown: the field stays";
    defaults().setBool(false, QStringLiteral("KXCurrentShowTagDetails"));
    EXPECT_EQ(grid->editInPlaceIndex(), -1);
    EXPECT_EQ(tags[0]->name(), QStringLiteral("Annie"));
}

TEST_F(NamingInPlace, HandOffAddsTheSelectedTagsToTheSearchTray)
{
    EzView tray(QRectF(0, 0, 100, 48));
    GenericTagDelegate list(photoShell);
    tray.setTagDelegate(&list);
    grid->setVisualSearchTray([&] { return &tray; });
    list.setTags({tags[2]});
    grid->setSelectionIndexes({0, 2});
    grid->addToVisualSearch();
    EXPECT_EQ(list.tags(), QList<TagPtr>({tags[2], tags[0]}));
    EXPECT_TRUE(shell.calls.contains(QStringLiteral("sound tag_land")));
    shell.calls.clear();
    grid->addToVisualSearch(); // all there already: no flight, nothing added
    EXPECT_EQ(list.tags().size(), 2);
    EXPECT_FALSE(shell.calls.contains(QStringLiteral("sound tag_land")));
}

} // namespace tag_trays_test
