/*
 * Drives the tag editor the way a user would, by typed names, clicks, keys and drags, and checks
 * what reaches the tags, the undo stack and the contacts. A fixture builds three tags, a grid and
 * an editor, and puts recorders in place of the contacts, the panels and the animation sleeper, so
 * that a test reads logs instead of a screen. The usual path is show the editor, change a field or
 * an icon, then close it with a button's tag, which decides between restoring and committing.
 * Plainer tests without the fixture cover index arithmetic, drag targets and drawing in the views
 * the editor is built from.
 */
#include "GridsTestSupport.h"

#include <DragMatrix.h>
#include <DragService.h>
#include <DuplicateTagMatrix.h>
#include <DuplicateTagSheet.h>
#include <KXImageBox.h>
#include <KXTagAnimView.h>
#include <NotificationCenter.h>
#include <PanelRunner.h>
#include <Pasteboard.h>
#include <ScrollView.h>
#include <TagContactsHooks.h>
#include <TagDetailsForm.h>
#include <TagEditController.h>
#include <TagEditMatrix.h>
#include <TagNameLookup.h>
#include <TagTokenField.h>
#include <TagView.h>
#include <TagViewDelegate.h>

#include <AlertPanel.h>
#include <AnimationPacing.h>
#include <HUDButton.h>
#include <HUDLabel.h>
#include <Menu.h>
#include <MenuItem.h>
#include <QLabel>
#include <QPlainTextEdit>

namespace tag_editor_test {

// The address book as naming sees it: people by full name, and a log of what the editors wrote to it.
struct FakeContacts : TagContactsHooks
{
    // Searched in list order, so the order set up by a test is the order in which the matches come
    // back.
    QList<Person> people;
    // One line per write in the order the writes came. Tests compare the whole list, so a changed
    // order fails as surely as a missing call.
    QStringList calls;
    // One answer for whichever tag is asked about. It has three states: an image, no image, and no
    // value at all.
    std::optional<bool> personHasImage;

    // A person matches by full name or by first name alone, without regard to case. "Dora Smith"
    // therefore also finds Dora Lind, because only its first word, "dora", is held against the
    // first name. An empty last name adds no trailing space, which would otherwise spoil the
    // full-name comparison.
    QList<Person> addressBookPeopleNamed(const QString &fullName) const override
    {
        QList<Person> found;
        for (const Person &person : people)
            if ((person.firstName + (person.lastName.isEmpty() ? QString() : " " + person.lastName)).toLower()
                    == fullName.trimmed().toLower()
                || person.firstName.toLower() == fullName.trimmed().section(u' ', 0, 0).toLower())
                found.append(person);
        return found;
    }
    std::optional<bool> contactPersonHasImage(const Tag &) const override { return personHasImage; }
    void addContactFromTag(const Tag &tag) override { calls << "contact " + tag.name(); }
    void setAddressBookImageWithTag(const Tag &tag) override { calls << "picture " + tag.name(); }
    void updateAddressBookContactFromTag(const Tag *before, const Tag &after) override
    {
        // There may be no earlier tag; a dash then stands in its place, so the log line keeps its
        // shape.
        calls << "book " + (before ? before->name() : QStringLiteral("-")) + " -> " + after.name();
    }
    void updateTag(const Tag *before, const Tag &after) override
    {
        calls << "update " + (before ? before->name() : QStringLiteral("-")) + " -> " + after.name();
    }
};

// Only the name and the e-mails vary between tests. The other fields are fixed, so a test can
// recognise a filled tag by values such as "Uppsala" or "Choir".
TagContactsHooks::Person person(const QString &first, const QString &last, const QStringList &emails)
{
    TagContactsHooks::Person p;
    p.firstName = first;
    p.lastName = last;
    p.emails = emails;
    p.groups = {QStringLiteral("Choir")};
    p.mobiles = {QStringLiteral("+46 70 111")};
    p.hasHomeAddress = true;
    p.street = QStringLiteral("Storgatan 1");
    p.city = QStringLiteral("Uppsala");
    p.note = QStringLiteral("alto");
    return p;
}

// Tags "Anna" (three faces), "Bert" and "Cleo", the tag grid with "Anna" selected, and the editor on it.
class TagEditorTest : public GridsTest
{
protected:
    FakeContacts contacts;
    platform::RecordingPanelRunner panels;
    QStringList alertMessages;
    std::unique_ptr<TagView> grid;
    std::unique_ptr<TagEditController> editor;
    // Index 0 is Anna, 1 is Bert and 2 is Cleo, the same order the grid is given, so a grid index
    // can be used here too.
    QList<TagPtr> tags;
    QList<BoxPtr> annaFaces;

    void SetUp() override
    {
        GridsTest::SetUp();
        // The editor's fades run to their end at once.
        platform::AnimationPacing::setSleeperForTesting([this](double seconds) { clock.advance(seconds); });
        // The hooks receive the address of a fixture member, so TearDown has to take it out again
        // before the fixture goes away.
        TagContactsHooks::install(&contacts);
        // Answers each panel at once, so no test waits for a user. Alerts leave their two texts
        // joined by a bar, which is the form the tests compare.
        panels.answer = [this](platform::RunnablePanel &panel) {
            if (auto *alert = dynamic_cast<platform::AlertPanel *>(&panel))
                alertMessages << alert->messageText() + " | " + alert->informativeText();
            return 1000;
        };
        PhotoPtr photo = addPicture(QStringLiteral("p1"));
        annaFaces = {addBox(photo, 0.1), addBox(photo, 0.3), addBox(photo, 0.5)};
        tags = {addTag(QStringLiteral("Anna"), annaFaces), addTag(QStringLiteral("Bert"), {addBox(photo, 0.7)}),
                addTag(QStringLiteral("Cleo"), {addBox(photo, 0.8)})};
        grid = std::make_unique<TagView>(QRectF(0, 0, 300, 400));
        MUPhotoView::Items items;
        for (const TagPtr &tag : tags)
            items.append(tag);
        grid->setPhotosArray(items);
        // Anna is selected before the editor exists, so the editor opens on her without any test
        // having to choose a tag.
        grid->setSelectionIndexes({0});
        editor = std::make_unique<TagEditController>(nullptr, grid.get());
        editor->scrollView()->setFrame(QRectF(0, 0, 400, 160));
        editor->showTagEditor();
        // Forgets the undo steps made while building the tags, so that an undo in a test takes
        // back the test's own action and not the setup.
        undo().removeAllActions();
    }
    // The editor was built with a bare pointer to the grid, so it goes first. The hooks and the
    // sleeper are taken out after it, while the fixture they refer to still exists. The defaults
    // are cleared key by key, or a value set by one test would carry over to the next.
    void TearDown() override
    {
        editor.reset();
        grid.reset();
        TagContactsHooks::install(nullptr);
        platform::AnimationPacing::setSleeperForTesting(nullptr);
        for (const char *key :
             {"KXPrefABImageUpdateIndex", "KXCSEnableSharingCheckBox", "KXPrefGlobalAutoshareCheckBox"})
            defaults().removeObjectForKey(QString::fromLatin1(key));
        GridsTest::TearDown();
    }
    TagDetailsForm &form() { return *editor->form(); }
    TagEditMatrix &matrix() { return *editor->iconMatrix(); }
    TagPtr anna() const { return tags.first(); }
    // Read from the manager and not from the fixture's own list, which goes on holding a tag after
    // a merge has removed it.
    QStringList names() const
    {
        QStringList list;
        for (const TagPtr &tag : manager().tags())
            list << tag->name();
        return list;
    }
    // Ends the name field's editing with a typed text, as leaving the field does.
    void typeName(const QString &text)
    {
        // Setting the text does not count as leaving the field, so the end of editing is reported
        // by hand on the next line. The look-up and the rename hang on that call.
        form().name->setText(text);
        editor->nameShouldEndEditing();
    }
    ObjectManager &manager() const { return ObjectManager::sharedManager(); }
};

TEST_F(TagEditorTest, CancelRestoresTheNameAndContactFieldsButNotTheFlags)
{
    anna()->setEmails({QStringLiteral("anna@example.org")});
    // The e-mail was set after the editor was shown, so the saved copy is taken anew. Cancel
    // restores from that copy, and the old address is expected back.
    editor->copyTag();
    contacts.people = {person(QStringLiteral("Dora"), QStringLiteral("Lind"), {QStringLiteral("dora@example.org")})};
    typeName(QStringLiteral("Dora Lind"));
    EXPECT_EQ(anna()->emails(), QStringList({"dora@example.org"}));
    EXPECT_EQ(anna()->city(), QStringLiteral("Uppsala"));
    EXPECT_TRUE(anna()->person());

    editor->closeTagEditor(TagEditController::CancelTag);
    EXPECT_EQ(anna()->name(), QStringLiteral("Anna"));
    EXPECT_EQ(anna()->emails(), QStringList({"anna@example.org"}));
    EXPECT_TRUE(anna()->city().isEmpty());
    EXPECT_TRUE(anna()->groups().isEmpty());
    EXPECT_TRUE(anna()->person()) << "the flags stay as the look-up set them";
    EXPECT_FALSE(editor->isOpen());
    EXPECT_TRUE(contacts.calls.isEmpty()) << "Cancel writes nothing to the contacts";
}

// The third way to close: the typed name stays on the tag, as after OK, yet nothing is written to
// the contacts, as after Cancel. The saved copy is dropped as well.
TEST_F(TagEditorTest, TheCloseWidgetNeitherRestoresNorCommits)
{
    form().name->setText(QStringLiteral("Annie"));
    editor->nameShouldEndEditing();
    editor->closeTagEditor(KXHUDWindow::CloseWidgetTag);
    EXPECT_EQ(anna()->name(), QStringLiteral("Annie"));
    EXPECT_TRUE(contacts.calls.isEmpty());
    EXPECT_EQ(editor->savedTag(), nullptr);
}

TEST_F(TagEditorTest, OKCommitsToTheContactsAndTheAddressBookWhenAsked)
{
    struct Case
    {
        int pictureRule;
        std::optional<bool> personHasImage;
        bool updateBook;
        QStringList calls;
    };
    // Rule 0 sends the picture even when it is not known whether the person has one, rule 1 only
    // when the person has none, and rule 2 not even then. The book line depends on the check box
    // alone. The order of writes is picture, book, update.
    const Case cases[] = {
        {0, std::nullopt, false, {"picture Annie", "update Anna -> Annie"}},
        {1, true, false, {"update Anna -> Annie"}},
        {1, false, true, {"picture Annie", "book Anna -> Annie", "update Anna -> Annie"}},
        {2, false, false, {"update Anna -> Annie"}},
    };
    for (const Case &c : cases) {
        // The name goes back before the editor is shown, so the fresh saved copy says Anna and the
        // log reads "Anna -> Annie" in each round. Without it the second round would start from
        // Annie.
        anna()->setName(QStringLiteral("Anna"));
        editor->showTagEditor();
        contacts.calls.clear();
        defaults().setInteger(c.pictureRule, QStringLiteral("KXPrefABImageUpdateIndex"));
        contacts.personHasImage = c.personHasImage;
        TagDetailsForm::setChecked(form().updateAddressBook, c.updateBook);
        typeName(QStringLiteral("Annie"));
        editor->closeTagEditor(TagEditController::OKTag);
        EXPECT_EQ(contacts.calls, c.calls) << c.pictureRule;
        EXPECT_FALSE(editor->isOpen());
    }
}

TEST_F(TagEditorTest, ASameNamedTagOffersTheMergeAndMergingClosesTheEditor)
{
    typeName(QStringLiteral("bert"));
    editor->closeTagEditor(TagEditController::OKTag);
    EXPECT_FALSE(editor->isOpen()) << "another letter case is another name";
    EXPECT_EQ(anna()->name(), QStringLiteral("bert"));

    // OK closed the editor, so it is opened again. Anna is now called "bert", and only the exact
    // spelling "Bert" collides with the other tag.
    editor->showTagEditor();
    typeName(QStringLiteral("Bert"));
    editor->closeTagEditor(TagEditController::OKTag);
    DuplicateTagSheet &sheet = *editor->duplicateTag();
    EXPECT_EQ(sheet.duplicateTagText->stringValue(), QStringLiteral("Tags named 'Bert' already exist."));
    // The list holds the other tag only; the edited one bears the same name by now but is not
    // offered as its own duplicate.
    EXPECT_EQ(sheet.existingTags->tagList(), QList<TagPtr>({tags[1]}));
    EXPECT_TRUE(editor->isOpen());

    step([&] { editor->mergeDuplicateTags(); });
    EXPECT_EQ(names(), QStringList({"Bert", "Cleo"}));
    // Bert's one face and Anna's three make four. The merge keeps the existing tag and removes the
    // edited one.
    EXPECT_EQ(tags[1]->boxCount(), 4);
    EXPECT_FALSE(editor->isOpen());
    undo().undo();
    EXPECT_EQ(names().size(), 3) << "the merge is undone as one step";
}

// Read as a pattern, "C*" would match Cleo, and the duplicate sheet would hold the editor open.
// The second half reaches that sheet with a true duplicate and declines the merge, which leaves
// two tags named Cleo.
TEST_F(TagEditorTest, KeepingTheTagCommitsItAndAWildcardIsNoPattern)
{
    typeName(QStringLiteral("C*"));
    editor->closeTagEditor(TagEditController::OKTag);
    EXPECT_FALSE(editor->isOpen()) << "a star is a character of the name";
    EXPECT_EQ(anna()->name(), QStringLiteral("C*"));

    anna()->setName(QStringLiteral("Anna"));
    editor->showTagEditor();
    typeName(QStringLiteral("Cleo"));
    editor->closeTagEditor(TagEditController::OKTag);
    // The commit of "C*" has already logged an update. Clearing here makes the single update
    // counted below belong to closing the sheet.
    contacts.calls.clear();
    editor->closeDuplicateTags();
    EXPECT_EQ(names(), QStringList({"Cleo", "Bert", "Cleo"}));
    EXPECT_EQ(contacts.calls.filter("update").size(), 1);
    EXPECT_FALSE(editor->isOpen());
}

TEST_F(TagEditorTest, MovingToTheNextTagTwiceWithinTheDelayMovesOnce)
{
    // The second call comes before the clock has moved, so it is ignored and the selection stops
    // at index 1 instead of 2.
    editor->selectNext();
    editor->selectNext();
    EXPECT_EQ(editor->selectedTag(), tags[1]);
    // The delay runs on the test clock, so nothing happens until it is advanced. After that the
    // saved copy belongs to the new tag and the next move is accepted.
    clock.advance(TagEditController::CopyDelay);
    EXPECT_EQ(editor->savedTag()->tagId(), tags[1]->tagId());
    editor->selectNext();
    EXPECT_EQ(editor->selectedTag(), tags[2]);
    clock.advance(TagEditController::CopyDelay);
    editor->selectPrevious();
    clock.advance(TagEditController::CopyDelay);
    EXPECT_EQ(editor->selectedTag(), tags[1]);
}

TEST_F(TagEditorTest, ChoosingAnotherTagInTheGridGivesItsOwnSavedCopy)
{
    // Unlike a move with next or previous, a choice in the grid has its saved copy ready at once;
    // the clock is not advanced here.
    grid->setSelectionIndexes({2});
    EXPECT_EQ(editor->savedTag()->tagId(), tags[2]->tagId());
    form().name->setText(QStringLiteral("Zed"));
    editor->nameShouldEndEditing();
    editor->closeTagEditor(TagEditController::CancelTag);
    EXPECT_EQ(tags[2]->name(), QStringLiteral("Cleo")) << "Cancel restores the tag that was edited";
    EXPECT_EQ(anna()->name(), QStringLiteral("Anna"));
}

TEST_F(TagEditorTest, TheNameLookUpFillsFromAPersonATagOrNothing)
{
    contacts.people = {person(QStringLiteral("Dora"), QStringLiteral("Lind"), {QStringLiteral("dora@example.org")})};
    // Cleo serves as the source when no person of that name is found. Her e-mail and auto-share
    // flag are the values to be copied over to Anna.
    tags[2]->setEmails({QStringLiteral("cleo@example.org")});
    tags[2]->setAutoshare(true);
    tags[2]->setPerson(true);
    anna()->setPerson(false);

    typeName(QStringLiteral("Dora Lind"));
    EXPECT_EQ(TagNameLookup::namesOfGroups(anna()->groups()), QStringList({"Choir"}));
    EXPECT_EQ(anna()->mobiles(), QStringList({"+46 70 111"}));
    EXPECT_TRUE(anna()->person());
    EXPECT_FALSE(anna()->autoshare());
    EXPECT_EQ(form().city->text(), QStringLiteral("Uppsala")) << "the fields show what the look-up filled";

    typeName(QStringLiteral("Cleo"));
    EXPECT_EQ(anna()->emails(), QStringList({"cleo@example.org"}));
    EXPECT_TRUE(anna()->autoshare());

    // Neither a person nor a tag has this name, so what the earlier look-ups filled in is cleared,
    // along with auto-share.
    typeName(QStringLiteral("Nobody"));
    EXPECT_TRUE(anna()->emails().isEmpty());
    EXPECT_TRUE(anna()->city().isEmpty());
    EXPECT_FALSE(anna()->autoshare());
    EXPECT_TRUE(anna()->person()) << "clearing keeps the person flag";

    anna()->setCity(QStringLiteral("Kept"));
    form().city->setText(QStringLiteral("Kept"));
    // The tag is already called Nobody, so this is no change of name. A fresh look-up would have
    // emptied the city, as it did a few lines above.
    typeName(QStringLiteral("Nobody"));
    EXPECT_EQ(anna()->city(), QStringLiteral("Kept")) << "the tag's own name changes nothing";
}

TEST_F(TagEditorTest, AutoshareHints)
{
    struct Case
    {
        bool person, autoshare, signedIn, globalAutoshare;
        QStringList emails;
        AutoshareEligibility::Hint hint;
        bool autoshareAfter;
        // How the line under the box begins that says what is sent, and to whom (empty: no line).
        QString consent;
    };
    const QStringList mail {QStringLiteral("a@example.org")};
    const QString nothingYet = QStringLiteral("Nothing is sent now. Once ");
    // The rows show which hint wins. A tag that is no person gets none. Not being signed in comes
    // before a missing e-mail, as the second row lacks both and gets the login hint. Only the
    // e-mail hint also switches auto-share off; with the login and preference hints the flag stays
    // on and waits.
    const Case cases[] = {
        {false, true, true, true, mail, AutoshareEligibility::NoHint, true, {}},
        {true, true, false, true, {}, AutoshareEligibility::LoginHint, true, {}},
        {true, true, false, true, mail, AutoshareEligibility::LoginHint, true, nothingYet + "you are signed in, new"},
        {true, true, true, true, {}, AutoshareEligibility::EmailHint, false, {}},
        {true, true, true, false, mail, AutoshareEligibility::PreferenceHint, true, nothingYet + "\"Share new photos"},
        {true, true, true, true, mail, AutoshareEligibility::NoHint, true,
         QStringLiteral("New photos of Anna are uploaded to your sharing account and shared with a@example.org.")},
    };
    for (const Case &c : cases) {
        defaults().setBool(c.signedIn, QStringLiteral("KXCSEnableSharingCheckBox"));
        defaults().setBool(c.globalAutoshare, QStringLiteral("KXPrefGlobalAutoshareCheckBox"));
        // The tag itself switches auto-share off without e-mail or person: the flag is set last.
        anna()->setEmails(c.emails);
        anna()->setPerson(c.person);
        anna()->setAutoshare(c.autoshare);
        editor->validateAutoshareEligibility();
        // The difference of the two pointers is the row's index, so a failure names its case.
        EXPECT_EQ(form().shownHint(), c.hint) << &c - cases;
        EXPECT_EQ(anna()->autoshare(), c.autoshareAfter) << &c - cases;
        const QString consent = form().autoshareConsentMessage->text();
        // A line that is hidden counts as no line, even if it still holds text. This check carries
        // the rows without consent, since each string starts with the empty one and the next check
        // then proves nothing.
        EXPECT_EQ(consent.isEmpty() || form().autoshareConsentMessage->isHidden(), c.consent.isEmpty()) << &c - cases;
        EXPECT_TRUE(consent.startsWith(c.consent)) << qPrintable(consent);
        if (!c.consent.isEmpty()) {
            EXPECT_TRUE(consent.contains(QStringLiteral("a@example.org"))) << qPrintable(consent);
        }
    }
}

TEST_F(TagEditorTest, AnyTextInTheFieldsIsKeptAsPlainText)
{
    const QString markup = QStringLiteral("<b>Eve</b><img src=x onerror=alert(1)>");
    const QString unicode = QStringLiteral("Zoë 山田 \u202Eevil");
    // Markup, letters outside Latin with a character that reverses the text direction, an overlong
    // text and an empty one. OK closes the editor, so each round opens it again.
    for (const QString &text : {markup, unicode, QString(5000, u'x'), QString()}) {
        editor->showTagEditor();
        typeName(text);
        form().street->setText(text);
        form().note->setPlainText(text);
        editor->closeTagEditor(TagEditController::OKTag);
        // The name and the street stop at 1024 characters while the note has no such limit: of
        // 5000 x's the name keeps 1024 and the note all 5000.
        const QString kept = text.left(1024);
        EXPECT_EQ(anna()->name(), kept);
        EXPECT_EQ(anna()->street(), kept.trimmed());
        EXPECT_EQ(anna()->note(), text);
    }
    // A duplicate's name in the message is shown as typed, never as markup.
    tags[1]->setName(markup);
    editor->showTagEditor();
    typeName(markup);
    editor->closeTagEditor(TagEditController::OKTag);
    EXPECT_TRUE(editor->duplicateTag()->duplicateTagText->stringValue().contains(markup));
}

// --- The icon grid

TEST_F(TagEditorTest, TheIconGridShowsTheFacesOutOfTheTrashInAsManyColumnsAsFit)
{
    PhotoPtr photo = addPicture(QStringLiteral("p2"));
    QList<BoxPtr> more;
    for (int i = 0; i < 7; ++i)
        more.append(addBox(photo, 0.05 * i));
    step([&] { manager().addBoxesToTag(more, anna()); });
    // Three of the ten faces go to the trash, the first among them, so seven are shown and the
    // first one shown is the face at index 1.
    for (int i : {0, 4, 8})
        anna()->boxList().at(i)->setTrash(true);
    // 10 faces, room for five columns of 64 points.
    editor->scrollView()->setFrame(QRectF(0, 0, 384, 160));
    editor->updateIconGrid();
    EXPECT_EQ(matrix().numberOfColumns(), 5);
    EXPECT_EQ(matrix().numberOfRows(), 2);
    EXPECT_EQ(matrix().faceCount(), 7);
    EXPECT_EQ(matrix().shownFaces().first(), anna()->boxList().at(1));

    // So narrow that no column fits: one column all the same.
    editor->scrollView()->setFrame(QRectF(0, 0, 90, 160));
    editor->updateIconGrid();
    EXPECT_EQ(matrix().numberOfColumns(), 1);
    // Ten rows for seven shown faces: the rows are reckoned from all ten faces, trash included.
    // With five columns the difference does not show, as seven and ten both need two rows.
    EXPECT_EQ(matrix().numberOfRows(), 10);
}

TEST(TagEditMatrixRules, MovesAndRemovalsKeepTheSelectedFace)
{
    // destinationOfMove(from, gap, count)
    EXPECT_EQ(TagEditMatrix::destinationOfMove(1, 2, 4), -1) << "the gap right after the face";
    EXPECT_EQ(TagEditMatrix::destinationOfMove(1, 1, 4), -1);
    // Gaps are numbered from 0 before the first face to the count after the last. Taking face 0
    // out moves the later ones down by one, so gap 4 becomes place 3. A result of -1 means that
    // the face would land where it already is.
    EXPECT_EQ(TagEditMatrix::destinationOfMove(0, 4, 4), 3) << "after the last";
    EXPECT_EQ(TagEditMatrix::destinationOfMove(3, 0, 4), 0);
    struct Move
    {
        int from, to, selected, after;
    };
    // A selected face that is moved takes the selection along, as from 2 to 0. Otherwise the
    // selection shifts by one when the move passes over it: 3 to 1 pushes a selected 1 up to 2,
    // and 0 to 2 lets a selected 2 slide down to 1. A selected 0 outside the move from 1 to 3
    // stays.
    for (const Move &m : {Move {2, 0, 2, 0}, Move {3, 1, 1, 2}, Move {0, 2, 2, 1}, Move {0, 3, 1, 0}, Move {3, 0, 1, 2},
                          Move {1, 3, 0, 0}})
        EXPECT_EQ(TagEditMatrix::selectionAfterMove(m.from, m.to, m.selected), m.after) << m.from << m.to << m.selected;
    struct Removal
    {
        int removed, selected, remaining, after;
    };
    // Here remaining is the count after the removal. Removing the selected face 1 leaves 1, now
    // the face that followed it. Removing the last, 3, falls back to 2. A removal before the
    // selection lowers it by one, and one after it changes nothing.
    for (const Removal &r : {Removal {1, 1, 3, 1}, Removal {3, 3, 3, 2}, Removal {0, 2, 3, 1}, Removal {2, 1, 3, 1}})
        EXPECT_EQ(TagEditMatrix::selectionAfterRemoval(r.removed, r.selected, r.remaining), r.after);
}

TEST_F(TagEditorTest, AClickMakesThePictureAndCommittingPutsThatFaceFirst)
{
    // The release is given an empty point, so the face must come from where the button went down.
    // The click only changes the picture; the order of the faces changes when OK commits.
    matrix().mouseDownPoint = matrix().gridRectForIndex(2).center();
    matrix().mouseUp(platform::Event(platform::Event::LeftMouseUp, QPointF()));
    EXPECT_EQ(anna()->keyBox(), annaFaces[2]);
    EXPECT_EQ(matrix().leftSubTagIndex, 2u);
    editor->closeTagEditor(TagEditController::OKTag);
    EXPECT_EQ(anna()->boxList().first(), annaFaces[2]);
    EXPECT_EQ(anna()->keyBox(), annaFaces[2]);
}

TEST_F(TagEditorTest, DraggingAFaceInsideReordersItAndOutsideRemovesIt)
{
    // The visible part of the icons in window coordinates, the ones in which the end of a drag is
    // reported. Inside it a drop reorders, outside it a drop removes.
    const QRectF inside = editor->scrollView()->convertRectToView(editor->scrollView()->bounds(), nullptr);
    matrix().leftSubTagIndex = 0;
    matrix().dragSubTagIndex = 0;
    matrix().dstRow = 0;
    // Column 3 is the gap after the last of three faces. Face 0 dropped there ends at place 2, and
    // the selection goes from 0 to 2 with it.
    matrix().dstCol = 3;
    matrix().dragEndedAtWindowPoint(inside.center());
    EXPECT_EQ(anna()->boxList(), QList<BoxPtr>({annaFaces[1], annaFaces[2], annaFaces[0]}));
    EXPECT_EQ(matrix().leftSubTagIndex, 2u) << "the selection follows its face";

    // Place 2 now holds the face moved above, which is also the selected one. Once it is gone two
    // faces remain, so the selection falls back from 2 to 1.
    matrix().dragSubTagIndex = 2;
    step([&] { matrix().dragEndedAtWindowPoint(inside.bottomRight() + QPointF(50, 50)); });
    EXPECT_EQ(anna()->boxList(), QList<BoxPtr>({annaFaces[1], annaFaces[2]}));
    EXPECT_EQ(anna()->keyBox(), annaFaces[2]) << "the face that takes the removed one's place is the picture";
    EXPECT_EQ(matrix().leftSubTagIndex, 1u);
    undo().undo();
    EXPECT_EQ(anna()->boxCount(), 3) << "removing a face is undoable";
}

TEST_F(TagEditorTest, TheLastFaceIsNeverRemoved)
{
    // Bert has a single face. It is attacked in three ways, by the Delete key, by the command for
    // the right-clicked face and by a drag outside, and each must give the alert and leave the
    // face alone.
    grid->setSelectionIndexes({1});
    editor->showTagEditor();
    const QString alert = QStringLiteral("Unable to remove last face... | The last tag icon cannot be deleted within "
                                         "the Tag Editor. The tag may be deleted within the tag panel.");
    matrix().keyDown(key(platform::keycode::Delete, QString()));
    matrix().rightSubTagIndex = 0;
    matrix().removeSelectedTag();
    matrix().dragSubTagIndex = 0;
    matrix().dragEndedAtWindowPoint(QPointF(-500, -500));
    EXPECT_EQ(alertMessages, QStringList({alert, alert, alert}));
    EXPECT_EQ(tags[1]->boxCount(), 1);
    EXPECT_EQ(names().size(), 3);
}

TEST_F(TagEditorTest, HoldingDeleteRemovesOneFace)
{
    matrix().leftSubTagIndex = 1;
    matrix().keyDown(key(platform::keycode::Delete, QString()));
    // The last argument marks the event as a repeat of a key held down. Without that distinction
    // one long press would go on to remove the next face too.
    matrix().keyDown(
        platform::Event::keyEvent(platform::Event::KeyDown, platform::keycode::Delete, QString(), 0, true));
    EXPECT_EQ(anna()->boxList(), QList<BoxPtr>({annaFaces[0], annaFaces[2]}));
    EXPECT_EQ(anna()->keyBox(), annaFaces[2]);
    // The selected face stands at place 1 here. Removing place 0 shifts it down, so the index
    // changes to 0 while the face stays the same.
    matrix().rightSubTagIndex = 0;
    matrix().removeSelectedTag();
    EXPECT_EQ(anna()->boxList(), QList<BoxPtr>({annaFaces[2]}));
    EXPECT_EQ(matrix().leftSubTagIndex, 0u) << "removing a face before the selected one keeps that face selected";
}

TEST(DragMatrixTest, TheMarkerStandsInTheGapNearestThePointer)
{
    DragMatrix grid(QRectF(0, 0, 300, 200));
    grid.renewRows(2, 3);
    grid.setCellSize(QSizeF(64, 64));
    grid.setIntercellSpacing(QSizeF(10, 10));
    struct Case
    {
        QPointF at;
        int row, column;
        double markerX;
    };
    // Cells start every 74 points, 64 for the cell and 10 for the space. At x 60 the pointer is
    // past the first cell's middle, 32, and at 80 it is short of the second's, 106, so both choose
    // gap 1, between 64 and 74. At 200 it is past the last middle, 180, and gets gap 3, whose
    // marker stands just inside the right edge at 212.
    for (const Case &c : {Case {{10, 10}, 0, 0, 0}, Case {{60, 10}, 0, 1, 68}, Case {{80, 10}, 0, 1, 68},
                          Case {{200, 100}, 1, 3, 210}, Case {{160, 100}, 1, 2, 142}}) {
        grid.trackInsertionAt(c.at);
        EXPECT_EQ(grid.dstRow, c.row) << c.at.x();
        EXPECT_EQ(grid.dstCol, c.column) << c.at.x();
        EXPECT_DOUBLE_EQ(grid.newDrawRect.x(), c.markerX) << c.at.x();
        EXPECT_DOUBLE_EQ(grid.newDrawRect.width(), DragMatrix::INS_WIDTH);
    }
}

TEST(DragMatrixTest, DropsFromElsewhereAreRefused)
{
    DragMatrix grid(QRectF(0, 0, 300, 200));
    grid.renewRows(1, 3);
    platform::View other(QRectF(0, 0, 10, 10));
    int moved = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        DragMatrix::DragMatrixImageMoved, nullptr, [&](const platform::Notification &) { ++moved; });
    // The second type is the grid's own, so the refusal depends on where the drag comes from and
    // not on what it carries. A drag without a source view is refused in the same way.
    for (const QString &type : {platform::Pasteboard::stringType, DragMatrix::pasteBoardTypeCover}) {
        auto board = std::make_shared<platform::Pasteboard>();
        board->declareTypes({type});
        board->setString(QStringLiteral("<b>text</b>"), type);
        // The cast gives both entries of the list one type; a bare nullptr beside a view pointer
        // would not compile in this loop.
        for (platform::View *source : {&other, static_cast<platform::View *>(nullptr)}) {
            platform::DraggingInfo info(board, platform::DragOperationEvery, source);
            EXPECT_EQ(grid.draggingEntered(info), platform::DragOperationNone);
            EXPECT_EQ(grid.draggingUpdated(info), platform::DragOperationNone);
            EXPECT_FALSE(grid.shouldDraw);
            // Called in spite of the refusal, to show that the drop itself checks its source too
            // and posts no notification.
            grid.performDragOperation(info);
        }
    }
    EXPECT_EQ(moved, 0);
    auto own = std::make_shared<platform::Pasteboard>();
    own->declareTypes({DragMatrix::pasteBoardTypeCover});
    own->setString(QString(), DragMatrix::pasteBoardTypeCover);
    platform::DraggingInfo mine(own, platform::DragOperationEvery, &grid);
    EXPECT_NE(grid.draggingEntered(mine), platform::DragOperationNone);
    grid.performDragOperation(mine);
    EXPECT_EQ(moved, 1);
}

TEST(DragMatrixTest, ClickSelection)
{
    DragMatrix grid(QRectF(0, 0, 300, 200));
    grid.renewRows(2, 3);
    grid.setCellSize(QSizeF(64, 64));
    grid.setIntercellSpacing(QSizeF(10, 10));
    grid.selectCell(1);
    grid.setSelectionFrom(grid.selectedCell(), 4);
    // Cells are numbered row by row, so from 1 to 4 the selection runs in reading order over the
    // end of the first row. A rectangle between the same two cells would hold only 1 and 4.
    EXPECT_EQ(grid.selectedCells(), QList<int>({1, 2, 3, 4}));
    int row = -1, column = -1;
    // With cells 64 wide and 10 apart, x 68 falls in the space from 64 to 74. The point (80, 80)
    // is past 74 both ways, so it lies in row 1, column 1, which is cell 4.
    EXPECT_FALSE(grid.getRowColumnForPoint(QPointF(68, 10), &row, &column)) << "between cells";
    EXPECT_TRUE(grid.getRowColumnForPoint(QPointF(80, 80), &row, &column));
    EXPECT_EQ(row * 3 + column, 4);
}

TEST(KXTagAnimViewTest, ThePictureShrinksAboutItsCentre)
{
    KXTagAnimView view(QRectF(0, 0, 64, 64));
    view.useScaling(true);
    view.setAlpha(0.5);
    // The alpha doubles as the scale: half of 64 is 32, and the remaining 32 is split into 16 on
    // each side. With scaling off the same alpha leaves the rectangle whole.
    EXPECT_EQ(view.imageRect(QRectF(0, 0, 64, 64)), QRectF(16, 16, 32, 32));
    view.useScaling(false);
    EXPECT_EQ(view.imageRect(QRectF(0, 0, 64, 64)), QRectF(0, 0, 64, 64));
}

TEST(KXImageBoxTest, ThePictureIsStretchedOverTheBoxAndNothingIsDrawnWithoutOne)
{
    KXImageBox box(QRectF(0, 0, 80, 20));
    QImage blank(80, 20, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    QImage drawn = blank;
    // Leaving out the window background flag keeps Qt from filling the image first, so a box
    // without a picture must leave it exactly as it was.
    box.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(drawn, blank);

    // A square picture, red above and blue below, fills the wide box from edge to edge.
    QImage square(10, 10, QImage::Format_ARGB32);
    square.fill(Qt::red);
    for (int y = 5; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            square.setPixelColor(x, y, Qt::blue);
    box.setImage(square);
    drawn = blank;
    box.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    // The points lie close to the corners on purpose. A square picture kept in proportion would
    // cover only 20 of the 80 points in width and could not colour both ends of the top row.
    EXPECT_EQ(drawn.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(78, 1), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(78, 18), QColor(Qt::blue));
}

TEST_F(TagEditorTest, TheTagGridMenuActsOnTheClickedTag)
{
    TagViewDelegate controller(grid.get(), shell);
    // Lays out the grid first, as the click below is aimed at the rectangle of a photo.
    grid->updateGridAndFrame();
    QStringList enabled;
    // Stands in for the user at the menu: it notes the titles that could be chosen, passing over
    // items without one, and picks Delete Tag. It refers to a local list, so it is taken out again
    // right after the click.
    platform::Menu::setRunnerForTesting([&](platform::Menu &menu, const QPointF &, platform::MenuItem *) {
        platform::MenuItem *chosen = nullptr;
        for (const auto &item : menu.items()) {
            if (item->isEnabled() && !item->title().isEmpty())
                enabled << item->title();
            if (item->title() == QLatin1String("Delete Tag"))
                chosen = item.get();
        }
        return chosen;
    });
    // Anna is selected at this point, so a menu that acted on the old selection would delete the
    // wrong tag.
    const QPointF bert = grid->convertPointToView(grid->photoRectForIndex(1).center(), nullptr);
    grid->rightMouseDown(platform::Event(platform::Event::RightMouseDown, bert));
    platform::Menu::setRunnerForTesting(nullptr);
    EXPECT_EQ(enabled, QStringList({"Tag Info...", "Delete Tag", "Tag Size", "Add to Address Book"}))
        << "photos and names need the shell's photo grid and main window";
    EXPECT_TRUE(tags[1]->trash()) << "the click selected the tag under it, and the menu removed it";
    EXPECT_FALSE(tags[0]->trash());
}

TEST_F(TagEditorTest, ADragStartsOnlyOnceThePointerMovedOnBothAxes)
{
    platform::RecordingDragService drags;
    drags.answer = Qt::IgnoreAction;
    const QPointF start = matrix().gridRectForIndex(1).center();
    // Points are worked out in the icon grid's own coordinates, but events carry window
    // coordinates, so each is converted on the way.
    auto at = [&](platform::Event::Type type, QPointF point) {
        return platform::Event(type, matrix().convertPointToView(point, nullptr));
    };
    matrix().mouseDown(at(platform::Event::LeftMouseDown, start));
    // Twenty points sideways but only 3 down start nothing, while 6 on both axes further below do.
    // The distance has to be reached on each axis by itself.
    matrix().mouseDragged(at(platform::Event::LeftMouseDragged, start + QPointF(20, 3)));
    EXPECT_TRUE(drags.requests.empty()) << "a sideways move is no drag";
    matrix().mouseUp(at(platform::Event::LeftMouseUp, start + QPointF(20, 3)));
    EXPECT_EQ(anna()->keyBox(), annaFaces[1]) << "the release makes the pressed face the picture";

    // The first move far enough has already left the icons (a quick move): no drag, and a click after it is heard.
    matrix().mouseDown(at(platform::Event::LeftMouseDown, start));
    matrix().mouseDragged(at(platform::Event::LeftMouseDragged, start - QPointF(200, 200)));
    EXPECT_TRUE(drags.requests.empty());
    matrix().mouseUp(at(platform::Event::LeftMouseUp, start - QPointF(200, 200)));
    const QPointF other = matrix().gridRectForIndex(2).center();
    matrix().mouseDown(at(platform::Event::LeftMouseDown, other));
    matrix().mouseUp(at(platform::Event::LeftMouseUp, other));
    EXPECT_EQ(anna()->keyBox(), annaFaces[2]) << "the click after a drag that never began was not heard";

    matrix().mouseDown(at(platform::Event::LeftMouseDown, start));
    matrix().mouseDragged(at(platform::Event::LeftMouseDragged, start + QPointF(6, 6)));
    // An assertion that stops the test, because the lines after it read the first request and
    // there must be one.
    ASSERT_EQ(drags.requests.size(), 1u);
    EXPECT_FALSE(drags.requests.front().slideBack);
    EXPECT_EQ(matrix().dragSubTagIndex, 1u);
    EXPECT_EQ(drags.requests.front().pasteboard->types(), QStringList({DragMatrix::pasteBoardTypeCover}));
}

} // namespace tag_editor_test
