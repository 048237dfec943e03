/*
 * Drives the new-tag sheet, the duplicate chooser and the tag editor within the test process,
 * through the program's own controller. The fixture writes a small library, starts the program and
 * then hands the contacts manager an address book made in a temporary folder. The tests open a
 * window by a menu command, a show command or by tagging a selected face, fill its form, end the
 * name's editing by a direct call, and answer with the controller's close methods. What they check
 * is the shared library, the form or the drawn picture. The library is one shared object, so a
 * later step in a test sees what earlier ones left there.
 */
#include "ShellFixture.h"

#include "HandHoldingController.h"
#include "HelpViewer.h"
#include "MainGrids.h"
#include "MenuCommands.h"
#include "PreferencesGuideService.h"
#include "PrefsController.h"
#include "ShowCommand.h"
#include "TagSheets.h"
#include "TestSupport.h"

#include <AddressBook.h>
#include <ContactsManager.h>
#include <DuplicateTagMatrix.h>
#include <DuplicateTagSheet.h>
#include <HUDButton.h>
#include <KXPopupWindow.h>
#include <NewTagController.h>
#include <PrefsWindow.h>
#include <TagDetailsForm.h>
#include <TagEditController.h>
#include <TagEditMatrix.h>
#include <TagNameLookup.h>
#include <TagTokenField.h>
#include <TagView.h>
#include <TagViewDelegate.h>
#include <UserDefaults.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

// A card that tries everything: markup in the names, a script as an address, a huge note, control characters.
const char HostileCard[] = "BEGIN:VCARD\r\n"
                           "VERSION:3.0\r\n"
                           "N:<b>Mallory</b>;Eve;;;\r\n"
                           "FN:Eve <b>Mallory</b>\r\n"
                           "EMAIL;TYPE=INTERNET:\"><script>alert(1)</script>@example.org\r\n"
                           "ADR;TYPE=HOME:;;<img src=x onerror=alert(1)>;file:///etc/passwd;;;\\n\\n\r\n"
                           "CATEGORIES:<i>Group</i>,,\r\n"
                           "NOTE:%1\r\n"
                           "END:VCARD\r\n";

} // namespace

// The program with three photos of two faces each, "Anna" naming the first face, and the address book made
// of the contact fixture cards and a hostile one.
class TagSheetsTest : public ShellFixture
{
protected:
    // The fixture owns the address book, while the contacts manager is given a bare pointer to it.
    // The book must therefore stay alive until that pointer has been taken back in TearDown.
    std::unique_ptr<platform::AddressBook> book;

    // The library and the settings are written before start(), so that the program finds them when
    // it comes up. The address book follows once the program is running.
    void SetUp() override
    {
        ShellFixture::SetUp();
        writeLibrary(3, 2, true);
        setDefault(QStringLiteral("KXManaged"), true);
        setDefault(QStringLiteral("KXPrefNewTagPromptCheckBox"), true);
        start();
        // A few rounds of the event loop let work queued during the start run before a test looks
        // at the windows.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // The cards are copied to a folder of their own, so that the hostile card can be added
        // without changing the shared fixtures.
        const QString folder = testsupport::makeTempDir(QStringLiteral("contacts"));
        const QDir fixtures(testsupport::fixturePath(QStringLiteral("contacts")));
        for (const QString &name : fixtures.entryList({"*.vcf"}, QDir::Files))
            QFile::copy(fixtures.filePath(name), folder + u'/' + name);
        QFile hostile(folder + QStringLiteral("/hostile.vcf"));
        ASSERT_TRUE(hostile.open(QIODevice::WriteOnly));
        // The replacement is made in a temporary copy, so the constant keeps its %1. The note
        // becomes 100000 letters on one unfolded line.
        hostile.write(QByteArray(HostileCard).replace("%1", QByteArray(100000, 'n')));
        hostile.close();
        // The book is made only after the last card has been written and its file closed, so the
        // folder is complete whenever the book reads it.
        book = std::make_unique<platform::AddressBook>(folder);
        ContactsManager::sharedManager().setAddressBook(book.get());
    }
    // The order matters: the manager lets go of the book first, the program is taken down next,
    // and the book is freed last. Google Test also runs this after a fatal failure in SetUp, when
    // the book may still be null.
    void TearDown() override
    {
        ContactsManager::sharedManager().setAddressBook(nullptr);
        for (const char *key : {"KXPrefNewTagPromptCheckBox"})
            platform::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
        ShellFixture::TearDown();
        book.reset();
    }
    TagSheets &sheets() { return *controller->tagSheets(); }
    TagViewDelegate &tagging() { return *controller->grids()->tagViewDelegate(); }
    ObjectManager &library() { return ObjectManager::sharedManager(); }
    // Answers the first untagged face in the library's order, or null when each face has a tag.
    // The fixture starts with six faces, one of them Anna's, so five are waiting.
    BoxPtr waitingFace()
    {
        for (const BoxPtr &box : library().boxes())
            if (!box->isTagged())
                return box;
        return nullptr;
    }
    // The names keep the library's order and any duplicates, so comparing with a list also checks
    // the order and that nothing was added twice.
    QStringList tagNames()
    {
        QStringList names;
        for (const TagPtr &tag : library().tags())
            names << tag->name();
        return names;
    }
};

// The rows share one library and build on each other, so their order counts. Cancel leaves Anna
// alone, OK adds Bo, merging "an" adds no tag, and keeping "an" separate adds it as a third. A row
// that is moved or inserted changes the lists expected after it.
TEST_F(TagSheetsTest, NamingAFaceAsANewTagOpensTheSheetAndItsAnswerDecides)
{
    NewTagController &sheet = *sheets().newTagController();
    // OK (1), Cancel (0), and the chooser's merge (2, 3) and keep (2, 4), through the program's own wiring.
    struct Case
    {
        QString name;
        // The answers hold the sheet by reference and run only when the loop calls them, after the
        // name has been entered.
        std::function<void()> answer;
        QStringList tags;
    };
    const Case cases[] = {
        {QStringLiteral("Bo"), [&] { sheet.close(0); }, {"Anna"}},
        {QStringLiteral("Bo"), [&] { sheet.close(NewTagController::OKTag); }, {"Anna", "Bo"}},
        {QStringLiteral("an"),
         [&] {
             // For a name like an existing tag's, OK does not finish the matter: the chooser still
             // waits for an answer, so this row needs a second call.
             sheet.close(NewTagController::OKTag);
             sheet.mergeDuplicateTags();
         },
         {"Anna", "Bo"}},
        {QStringLiteral("an"),
         [&] {
             sheet.close(NewTagController::OKTag);
             // Closing the chooser keeps the new tag separate, which is why "an" is expected
             // beside Anna here.
             sheet.closeDuplicateTagSheet();
         },
         {"Anna", "Bo", "an"}},
    };
    for (const Case &c : cases) {
        // The face is looked up anew for each row, because an answer that names it takes it out of
        // the waiting ones. The cancelled row leaves its face waiting for the next.
        const BoxPtr face = waitingFace();
        ASSERT_TRUE(face);
        library().selectBoxes({face});
        // Null stands for no existing tag, so the selected face needs a new one and the sheet
        // opens to ask for its name.
        tagging().processSelectedBoxesForTag(nullptr);
        ASSERT_TRUE(sheet.sheetIsOpen());
        sheet.form()->name->setText(c.name);
        // The text was set from code, without a user leaving the field. This call stands in for
        // that, so that the controller takes up the name before the answer comes.
        sheet.nameShouldEndEditing();
        c.answer();
        EXPECT_FALSE(sheet.sheetIsOpen());
        EXPECT_FALSE(sheet.duplicateSheetIsOpen());
        EXPECT_EQ(tagNames(), c.tags) << qPrintable(c.name);
        // Each row must begin with just its own face selected.
        library().clearSelectedBoxes();
    }
}

TEST_F(TagSheetsTest, TheTagInfoCommandOpensTheEditorAndItFillsFromTheAddressBook)
{
    TagEditController &editor = *sheets().tagEditController();
    // First performed with nothing selected: the command must then leave the editor closed.
    controller->menuCommands()->perform(MenuCommand::TagInfo);
    EXPECT_FALSE(editor.isOpen()) << "no tag is selected";

    tagging().selectTagInTagGrid(library().tags().first());
    controller->menuCommands()->perform(MenuCommand::TagInfo);
    ASSERT_TRUE(editor.isOpen());
    EXPECT_EQ(editor.selectedTag()->name(), QStringLiteral("Anna"));

    // The new name is that of a contact in the fixture cards. Ending the edit looks it up, and the
    // address, city and note are expected in the tag before OK is pressed.
    editor.form()->name->setText(QStringLiteral("Anna Berg"));
    editor.nameShouldEndEditing();
    // The pointer is kept so that the same tag can be checked after the editor has closed.
    const TagPtr anna = editor.selectedTag();
    EXPECT_TRUE(anna->emails().contains(QStringLiteral("anna@example.org")));
    EXPECT_EQ(anna->city(), QStringLiteral("Uppsala"));
    EXPECT_TRUE(anna->note().startsWith(QStringLiteral("Sings alto")));

    // The hostile card's values come in as plain texts and stay texts.
    editor.form()->name->setText(QStringLiteral("Eve <b>Mallory</b>"));
    // Ending the edit again makes the lookup run for the hostile card, on the tag already filled
    // from Anna Berg's. The name must come through with its markup characters unchanged.
    editor.nameShouldEndEditing();
    EXPECT_EQ(anna->name(), QStringLiteral("Eve <b>Mallory</b>"));
    editor.closeTagEditor(TagEditController::OKTag);
    EXPECT_FALSE(editor.isOpen());

    // Nothing is edited this time, so Cancel has only the state at opening to go back to, and that
    // must include the name committed by the OK before.
    editor.showTagEditor();
    editor.closeTagEditor(TagEditController::CancelTag);
    EXPECT_EQ(anna->name(), QStringLiteral("Eve <b>Mallory</b>")) << "Cancel keeps what OK committed";
}

TEST_F(TagSheetsTest, ShowOpensTheEditorTheSheetAndTheChooser)
{
    // A name that no tag has makes the command answer false, so a caller can tell that nothing was
    // shown.
    EXPECT_FALSE(ShowCommand::show(controller.get(), QStringLiteral("tag-editor:Nobody")));
    EXPECT_TRUE(ShowCommand::show(controller.get(), QStringLiteral("tag-editor:Anna")));
    EXPECT_TRUE(sheets().tagEditController()->isOpen());
    // Each window is closed before the next is asked for, so that a check cannot be met by one
    // left open.
    sheets().tagEditController()->closeTagEditor(0);

    EXPECT_TRUE(ShowCommand::show(controller.get(), QStringLiteral("new-tag")));
    EXPECT_TRUE(sheets().newTagController()->sheetIsOpen());
    sheets().newTagController()->close(0);

    EXPECT_TRUE(ShowCommand::show(controller.get(), QStringLiteral("duplicate-chooser")));
    EXPECT_TRUE(sheets().newTagController()->duplicateSheetIsOpen());
    // The library holds only Anna, so she is the single candidate the chooser can offer.
    EXPECT_EQ(sheets().newTagController()->duplicateTagWindow()->existingTags->tagList().size(), 1);
}

// The "?" beside "Share photos automatically" opens the help on automatic sharing, in the editor and in the sheet.
TEST_F(TagSheetsTest, TheQuestionMarkOfTheEditorAndTheSheetOpensTheAutomaticSharingHelp)
{
    // The pages are collected here in place of being shown, so the clicks can be compared as
    // addresses.
    QList<QUrl> shown;
    controller->menuCommands()->setHelpPageViewerForTesting([&](const QUrl &page) { shown << page; });
    const QUrl section = HelpViewer::pageForPath(TagEditController::AutoshareHelpPath);
    // Without this check a lost section would go unnoticed: the clicks are compared with this same
    // address, and both could lack the fragment.
    ASSERT_EQ(section.fragment(), QStringLiteral("automatic-sharing"));

    ASSERT_TRUE(ShowCommand::show(controller.get(), QStringLiteral("tag-editor:Anna")));
    sheets().tagEditController()->form()->autoshareHelp->performClick();
    EXPECT_EQ(shown, QList<QUrl> {section});
    sheets().tagEditController()->closeTagEditor(0);

    ASSERT_TRUE(ShowCommand::show(controller.get(), QStringLiteral("new-tag")));
    sheets().newTagController()->form()->autoshareHelp->performClick();
    // The list is not emptied between the two windows, so the sheet's click must add a second,
    // equal entry to the editor's.
    EXPECT_EQ(shown, QList<QUrl>({section, section}));
    sheets().newTagController()->close(0);
}

// The buttons beside the auto-share hints lead where the hints say: Sign In... to the guide's sign-in step,
// Preferences... to the General preferences, from the editor and from the sheet alike.
TEST_F(TagSheetsTest, TheAutoshareHintButtonsOpenTheSignInAndThePreferences)
{
    // The controller holds its services by their interface. The guide and the preferences window
    // are reached through the concrete class, so the test stops if another service is in place.
    auto *preferences = dynamic_cast<PreferencesGuideService *>(controller->services().preferences.get());
    ASSERT_TRUE(preferences);
    for (const char *opened : {"tag-editor:Anna", "new-tag"}) {
        SCOPED_TRACE(opened);
        // At the second round this also proves that the clean-up of the first worked; otherwise
        // windows left open would satisfy the checks below.
        ASSERT_FALSE(preferences->guide().loginOnly() || preferences->preferencesWindowVisible());
        ASSERT_TRUE(ShowCommand::show(controller.get(), QLatin1String(opened)));
        // Both controllers use the same form class, so one set of clicks serves the editor and the
        // sheet.
        TagDetailsForm *form = QLatin1String(opened) == QLatin1String("new-tag") ? sheets().newTagController()->form()
                                                                                 : sheets().tagEditController()->form();
        form->autoshareLoginButton->performClick();
        HandHoldingController &guide = preferences->guide();
        EXPECT_TRUE(guide.loginOnly() && guide.kxLoginWindow->isVisible()) << "Sign In... opened no sign-in";
        form->autosharePrefButton->performClick();
        EXPECT_TRUE(preferences->preferencesWindowVisible()) << "Preferences... opened no preferences";
        EXPECT_EQ(preferences->prefsController().shownPaneIdentifier(), PrefsController::ToolbarGeneral);
        // Both the sign-in and the preferences are put away, since the next round requires neither
        // to be showing.
        guide.skipClicked();
        preferences->prefsController().window()->orderOut();
        if (QLatin1String(opened) == QLatin1String("new-tag"))
            sheets().newTagController()->close(0);
        else
            sheets().tagEditController()->closeTagEditor(0);
    }
}

// The editor on a person with three faces, the new-tag sheet and the chooser, drawn as the program shows them;
// the pictures go to a folder named in the test's output.
TEST_F(TagSheetsTest, TheSheetsShowTheFacesAndFields)
{
    const QString folder = QFileInfo(libraryDir).path() + QStringLiteral("/Faces");
    QDir().mkpath(folder);
    QImage portrait(testsupport::fixturePath(QStringLiteral("faces/astronaut.png")));
    ASSERT_FALSE(portrait.isNull());
    QList<BoxPtr> faces;
    // Four photos are made from one portrait, with the odd ones mirrored and the crops shifted by
    // 8 pixels each, so that the faces differ. The crop for the last one starts at 150 + 8 * 3 =
    // 174.
    for (int i = 0; i < 4; ++i) {
        const QString path = folder + QStringLiteral("/astronaut%1.png").arg(i);
        (i % 2 ? portrait.mirrored(true, false) : portrait).save(path);
        PhotoPtr photo = Photo::createWithPath(path);
        library().addPhotoToLibrary(photo);
        // The rectangle is given in fractions of the photo, not in pixels; its left edge moves
        // from 0.33 for the first to 0.36 for the fourth.
        BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.33 + 0.01 * i, 0.55, 0.3, 0.35), photo);
        library().addBoxToPhoto(box, photo);
        // The face picture as face detection leaves it in the package.
        QDir().mkpath(QFileInfo(box->imagePath()).path());
        (i % 2 ? portrait.mirrored(true, false) : portrait).copy(150 + 8 * i, 60, 200, 200).save(box->imagePath());
        faces.append(box);
    }
    // Takes faces 0 to 2. The fourth stays without a tag, so the editor must show three icons and
    // not four.
    TagPtr astrid = Tag::createWithBoxes(faces.mid(0, 3));
    astrid->setName(QStringLiteral("Astrid Nilsson"));
    astrid->setPerson(true);
    astrid->setEmails({QStringLiteral("astrid@example.org")});
    library().addTagToLibrary(astrid);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();

    const QString asked = qEnvironmentVariable("CORVANE_SHEETS_PICTURES");
    // An unset variable and an empty one both read as empty, and then a temporary folder is used.
    const QString out = asked.isEmpty() ? testsupport::makeTempDir(QStringLiteral("sheets")) : asked;
    ASSERT_TRUE(ShowCommand::show(controller.get(), QStringLiteral("tag-editor:Astrid Nilsson")));
    TagEditController &editor = *sheets().tagEditController();
    QImage drawn = editor.window()->grab().toImage();
    drawn.save(out + QStringLiteral("/tag-editor.png"));
    // Each of the three icons shows its face (the portrait's skin is far from the panel's black).
    const QRectF iconArea = editor.scrollView()->convertRectToView(editor.scrollView()->bounds(), nullptr);
    // The loop below reads cells 0 to 2, so the test stops here if the matrix does not have them.
    ASSERT_EQ(editor.iconMatrix()->faceCount(), 3);
    for (unsigned cell = 0; cell < 3; ++cell) {
        const QRectF rect
            = editor.iconMatrix()->convertRectToView(editor.iconMatrix()->gridRectForIndex(cell), nullptr);
        // The cell's rectangle was converted to the window's coordinates; rectToQt turns it into
        // those of the grabbed picture, and the middle of the face is sampled.
        const QPoint centre = editor.window()->contentView()->rectToQt(rect).center().toPoint();
        // qGray runs from 0 to 255 and weighs red 11, green 16 and blue 5 out of 32. A skin tone
        // of 200, 150, 120 gives 162, while black gives 0, so 40 tells a drawn face from an empty
        // cell.
        EXPECT_GT(qGray(drawn.pixel(centre)), 40) << cell << " in " << iconArea.width();
    }
    editor.closeTagEditor(0);

    ASSERT_TRUE(ShowCommand::show(controller.get(), QStringLiteral("new-tag:Astrid")));
    sheets().newTagController()->window()->grab().toImage().save(out + QStringLiteral("/new-tag.png"));
    // "Astrid" is the first word of the existing "Astrid Nilsson", so OK must bring up the
    // chooser, which is then drawn as well.
    sheets().newTagController()->close(NewTagController::OKTag);
    ASSERT_TRUE(sheets().newTagController()->duplicateSheetIsOpen());
    sheets().newTagController()->duplicateTagWindow()->grab().toImage().save(
        out + QStringLiteral("/duplicate-chooser.png"));
    std::printf("pictures of the sheets in %s\n", qPrintable(out));
}

// The editor's lists complete from the contacts through the program's delegate; what is typed lands in the tag
// as before (groups as the library's groups, addresses and numbers as texts), and an address that is none is
// refused without touching the tag.
TEST_F(TagSheetsTest, TheEditorsListsAreTokenFieldsThatCompleteFromTheContacts)
{
    // The contacts must be read in first, as the completions checked below come from them.
    ContactsManager::sharedManager().importFromAddressBook();
    TagEditController &editor = *sheets().tagEditController();
    tagging().selectTagInTagGrid(library().tags().first());
    editor.showTagEditor();
    ASSERT_TRUE(editor.isOpen());
    TagDetailsForm &form = *editor.form();
    struct Case
    {
        TagTokenField *field;
        // The number that tells the form's lists apart; the loop checks that each field carries
        // its own.
        int fieldTag;
        QString typed;
        QString offered;
    };
    const Case cases[] = {
        {form.groups, 1, QStringLiteral("Work, ch"), QStringLiteral("Choir")},
        {form.emails, 2, QStringLiteral("\u00c4NG"), QStringLiteral("angel@example.org")},
        {form.mobiles, 3, QStringLiteral("+45"), QStringLiteral("+45 20 44 44 44")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.field->tag(), c.fieldTag);
        EXPECT_NE(c.field->delegate(), nullptr);
        EXPECT_TRUE(c.field->completionsForText(c.typed).contains(c.offered)) << qPrintable(c.typed);
    }

    // Does by calls what typing does: the field itself splits the text into its objects, which are
    // then set as its contents.
    const auto type = [](TagTokenField *field, const QString &text) {
        field->setRepresentedObjects(field->objectsForEditedText(text));
    };
    type(form.groups, QStringLiteral("Choir, Band"));
    // One good address beside a bad one: the whole list must be refused, so the tag gets neither.
    type(form.emails, QStringLiteral("anna@example.org, bea at example"));
    type(form.mobiles, QStringLiteral("+46 70 111"));
    editor.closeTagEditor(TagEditController::OKTag);
    const TagPtr anna = library().tagForName(QStringLiteral("Anna"));
    ASSERT_TRUE(anna);
    // A refused OK leaves the editor open with its contents, so the user can correct the list.
    EXPECT_TRUE(editor.isOpen()) << "refused";
    EXPECT_FALSE(form.emailRefusal->isHidden());
    EXPECT_TRUE(form.emailRefusal->text().contains(QStringLiteral("bea at example")));
    EXPECT_TRUE(anna->emails().isEmpty());

    // Only the addresses are entered again. The groups and the number checked below are those
    // typed before the refusal, so they must have survived it.
    type(form.emails, QStringLiteral("anna@example.org, bea@example.org"));
    editor.closeTagEditor(TagEditController::OKTag);
    EXPECT_FALSE(editor.isOpen());
    EXPECT_EQ(TagNameLookup::namesOfGroups(anna->groups()), QStringList({"Choir", "Band"}));
    EXPECT_TRUE(library().groupForName(QStringLiteral("Band"), false)) << "a typed group joins the library";
    EXPECT_EQ(anna->emails(), QStringList({"anna@example.org", "bea@example.org"}));
    EXPECT_EQ(anna->mobiles(), QStringList({"+46 70 111"}));
    // The capital "BE" must find the address in small letters that has just been committed.
    EXPECT_TRUE(form.emails->completionsForText(QStringLiteral("BE")).contains(QStringLiteral("bea@example.org")));
}
