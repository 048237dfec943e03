// The share tray: whose addresses a share goes to, the quick-add menu, and which photos a movie gets.
#include "ServiceStandIns.h"
#include "ShellFixture.h"

#include "ShareCommand.h"
#include "ShareTray.h"

#include <EzView.h>
#include <GenericTagDelegate.h>
#include <Group.h>
#include <KXBackgroundView.h>
#include <KXButton.h>
#include <KXScrollView.h>
#include <MUPhotoView.h>
#include <SharingShellHooks.h>
#include <TokenField.h>
#include <UserDefaults.h>

namespace {

// With isPerson false the tag stands for a place, which the quick-add test relies on: a group's
// places and "Everyone" leave such a tag out.
TagPtr person(const QString &name, const QStringList &emails, bool isPerson = true)
{
    TagPtr tag = Tag::create();
    tag->setName(name);
    tag->setEmails(emails);
    tag->setPerson(isPerson);
    return tag;
}

// Takes the place of the sharing manager and keeps only the arguments of the last call. Nothing is
// sent, so an empty `shared` means no share was asked for since the start or since a test cleared
// it.
class RecordingSharing : public standin::Sharing
{
public:
    void manualSharePhotos(const QList<PhotoPtr> &photos, const QStringList &emails) override
    {
        shared = photos;
        addresses = emails;
    }
    QList<PhotoPtr> shared;
    QStringList addresses;
};

} // namespace

class SharingTrayTest : public ShellFixture
{
protected:
    // The program started on a library of photos, sharing enabled, its sharing manager a recorder.
    RecordingSharing *startSharing(int photos)
    {
        // The default is set and the library written before start(), so that the program finds
        // both as it comes up. The recorder can only go in afterwards, through the controller.
        setDefault(QStringLiteral("KXCSEnableSharingCheckBox"), true);
        writeLibrary(photos);
        start();
        auto recorder = std::make_unique<RecordingSharing>();
        // The raw pointer is taken before the move, which leaves `recorder` null. The controller's
        // services own the object from then on, so a test must neither delete the pointer nor use
        // it once the services let go of it.
        RecordingSharing *sharing = recorder.get();
        controller->services().sharing = std::move(recorder);
        return sharing;
    }

    const ShareTrayViews &trayViews() const { return controller->shareTrayView()->views(); }
};

TEST(ShareAddressesTest, TrayPeopleAndTypedTokens)
{
    struct Row
    {
        const char *label;
        QList<TagPtr> people;
        QStringList tokens;
        QStringList expected;
    };
    const Row rows[] = {
        {"a person's empty first address", {person("Anna", {"", "anna@example.org"})}, {}, {"anna@example.org"}},
        {"an invalid token does not drop the ones after it",
         {},
         {"bob@example.org", "not an address", "carol@example.net"},
         {"bob@example.org", "carol@example.net"}},
        {"each address once, people first",
         {person("Anna", {"anna@example.org", "broken@"})},
         {" anna@example.org ", "dave@example.com"},
         {"anna@example.org", "dave@example.com"}},
        {"nothing", {}, {}, {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(AppController::shareAddresses(row.people, row.tokens), row.expected) << row.label;
}

TEST_F(SharingTrayTest, ShareButtonSendsTheSelectedPhotosAndClosesTheTray)
{
    writeLibrary(3);
    start();
    auto recorder = std::make_unique<RecordingSharing>();
    RecordingSharing *sharing = recorder.get();
    controller->services().sharing = std::move(recorder);
    int closed = 0;
    // A counter stands in for what closes the tray, so the closing can be checked without the tray
    // ever being opened.
    controller->setShareTrayCloser([&closed] { ++closed; });
    auto *grid = static_cast<MUPhotoView *>(window->gridPlaces().photoView);
    grid->setSelectionIndexes({0, 2});
    controller->shareTray().appendTags({person("Anna", {"anna@example.org"})});
    // Tag 2 is the share button. The returned list is empty as no entry needs mending, and the
    // addresses are those of the tray's people first, then the typed ones: anna, then bob.
    EXPECT_TRUE(controller->shareCloseButtons(2, true, {"bob@example.org"}).isEmpty());
    EXPECT_EQ(sharing->shared.size(), 2);
    EXPECT_EQ(sharing->addresses, (QStringList {"anna@example.org", "bob@example.org"}));
    EXPECT_EQ(closed, 1);
    // Closing buttons close without sharing.
    sharing->shared.clear();
    controller->shareCloseButtons(0, true, {});
    EXPECT_TRUE(sharing->shared.isEmpty());
    EXPECT_EQ(closed, 2);
}

TEST_F(SharingTrayTest, QuickAddSkipsPlacesAndDuplicates)
{
    writeLibrary(1);
    start();
    ObjectManager &library = ObjectManager::sharedManager();
    // None of the tags has an address, as quick-add goes by the tags themselves. Paris is the
    // place among them.
    const TagPtr anna = person("Anna", {}), paris = person("Paris", {}, false), bob = person("Bob", {});
    for (const TagPtr &tag : {anna, paris, bob})
        library.addTagToLibrary(tag);
    GroupPtr friends = Group::createWithName(QStringLiteral("Friends"));
    friends->addTag(bob);
    friends->addTag(paris);
    library.addGroupToLibrary(friends);
    // The positions in this list are the numbers shareQuickAdd takes: 0 is the blank title, 1 and
    // 2 are fixed, the library's group comes at 3 and "Everyone" after it at 4. Another group in
    // the library would change what 4 means.
    const QStringList values = controller->shareQuickAddValues();
    EXPECT_EQ(values,
              (QStringList {"", "People in selected photos", "People in visual search", "Friends", "Everyone"}));

    // Friends holds Bob and Paris, but only Bob is added.
    controller->shareQuickAdd(3);
    EXPECT_EQ(controller->shareTray().tags(), QList<TagPtr> {bob});
    // Bob is in the tray already and keeps his place; only Anna is appended, and Paris is left out
    // again.
    controller->shareQuickAdd(4);
    EXPECT_EQ(controller->shareTray().tags(), (QList<TagPtr> {bob, anna}));
    // The visual search is different: its tags are taken over as they are, so here the place Paris
    // does reach the share tray.
    controller->visualSearchTray().appendTags({paris});
    controller->shareQuickAdd(2);
    EXPECT_EQ(controller->shareTray().tags(), (QList<TagPtr> {bob, anna, paris}));
}

TEST_F(SharingTrayTest, MovieGetsTheGridsPhotosOrTheWholeLibrary)
{
    writeLibrary(3, 1);
    start();
    QStringList pictures;
    // No slideshow has the index -1, so the later check for 2 also proves that the export was
    // reached.
    int slideshowIndex = -1;
    controller->setMovieExportForTesting([&](const QString &, int index, const QStringList &p) {
        slideshowIndex = index;
        pictures = p;
    });
    setDefault(QStringLiteral("KXDefaultSlideshow"), 2);
    auto *grid = static_cast<MUPhotoView *>(window->gridPlaces().photoView);
    // The expected paths are read from the grid itself, so the test holds whatever order the grid
    // sorts its photos in.
    QStringList shown;
    for (const RecordPtr &record : grid->photosArray())
        shown << std::static_pointer_cast<Photo>(record)->imagePath();

    controller->saveQuickTimeMovie(QStringLiteral("/tmp/a.mov"));
    EXPECT_EQ(pictures, shown) << "no selection: every photo the grid shows, in its order";
    EXPECT_EQ(slideshowIndex, 2);
    grid->setSelectionIndexes({1});
    controller->saveQuickTimeMovie(QStringLiteral("/tmp/a.mov"));
    EXPECT_EQ(pictures, QStringList {shown.at(1)});
    // Away from the grid its last selection, photo 1, no longer narrows the movie. Only the number
    // of pictures is compared here, not their order.
    controller->showBoxSingleImageView();
    controller->saveQuickTimeMovie(QStringLiteral("/tmp/a.mov"));
    EXPECT_EQ(pictures.size(), 3) << "from the tagger: the whole library";
}

TEST_F(SharingTrayTest, TheShareButtonSlidesTheTrayOverTheFootOfThePhotoGrid)
{
    startSharing(2);
    ShareTray *tray = controller->shareTrayView();
    ASSERT_TRUE(tray);
    // Both frames are taken before the click, as the places to compare with and to return to. y
    // grows upwards, so a tray below the window's foot has a negative y.
    const QRectF closedTray = trayViews().panel()->frame(), fullGrid = window->gridPlaces().photoScrollView->frame();
    EXPECT_LT(closedTray.y(), 0) << "out of sight";
    EXPECT_EQ(trayViews().people()->emptyTagString(), QStringLiteral("Drag people here to share photos with them"));

    window->shareButton()->performClick();
    ASSERT_TRUE(tray->isOpen());
    EXPECT_EQ(trayViews().panel()->frame(), closedTray.translated(0, ShareTray::ShareTrayHeight));
    // Only the lower edge moves. With a tray 100 high, a grid at y 0 and 500 high would come to y
    // 100 and 400 high, its top staying where it was.
    EXPECT_EQ(window->gridPlaces().photoScrollView->frame(), fullGrid.adjusted(0, ShareTray::ShareTrayHeight, 0, 0));

    // Cancel closes it and gives the grid its room back, the people it held gone.
    controller->shareTray().appendTags({person("Anna", {"anna@example.org"})});
    trayViews().button(ShareTray::ShareCancelTag)->performClick();
    EXPECT_FALSE(tray->isOpen());
    EXPECT_EQ(trayViews().panel()->frame(), closedTray);
    EXPECT_EQ(window->gridPlaces().photoScrollView->frame(), fullGrid);
    EXPECT_TRUE(controller->shareTray().tags().isEmpty());
}

TEST_F(SharingTrayTest, WithSharingOffTheShareButtonAsksToSignInAndLeavesTheTrayClosed)
{
    writeLibrary(1);
    start();
    // Unlike startSharing, this test never turns the sharing default on. The button's state must
    // fall back to 0, or it would look pressed with no tray open.
    window->shareButton()->performClick();
    EXPECT_FALSE(controller->shareTrayView()->isOpen());
    EXPECT_EQ(window->shareButton()->state(), 0);
}

// Fifty typed addresses, three of them mistyped: nothing is shared and nothing the user gave is dropped, and
// the tray says which entries to mend; once mended, every address goes out.
TEST_F(SharingTrayTest, MistypedAddressesStopTheShareWithAMessageAndLoseNothing)
{
    RecordingSharing *sharing = startSharing(2);
    static_cast<MUPhotoView *>(window->gridPlaces().photoView)->setSelectionIndexes({1});
    ShareTray *tray = controller->shareTrayView();
    window->shareButton()->performClick();
    const TagPtr anna = person("Anna", {"anna@example.org"});
    controller->shareTray().appendTags({anna});
    QStringList typed;
    for (int i = 0; i < 50; ++i)
        typed << QStringLiteral("friend%1@example.org").arg(i);
    // The bad entries differ in kind: a domain without a dot, plain words, and nothing before the
    // @. They lie among valid ones, so a check that stopped at the first would miss the other two.
    typed[7] = QStringLiteral("friend7@example");
    typed[20] = QStringLiteral("no address at all");
    typed[41] = QStringLiteral("@example.org");
    tray->typeAddresses(typed);

    trayViews().button(ShareTray::ShareSendTag)->performClick();
    EXPECT_TRUE(sharing->shared.isEmpty());
    EXPECT_TRUE(tray->isOpen());
    const QString problem = trayViews().problemLine()->stringValue();
    EXPECT_FALSE(trayViews().problemLine()->isHidden());
    for (const char *entry : {"friend7@example", "no address at all", "@example.org"})
        EXPECT_TRUE(problem.contains(QLatin1String(entry))) << qPrintable(problem);
    EXPECT_EQ(tray->typedAddresses(), typed);
    EXPECT_EQ(controller->shareTray().tags(), QList<TagPtr> {anna});

    QStringList mended = typed;
    mended[7] = QStringLiteral("friend7@example.com");
    // The higher index goes first: removing 20 before 41 would shift the later entry to 40 and
    // take out a valid address. 48 typed addresses remain, 49 with Anna's.
    mended.removeAt(41);
    mended.removeAt(20);
    // Editing is ended and the field emptied first, so that none of the earlier entries can stay
    // beside the mended list.
    trayViews().emailField()->abortEditing();
    trayViews().emailField()->setRepresentedObjects({});
    tray->typeAddresses(mended);
    trayViews().button(ShareTray::ShareSendTag)->performClick();
    ASSERT_EQ(sharing->shared.size(), 1);
    EXPECT_EQ(sharing->addresses, QStringList {"anna@example.org"} + mended);
    // The share closes the tray, empties it and lets go of the share button.
    EXPECT_FALSE(tray->isOpen());
    EXPECT_TRUE(controller->shareTray().tags().isEmpty());
    EXPECT_TRUE(tray->typedAddresses().isEmpty());
    EXPECT_TRUE(trayViews().problemLine()->isHidden());
    EXPECT_EQ(window->shareButton()->state(), 0);
}

TEST_F(SharingTrayTest, NobodyToShareWithIsSaidRatherThanSharedWithNoOne)
{
    RecordingSharing *sharing = startSharing(1);
    static_cast<MUPhotoView *>(window->gridPlaces().photoView)->setSelectionIndexes({0});
    window->shareButton()->performClick();
    // Anna is in the tray but has no address, so the tray is not empty while the list of addresses
    // is. With a photo selected, the missing address is all that can stop the share.
    controller->shareTray().appendTags({person("Anna", {})});
    trayViews().button(ShareTray::ShareSendTag)->performClick();
    EXPECT_TRUE(sharing->shared.isEmpty());
    EXPECT_TRUE(controller->shareTrayView()->isOpen());
    EXPECT_FALSE(trayViews().problemLine()->stringValue().isEmpty());
}

TEST_F(SharingTrayTest, TheEmailFieldCompletesFromTheContactsAndRemembersWhatWasTyped)
{
    startSharing(1);
    platform::TokenField *field = trayViews().emailField();
    // Only the text after the last comma is completed. Nothing matches yet, because no address has
    // been kept.
    EXPECT_TRUE(field->completionsForText(QStringLiteral("bob@example.org, \u00e9l")).isEmpty());
    // Besides splitting the text at its commas, this call keeps the addresses for later
    // completion, so it must come before the next check.
    const QVariantList objects = field->objectsForEditedText(QStringLiteral("bob@example.org, \u00e9lise@example.org"));
    EXPECT_EQ(objects, (QVariantList {QStringLiteral("bob@example.org"), QStringLiteral("\u00e9lise@example.org")}));
    // Case and accents aside, the next address typed is completed from those kept.
    EXPECT_EQ(field->completionsForText(QStringLiteral("anna@example.org, EL")),
              QStringList {QStringLiteral("\u00e9lise@example.org")});
    field->setRepresentedObjects(objects);
    EXPECT_EQ(field->displayStrings(), (QStringList {"bob@example.org", "\u00e9lise@example.org"}));
}

TEST_F(SharingTrayTest, TheSharingManagerShowsAndHidesTheAutosharingIndicator)
{
    writeLibrary(1);
    start();
    SharingShellHooks::current().setAutosharingPhotos(true);
    EXPECT_FALSE(window->autosharingPhotosView()->isHidden());
    EXPECT_EQ(window->autosharingTextField()->stringValue(), QStringLiteral("Autosharing Photos..."));
    SharingShellHooks::current().setAutosharingPhotos(false);
    EXPECT_TRUE(window->autosharingPhotosView()->isHidden());
    // Hiding the indicator leaves its text as it was; only the view around it is hidden.
    EXPECT_EQ(window->autosharingTextField()->stringValue(), QStringLiteral("Autosharing Photos..."));
}

TEST(ShareCommandTest, TheArgumentNamesAPhotoFromOneAndAtLeastOneAddress)
{
    // The photo number counts from one, so "0:" is refused, as are a number in words, a missing
    // colon and a list with only blanks between its commas. Blanks around an address and a
    // trailing comma do no harm.
    const struct
    {
        const char *argument;
        bool ok;
        int index;
        QStringList addresses;
    } rows[] = {
        {"3:anna@example.org", true, 3, {"anna@example.org"}},
        {"1: anna@example.org , bob@example.org,", true, 1, {"anna@example.org", "bob@example.org"}},
        {"0:anna@example.org", false, 0, {}},
        {"two:anna@example.org", false, 0, {}},
        {"2: , ", false, 0, {}},
        {"anna@example.org", false, 0, {}},
    };
    for (const auto &row : rows) {
        const ShareCommand::Request request = ShareCommand::parse(QString::fromUtf8(row.argument));
        EXPECT_EQ(request.ok, row.ok) << row.argument;
        // For a refused argument only `ok` is compared; the index and addresses in those rows are
        // fillers.
        if (row.ok) {
            EXPECT_EQ(request.index, row.index) << row.argument;
            EXPECT_EQ(request.addresses, row.addresses) << row.argument;
        }
    }
}
