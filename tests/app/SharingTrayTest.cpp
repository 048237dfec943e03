// The share tray: whose addresses a share goes to, the quick-add menu, and which photos a movie gets.
#include "ShellFixture.h"

#include <Group.h>
#include <MUPhotoView.h>
#include <UserDefaults.h>

namespace {

TagPtr person(const QString &name, const QStringList &emails, bool isPerson = true)
{
    TagPtr tag = Tag::create();
    tag->setName(name);
    tag->setEmails(emails);
    tag->setPerson(isPerson);
    return tag;
}

class RecordingSharing : public SharingService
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
    controller->closeShareTray = [&closed] { ++closed; };
    auto *grid = static_cast<MUPhotoView *>(window->photoView);
    grid->setSelectionIndexes({0, 2});
    controller->shareTray().appendTags({person("Anna", {"anna@example.org"})});
    controller->shareCloseButtons(2, true, {"bob@example.org"});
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
    const TagPtr anna = person("Anna", {}), paris = person("Paris", {}, false), bob = person("Bob", {});
    for (const TagPtr &tag : {anna, paris, bob})
        library.addTagToLibrary(tag);
    GroupPtr friends = Group::createWithName(QStringLiteral("Friends"));
    friends->addTag(bob);
    friends->addTag(paris);
    library.addGroupToLibrary(friends);
    const QStringList values = controller->shareQuickAddValues();
    EXPECT_EQ(values,
              (QStringList {"", "People in selected photos", "People in visual search", "Friends", "Everyone"}));

    controller->shareQuickAdd(3);
    EXPECT_EQ(controller->shareTray().tags(), QList<TagPtr> {bob});
    controller->shareQuickAdd(4);
    EXPECT_EQ(controller->shareTray().tags(), (QList<TagPtr> {bob, anna}));
    controller->visualSearchTray().appendTags({paris});
    controller->shareQuickAdd(2);
    EXPECT_EQ(controller->shareTray().tags(), (QList<TagPtr> {bob, anna, paris}));
}

TEST_F(SharingTrayTest, MovieGetsTheGridsPhotosOrTheWholeLibrary)
{
    writeLibrary(3, 1);
    start();
    QStringList pictures;
    int slideshowIndex = -1;
    controller->setMovieExportForTesting([&](const QString &, int index, const QStringList &p) {
        slideshowIndex = index;
        pictures = p;
    });
    setDefault(QStringLiteral("KXDefaultSlideshow"), 2);
    auto *grid = static_cast<MUPhotoView *>(window->photoView);
    QStringList shown;
    for (const RecordPtr &record : grid->photosArray())
        shown << std::static_pointer_cast<Photo>(record)->imagePath();

    controller->saveQuickTimeMovie(QStringLiteral("/tmp/a.mov"));
    EXPECT_EQ(pictures, shown) << "no selection: every photo the grid shows, in its order";
    EXPECT_EQ(slideshowIndex, 2);
    grid->setSelectionIndexes({1});
    controller->saveQuickTimeMovie(QStringLiteral("/tmp/a.mov"));
    EXPECT_EQ(pictures, QStringList {shown.at(1)});
    controller->showBoxSingleImageView();
    controller->saveQuickTimeMovie(QStringLiteral("/tmp/a.mov"));
    EXPECT_EQ(pictures.size(), 3) << "from the tagger: the whole library";
}
