// A person taken from a contact card brings the card's groups into the library, whichever way the card is taken:
// named in place in the tag grid, in the new-tag sheet, or in the tag editor. The real program, keys through
// xdotool; what a new start finds is read back from the saved library.
#include "CommandListing.h"
#include "EndToEndFixture.h"

#include <Box.h>
#include <Group.h>
#include <TagNameLookup.h>

#include <QFile>

// A namespace of its own: the test files are compiled together.
namespace cardgroupse2e {

using namespace e2e;

enum class Way { InPlace, NewTagSheet, Editor };

class CardGroupsEndToEndTest : public OwnDisplayTest, public ::testing::WithParamInterface<Way>
{
public:
    static std::string wayName(const ::testing::TestParamInfo<Way> &info)
    {
        switch (info.param) {
        case Way::InPlace:
            return "InPlace";
        case Way::NewTagSheet:
            return "NewTagSheet";
        case Way::Editor:
            return "Editor";
        }
        return "Unknown";
    }

protected:
    void TearDown() override
    {
        stopAll({&program});
        OwnDisplayTest::TearDown();
    }

    void type(const QString &text) const
    {
        keyboard->send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }
    void key(const QString &name) const
    {
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
    }

    // The one card of the user's contacts: Maria Garcia, of the group "Work".
    void writeCard()
    {
        const QString contacts = root + QStringLiteral("/data/contacts");
        QDir().mkpath(contacts);
        QFile card(contacts + QStringLiteral("/maria.vcf"));
        ASSERT_TRUE(card.open(QIODevice::WriteOnly));
        card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Garcia;Maria;;;\r\nFN:Maria Garcia\r\n"
                   "EMAIL;TYPE=INTERNET:maria@example.org\r\nCATEGORIES:Work\r\nEND:VCARD\r\n");
    }

    // The astronaut's face, named "Someone" already.
    void nameTheFaceSomeone()
    {
        ASSERT_NO_FATAL_FAILURE(importFaces());
        ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
            const TagPtr someone = Tag::create();
            someone->setName(QStringLiteral("Someone"));
            library.addTagToLibrary(someone);
            for (const BoxPtr &box : library.boxes())
                library.addBoxToTag(box, someone);
        }));
    }

    void start(const QStringList &arguments)
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForStarted());
    }

    // A click under the tag's picture in the tag grid, the card's whole name typed over "Someone", Return.
    void nameInPlace()
    {
        ASSERT_NO_FATAL_FAILURE(nameTheFaceSomeone());
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setBool(true, QStringLiteral("KXCurrentShowTagDetails"));
        ASSERT_TRUE(settings.synchronize());
        ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--show"), QStringLiteral("commands:faces")}));
        CommandListing listing;
        ASSERT_TRUE(listing.readToEnd(program)) << "the program listed nothing";
        ASSERT_TRUE(listing.cells.contains(QStringLiteral("tag-grid")));
        window = keyboard->findWindow(QStringLiteral("^Corvane$"));
        ASSERT_FALSE(window.isEmpty());
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        const QRect icon = listing.cells.value(QStringLiteral("tag-grid"));
        keyboard->movePointer(icon.center().x(), icon.bottom() + 10);
        keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
        key(QStringLiteral("ctrl+a"));
        type(QStringLiteral("Maria Garcia"));
        key(QStringLiteral("Return"));
        keepShot(grabScreen(), QStringLiteral("card-groups-in-place"));
    }

    // The new-tag sheet for the unnamed face: "Maria Garci" completed to the card with Tab, then OK (Return ends
    // the e-mail field's editing, the next one is OK).
    void nameInTheSheet()
    {
        ASSERT_NO_FATAL_FAILURE(importFaces());
        ASSERT_NO_FATAL_FAILURE(askForNewTagSheet());
        window = startAndFocus(program, *keyboard);
        ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
        const QString sheet = openNewTagSheetForAllFaces(program, *keyboard);
        ASSERT_FALSE(sheet.isEmpty()) << "the new-tag sheet did not come with the keyboard";
        type(QStringLiteral("Maria Garci"));
        key(QStringLiteral("Tab"));
        key(QStringLiteral("Tab"));
        keepShot(grabScreen(), QStringLiteral("card-groups-new-tag-sheet"));
        key(QStringLiteral("Return"));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(sheet); }))
            << "the new-tag sheet did not close";
    }

    // The tag editor on "Someone": "Maria Garci" completed to the card with Tab, then past the groups, e-mail and
    // mobile fields, the two boxes, the help button and the street to the city, where Return is OK.
    void nameInTheEditor()
    {
        ASSERT_NO_FATAL_FAILURE(nameTheFaceSomeone());
        ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--show"), QStringLiteral("tag-editor:Someone")}));
        window = keyboard->findWindow(QStringLiteral("^Corvane$"));
        ASSERT_FALSE(window.isEmpty());
        const QString editor = keyboard->findWindow(QStringLiteral("^Tag Editor$"));
        ASSERT_FALSE(editor.isEmpty()) << "the tag editor did not show";
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), editor});
        type(QStringLiteral("Maria Garci"));
        for (int i = 0; i < 8; ++i)
            key(QStringLiteral("Tab"));
        keepShot(grabScreen(), QStringLiteral("card-groups-editor"));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(editor); }))
            << "the tag editor did not close";
    }

    QProcess program;
    QString window;
};

TEST_P(CardGroupsEndToEndTest, TheCardsGroupIsKeptWithTheTagAndListedAmongTheGroups)
{
    ASSERT_NO_FATAL_FAILURE(writeCard());
    switch (GetParam()) {
    case Way::InPlace:
        ASSERT_NO_FATAL_FAILURE(nameInPlace());
        break;
    case Way::NewTagSheet:
        ASSERT_NO_FATAL_FAILURE(nameInTheSheet());
        break;
    case Way::Editor:
        ASSERT_NO_FATAL_FAILURE(nameInTheEditor());
        break;
    }
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);

    // What the next start reads: the tag with the card's address and group, and the group among the library's,
    // which Tag Groups lists.
    readLibrary([](ObjectManager &library) {
        const TagPtr maria = library.tagForName(QStringLiteral("Maria Garcia"));
        ASSERT_TRUE(maria) << "the tag was not named";
        EXPECT_EQ(maria->emails(), QStringList {QStringLiteral("maria@example.org")}) << "the card was not taken";
        EXPECT_EQ(TagNameLookup::namesOfGroups(maria->groups()), QStringList {QStringLiteral("Work")});
        QStringList groups;
        for (const GroupPtr &group : library.groups())
            groups << group->name();
        EXPECT_EQ(groups, QStringList {QStringLiteral("Work")});
    });
}

INSTANTIATE_TEST_SUITE_P(EveryWayOfTakingACard, CardGroupsEndToEndTest,
                         ::testing::Values(Way::InPlace, Way::NewTagSheet, Way::Editor),
                         CardGroupsEndToEndTest::wayName);

} // namespace cardgroupse2e
