/*
 * Runs the new-tag sheet through the real tagging controller and tag grid, and checks what ends up
 * in the tag library, on the face and in the address book. A test selects the waiting face and
 * asks for a new tag; the controller makes the tag and hands it to the sheet, where name, groups
 * and addresses are typed. Cancel drops it, while OK adds it, refuses a bad address, or opens a
 * second sheet when the typed name begins an existing tag's name. The tests share the user
 * defaults, the object manager and the installed contact hooks, so the fixture puts them back
 * after each test.
 */
#include "GridsTestSupport.h"

#include <DuplicateTagMatrix.h>
#include <DuplicateTagSheet.h>
#include <NewTagController.h>
#include <Sheet.h>
#include <TagContactsHooks.h>
#include <TagDetailsForm.h>
#include <TagNameLookup.h>
#include <TagSheetWindow.h>
#include <TagTokenField.h>
#include <TagView.h>
#include <TagViewDelegate.h>
#include <Window.h>

#include <ButtonPlace.h>
#include <HUDButton.h>
#include <HUDLabel.h>
#include <KXStringArrayTransformer.h>
#include <QCoreApplication>
#include <QLabel>
#include <ValueTransformer.h>

namespace new_tag_sheet_test {

// A string-array transformer that leaves a mark each way: names come back upper-cased, and go to the field
// lower-cased.
struct MarkingTransformer : KXStringArrayTransformer
{
    // The case is changed on the plain string before the base class makes the field's objects of
    // it: a tag named "DORA LIND" shows as the one object "dora lind".
    QVariant transformedValue(const QVariant &value) const override
    {
        return KXStringArrayTransformer::transformedValue(value.toString().toLower());
    }
    // Here the base class joins the objects first and the case is changed on its result, so "Dora
    // Lind" typed in the field names the tag "DORA LIND".
    QVariant reverseTransformedValue(const QVariant &value) const override
    {
        return KXStringArrayTransformer::reverseTransformedValue(value).toString().toUpper();
    }
};

// Look-ups answer with what the test has put in the fields; the two commands only log themselves,
// so a test can check which were sent and in what order.
struct SheetContacts : TagContactsHooks
{
    QList<Person> people;
    QStringList calls;
    // Three answers: true or false for a person found with or without a picture, and empty when no
    // person is found.
    std::optional<bool> personHasImage;
    // The name asked for is ignored and the whole list returned, so picking the right person is
    // left to the code under test.
    QList<Person> addressBookPeopleNamed(const QString &) const override { return people; }
    std::optional<bool> contactPersonHasImage(const Tag &) const override { return personHasImage; }
    void addContactFromTag(const Tag &tag) override { calls << "contact " + tag.name(); }
    void setAddressBookImageWithTag(const Tag &tag) override { calls << "picture " + tag.name(); }
};

// A face waiting for a name, tags "Anna", "Bert", "Cleo", the tag grid with the real tagging controller, and the
// new-tag sheet that the controller opens for a new tag.
class NewTagSheetTest : public GridsTest
{
protected:
    SheetContacts contacts;
    std::unique_ptr<TagView> grid;
    std::unique_ptr<TagViewDelegate> tagging;
    std::unique_ptr<NewTagController> sheet;
    PhotoPtr photo;
    BoxPtr face;

    void SetUp() override
    {
        GridsTest::SetUp();
        TagContactsHooks::install(&contacts);
        // With this off, a new tag goes into the library at once and the sheet does not open, so
        // nameFaceAsNewTag() depends on it.
        defaults().setBool(true, QStringLiteral("KXPrefNewTagPromptCheckBox"));
        photo = addPicture(QStringLiteral("p1"));
        face = addBox(photo, 0.1);
        for (const char *name : {"Anna", "Bert", "Cleo"})
            addTag(QString::fromLatin1(name), {addBox(photo, 0.5)});
        grid = std::make_unique<TagView>(QRectF(0, 0, 300, 400));
        tagging = std::make_unique<TagViewDelegate>(grid.get(), shell);
        // This sheet hangs from no window; the test of Close Window puts in a controller that has
        // one.
        sheet = std::make_unique<NewTagController>(nullptr);
        // The lambda looks up the sheet member when it is called, not now, so a test may replace
        // the controller and the new one is opened.
        tagging->setNewTagSheet([this](const TagPtr &tag, qsizetype gap, TagViewDelegate *delegate) {
            sheet->showWindowWithTag(tag, delegate, gap);
        });
        // Making the pictures, boxes and tags above must not count as steps a test could undo.
        undo().removeAllActions();
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order they were made: the tagging delegate was given a
        // plain pointer to the grid, and the sheet is handed one to the delegate.
        sheet.reset();
        tagging.reset();
        grid.reset();
        // The hooks were installed by address, so they are taken out before the fixture and its
        // contacts member go away.
        TagContactsHooks::install(nullptr);
        for (const char *key : {"KXPrefNewTagPromptCheckBox", "KXPrefABImageUpdateIndex"})
            defaults().removeObjectForKey(QString::fromLatin1(key));
        GridsTest::TearDown();
    }
    ObjectManager &manager() const { return ObjectManager::sharedManager(); }
    // Names the waiting face as a new tag: the sheet opens with it.
    void nameFaceAsNewTag(const QString &name, const QString &groups = QString())
    {
        manager().selectBoxes({face});
        // No tag given means a new one is to be made.
        tagging->processSelectedBoxesForTag(nullptr);
        // A failed ASSERT leaves only this helper, not the test that called it; the caller carries
        // on with its next line.
        ASSERT_TRUE(sheet->sheetIsOpen());
        ASSERT_EQ(sheet->tag(), tagging->lastTagCreated());
        // The name is typed first; leaving its field fills the others.
        sheet->form()->name->setText(name);
        // Setting the text from code does not leave the field, so the end of editing is called by
        // hand. It passes the name to the tag and looks the person up in the address book.
        sheet->nameShouldEndEditing();
        TagTokenField *field = sheet->form()->groups;
        // The text goes through the field's own parsing, as typed text would: "Choir, Work"
        // becomes two groups.
        field->setRepresentedObjects(field->objectsForEditedText(groups));
    }
    QStringList names() const
    {
        QStringList list;
        for (const TagPtr &tag : manager().tags())
            list << tag->name();
        return list;
    }
    QStringList groupNames() const
    {
        QStringList list;
        for (const GroupPtr &group : manager().groups())
            list << group->name();
        return list;
    }
};

TEST_F(NewTagSheetTest, CancelLeavesTheLibraryAsItWas)
{
    nameFaceAsNewTag(QStringLiteral("Dora"), QStringLiteral("Choir"));
    // Zero ends the sheet as Cancel; OKTag ends it as OK.
    sheet->close(0);
    EXPECT_FALSE(sheet->sheetIsOpen());
    EXPECT_EQ(names(), QStringList({"Anna", "Bert", "Cleo"}));
    EXPECT_FALSE(face->isTagged());
    EXPECT_TRUE(groupNames().isEmpty()) << "groups typed on the sheet are forgotten";
    // groupNames() reads only the library's groups, so the temporary ones need a check of their
    // own.
    EXPECT_TRUE(manager().tempGroups().isEmpty());
    EXPECT_TRUE(contacts.calls.isEmpty());
    EXPECT_EQ(sheet->tag(), nullptr);
}

// A name typed on the face itself: taken at once without the sheet; with it, the sheet opens with the name,
// and the address book's person of that name fills the other fields.
TEST_F(NewTagSheetTest, ANameTypedOnTheFaceNamesItWithOrWithoutTheSheet)
{
    defaults().setBool(false, QStringLiteral("KXPrefNewTagPromptCheckBox"));
    manager().selectBoxes({face});
    // The spaces around the name are dropped: the tag is called "Eileen".
    tagging->processSelectedBoxesForNewTagNamed(QStringLiteral(" Eileen "));
    EXPECT_FALSE(sheet->sheetIsOpen());
    EXPECT_EQ(names(), QStringList({"Anna", "Bert", "Cleo", "Eileen"}));
    EXPECT_TRUE(face->isTagged());
    // Frees the face again, so that the second half can name it afresh.
    step([&] { manager().deleteTagFromLibrary(manager().tags().last()); });

    defaults().setBool(true, QStringLiteral("KXPrefNewTagPromptCheckBox"));
    TagContactsHooks::Person eileen;
    eileen.firstName = QStringLiteral("Eileen");
    eileen.emails = {QStringLiteral("eileen@example.org")};
    contacts.people = {eileen};
    manager().selectBoxes({face});
    // Nothing ends the editing of the name here: the other fields must be filled by the opening of
    // the sheet itself.
    tagging->processSelectedBoxesForNewTagNamed(QStringLiteral("Eileen"));
    ASSERT_TRUE(sheet->sheetIsOpen());
    EXPECT_EQ(sheet->form()->name->text(), QStringLiteral("Eileen"));
    EXPECT_EQ(sheet->form()->emails->tokenText(), QStringLiteral("eileen@example.org"));
    sheet->close(NewTagController::OKTag);
    EXPECT_EQ(names().last(), QStringLiteral("Eileen"));
    EXPECT_TRUE(face->isTagged());
}

// The name goes between the name field's tokens and the tag through the transformer the program registers for
// it, both ways.
TEST_F(NewTagSheetTest, TheNameGoesThroughTheStringArrayTransformer)
{
    const QString name = QStringLiteral("KXStringArrayTransformer");
    // The registration is shared by the whole program, so the transformer found here is kept and
    // put back at the end.
    const auto registered = platform::ValueTransformer::valueTransformerForName(name);
    platform::ValueTransformer::setValueTransformer(std::make_shared<MarkingTransformer>(), name);
    // The typed name has mixed case, so it differs from both results and a way that skips the
    // transformer shows up.
    nameFaceAsNewTag(QStringLiteral("Dora Lind"));
    EXPECT_EQ(sheet->tag()->name(), QStringLiteral("DORA LIND"));
    EXPECT_EQ(sheet->form()->name->currentObjects(), QVariantList({QStringLiteral("dora lind")}));
    sheet->close(NewTagController::OKTag);
    // Put back only after OK, so that the closing of the sheet still runs with the marking
    // transformer.
    platform::ValueTransformer::setValueTransformer(registered, name);
    EXPECT_EQ(names().last(), QStringLiteral("DORA LIND"));
    EXPECT_EQ(face->tag(), manager().tags().last());
}

// Rule 0 sets the picture though the person has one; rule 1 sets it for false but not for true or
// for no person found; rule 2 leaves it out even for a person without one.
TEST_F(NewTagSheetTest, OKWithANewNameAddsTheTagItsContactAndItsGroups)
{
    // The address-book picture by the user's rule: always, only for a person found without one, or never.
    const struct
    {
        int rule;
        std::optional<bool> personHasImage;
        bool picture;
    } cases[] = {{0, true, true}, {1, false, true}, {1, true, false}, {1, {}, false}, {2, false, false}};
    for (const auto &c : cases) {
        defaults().setInteger(c.rule, QStringLiteral("KXPrefABImageUpdateIndex"));
        contacts.personHasImage = c.personHasImage;
        contacts.calls.clear();
        // The case's index makes the name, Dora0 to Dora4; none of them begins an existing tag's
        // name, so the second sheet stays away.
        const QString name = QStringLiteral("Dora%1").arg(&c - cases);
        nameFaceAsNewTag(name, QStringLiteral("Choir, Work"));
        sheet->close(NewTagController::OKTag);
        EXPECT_FALSE(sheet->sheetIsOpen());
        EXPECT_FALSE(sheet->duplicateSheetIsOpen());
        EXPECT_EQ(names().last(), name);
        EXPECT_TRUE(face->isTagged());
        // The contact comes first and the picture after it; the list is compared in order.
        QStringList expected {"contact " + name};
        if (c.picture)
            expected << "picture " + name;
        EXPECT_EQ(contacts.calls, expected) << "rule " << c.rule;
        // The same two groups are typed each round, and no round may leave doubles of them.
        EXPECT_EQ(groupNames(), QStringList({"Choir", "Work"}));
        step([&] { manager().deleteTagFromLibrary(manager().tags().last()); });
    }
}

// The typed name is compared with the beginning of each tag's name, ignoring case and accents:
// "ann", "ANN" and "Ánn" all find "Anna". Merge gives the face the tag found; Keep adds the new
// tag all the same.
TEST_F(NewTagSheetTest, ANameThatBeginsLikeATagsLeadsToTheMergeOrKeepSheet)
{
    struct Case
    {
        QString name;
        bool merge;
        QStringList names;
        QStringList calls;
        // With -1 no gap is pointed at and a kept tag goes to the end, as "Ánn" does; with -3
        // "ANN" lands at index 1, between Anna and Bert.
        int hovered = -1; // the grid's gap under the pointer when the face is named, as the grid answers it
    };
    const Case cases[] = {
        {QStringLiteral("ann"), true, {"Anna", "Bert", "Cleo"}, {}},
        {QStringLiteral("ANN"), false, {"Anna", "ANN", "Bert", "Cleo"}, {"contact ANN"}, -3}, // the gap before Bert
        {QStringLiteral("Ánn"), false, {"Anna", "Bert", "Cleo", "Ánn"}, {"contact Ánn"}},
    };
    for (const Case &c : cases) {
        contacts.calls.clear();
        // Each round takes a new face, since a merge leaves the last one tagged as Anna.
        face = addBox(photo, 0.2 + 0.1 * double(&c - cases));
        MUPhotoView::Items shown;
        for (const TagPtr &tag : manager().tags())
            shown.append(tag);
        // The grid must show the library's present tags for the hovered gap to stand for a place
        // among them.
        grid->setPhotosArray(shown);
        grid->setHoveredIndex(c.hovered);
        nameFaceAsNewTag(c.name);
        sheet->close(NewTagController::OKTag);
        ASSERT_TRUE(sheet->duplicateSheetIsOpen()) << qPrintable(c.name);
        EXPECT_FALSE(sheet->sheetIsOpen());
        DuplicateTagSheet &chooser = *sheet->duplicateTagWindow();
        EXPECT_EQ(chooser.duplicateTagText->stringValue(),
                  QStringLiteral("Tags named '%1' already exist.").arg(c.name));
        // Only matching tags are offered, not the whole library.
        ASSERT_EQ(chooser.existingTags->tagList().size(), 1);
        EXPECT_EQ(chooser.existingTags->tagList().first()->name(), QStringLiteral("Anna"));
        EXPECT_EQ(names().size(), 3) << "nothing is added while the chooser is open";
        if (c.merge)
            step([&] { sheet->mergeDuplicateTags(); });
        else
            sheet->closeDuplicateTagSheet();
        EXPECT_FALSE(sheet->duplicateSheetIsOpen());
        EXPECT_EQ(names(), c.names) << qPrintable(c.name);
        EXPECT_EQ(contacts.calls, c.calls) << "keeping makes a contact but sets no picture";
        EXPECT_TRUE(face->isTagged());
        if (c.merge)
            EXPECT_EQ(face->tag()->name(), QStringLiteral("Anna"));
        else
            step([&] { manager().deleteTagFromLibrary(face->tag()); });
    }
}

TEST_F(NewTagSheetTest, AnEmptyNameMatchesNoTag)
{
    // Every string begins with the empty one, so a bare prefix test would offer all three tags. An
    // empty name has to count as matching none, and the tag is still added as the fourth.
    nameFaceAsNewTag(QString());
    sheet->close(NewTagController::OKTag);
    EXPECT_FALSE(sheet->duplicateSheetIsOpen());
    EXPECT_EQ(names().size(), 4);
    EXPECT_TRUE(NewTagController::tagsWhoseNameBeginsWith(QString()).isEmpty());
}

TEST_F(NewTagSheetTest, TheLookUpNeedsTheFirstAndLastNameOfThePerson)
{
    auto person = [](const QString &first, const QString &last) {
        TagContactsHooks::Person p;
        p.firstName = first;
        p.lastName = last;
        p.emails = {first.toLower() + QStringLiteral("@example.org")};
        return p;
    };
    struct Case
    {
        QString typed;
        QList<TagContactsHooks::Person> people;
        QStringList emails;
    };
    // "Dora" alone does not find Dora Lind, but does find a Dora without a last name. Case and
    // accents are ignored, so "dóra LIND" finds her, and "* *" is taken literally, not as a
    // pattern that fits anyone.
    const Case cases[] = {
        {QStringLiteral("Dora Lind"), {person("Dora", "Lindqvist"), person("Dora", "Lind")}, {"dora@example.org"}},
        {QStringLiteral("Dora"), {person("Dora", "Lind")}, {}},
        {QStringLiteral("Dora"), {person("Dora", "")}, {"dora@example.org"}},
        {QStringLiteral("dóra LIND"), {person("Dora", "Lind")}, {"dora@example.org"}},
        {QStringLiteral("* *"), {person("Dora", "Lind")}, {}},
    };
    for (const Case &c : cases) {
        contacts.people = c.people;
        nameFaceAsNewTag(c.typed);
        // The helper has already ended the editing once; a second time must not add the address
        // again.
        sheet->nameShouldEndEditing();
        EXPECT_EQ(sheet->tag()->emails(), c.emails) << qPrintable(c.typed);
        // The tag keeps the spelling typed, even where the address book's differs, as with "dóra
        // LIND".
        EXPECT_EQ(sheet->tag()->name(), c.typed);
        EXPECT_EQ(sheet->form()->emails->tokenText(), c.emails.join(", "));
        // Cancel keeps the tag out of the library and leaves the face unnamed for the next round.
        sheet->close(0);
    }
}

TEST_F(NewTagSheetTest, WithoutThePromptTheTagIsAddedAtOnce)
{
    defaults().setBool(false, QStringLiteral("KXPrefNewTagPromptCheckBox"));
    manager().selectBoxes({face});
    tagging->processSelectedBoxesForTag(nullptr);
    EXPECT_FALSE(sheet->sheetIsOpen());
    EXPECT_EQ(names().size(), 4);
}

TEST_F(NewTagSheetTest, ATypedAddressThatIsNoneIsRefusedAndNothingIsAdded)
{
    nameFaceAsNewTag(QStringLiteral("Dora"));
    TagTokenField *emails = sheet->form()->emails;
    const auto type = [&](const QString &text) { emails->setRepresentedObjects(emails->objectsForEditedText(text)); };
    // No @ at all, a good address beside a bad one, and a domain without a dot. In the second case
    // the good address is not taken on its own either: the tag's list stays empty.
    for (const char *typed : {"dora", "dora@example.org, dora at example", "dora@localhost"}) {
        type(QString::fromLatin1(typed));
        sheet->close(NewTagController::OKTag);
        // A refusal leaves the sheet open, which lets the next round type into the same field
        // without naming the face again.
        EXPECT_TRUE(sheet->sheetIsOpen()) << typed;
        EXPECT_FALSE(sheet->form()->emailRefusal->isHidden()) << typed;
        EXPECT_TRUE(sheet->tag()->emails().isEmpty()) << typed;
        EXPECT_EQ(names().size(), 3) << typed;
        EXPECT_TRUE(contacts.calls.isEmpty()) << typed;
    }
    EXPECT_TRUE(sheet->form()->emailRefusal->text().contains(QStringLiteral("dora@localhost")));

    type(QStringLiteral("dora@example.org"));
    sheet->close(NewTagController::OKTag);
    EXPECT_FALSE(sheet->sheetIsOpen());
    ASSERT_EQ(names().size(), 4);
    EXPECT_EQ(manager().tags().last()->emails(), QStringList({"dora@example.org"}));
}

// The sheet is as tall as what it shows, with no empty band under its fields: it grows for the refusal and
// shrinks back once the address is mended, its top edge kept where it hangs.
TEST_F(NewTagSheetTest, TheSheetIsAsTallAsWhatItShows)
{
    nameFaceAsNewTag(QStringLiteral("Dora"));
    TagSheetWindow &window = *sheet->window();
    // Layout runs from posted events, and handling one can post another, so a single round might
    // measure a half-finished sheet.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    // From the lowest line of the form (the boxes, or the refusal above them) to the buttons.
    const auto gapAboveOK = [&] {
        const QWidget *ok = window.defaultButton();
        const QWidget *person = sheet->form()->placeOf(sheet->form()->person);
        // Both points are in window coordinates with y growing downwards: the button's top less
        // the bottom of the person line. A negative result would mean that they overlap.
        return ok->mapTo(&window, QPoint()).y() - person->mapTo(&window, QPoint(0, person->height())).y();
    };
    settle();
    const QRectF plain = window.frame();
    EXPECT_GE(gapAboveOK(), 0);
    EXPECT_LE(gapAboveOK(), 16);

    TagTokenField *emails = sheet->form()->emails;
    emails->setRepresentedObjects(emails->objectsForEditedText(QStringLiteral("dora at example")));
    sheet->close(NewTagController::OKTag);
    settle();
    EXPECT_GT(window.frame().height(), plain.height() + 10);
    // The frame's y is its lower edge here, so y plus height is the upper one. A sheet that grows
    // by 20 points must have its y lowered by 20.
    EXPECT_DOUBLE_EQ(window.frame().top() + window.frame().height(), plain.top() + plain.height()) << "top edge";
    EXPECT_LE(gapAboveOK(), 16);

    emails->setRepresentedObjects(emails->objectsForEditedText(QStringLiteral("dora@example.org")));
    // The check is called directly because OK would accept the mended address and close the sheet
    // before it could be measured.
    sheet->form()->showEmailRefusal(*sheet->tag());
    settle();
    EXPECT_EQ(window.frame(), plain);
}

// Close Window on a sheet ends it as its own buttons do (the new-tag sheet as Cancel, the chooser as Keep), so
// that the window it hangs from takes clicks again; a chosen tag deleted while the chooser is open takes no face.
TEST_F(NewTagSheetTest, CloseWindowEndsEachSheetAndAChosenTagDeletedMeanwhileTakesNothing)
{
    platform::Window mainWindow(QRectF(0, 0, 900, 700));
    // Replaces the fixture's controller; the tagging delegate opens this one from now on.
    sheet = std::make_unique<NewTagController>(&mainWindow);
    const auto tagNamed = [&](const QString &name) {
        for (const TagPtr &tag : manager().tags())
            if (tag->name() == name)
                return tag;
        // A null tag when the library has none of that name.
        return TagPtr();
    };

    nameFaceAsNewTag(QStringLiteral("Dora"));
    ASSERT_TRUE(platform::Sheet::blocksInput(&mainWindow));
    sheet->window()->performClose();
    EXPECT_FALSE(sheet->sheetIsOpen());
    EXPECT_FALSE(platform::Sheet::blocksInput(&mainWindow));
    EXPECT_EQ(names(), QStringList({"Anna", "Bert", "Cleo"}));
    EXPECT_FALSE(face->isTagged());

    const struct
    {
        QString name;
        QString offered;
        bool merge; // Merge pressed, else Close Window
    } cases[] = {{QStringLiteral("Ann"), QStringLiteral("Anna"), false},
                 {QStringLiteral("Ber"), QStringLiteral("Bert"), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.name));
        // The face comes into the second round already named "Ann" and is named anew from there.
        nameFaceAsNewTag(c.name);
        sheet->close(NewTagController::OKTag);
        ASSERT_TRUE(sheet->duplicateSheetIsOpen());
        ASSERT_TRUE(platform::Sheet::blocksInput(&mainWindow));
        // The chooser still lists this tag when it is deleted, so Merge has nothing left in the
        // library to give the face: for "Ber" the result is a tag "Ber", not "Bert".
        step([&] { manager().deleteTagFromLibrary(tagNamed(c.offered)); });
        if (c.merge)
            step([&] { sheet->mergeDuplicateTags(); });
        else
            sheet->duplicateTagWindow()->performClose();
        EXPECT_FALSE(sheet->duplicateSheetIsOpen());
        EXPECT_FALSE(platform::Sheet::blocksInput(&mainWindow));
        ASSERT_TRUE(face->isTagged());
        EXPECT_EQ(face->tag()->name(), c.name) << "the face keeps the name it was given";
        // The face's tag must be in the library too, not merely be held by the face.
        EXPECT_TRUE(manager().tags().contains(face->tag()));
    }
}

} // namespace new_tag_sheet_test
