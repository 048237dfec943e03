// The new-tag sheet's token fields in the real program: typed with the keyboard, completed from the user's
// contacts, refused when an address is none, and what is kept read back from the saved library.
#include "EndToEndFixture.h"

#include <Group.h>
#include <LibraryArchive.h>
#include <LibraryFolders.h>
#include <TagNameLookup.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace e2e;

class TagTokenFieldsEndToEndTest : public EndToEndTest
{
protected:
    // The height xdotool reports for the window.
    static int heightOf(const Keyboard &keyboard, const QString &window)
    {
        const QString geometry = keyboard.send({QStringLiteral("getwindowgeometry"), window});
        const QRegularExpressionMatch size
            = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
        return size.hasMatch() ? size.captured(2).toInt() : -1;
    }

    // The whole screen as it shows now, kept where the developer asks for screenshots.
    QImage grab() const
    {
        const QImage shot = grabScreen();
        if (qEnvironmentVariableIsSet("CORVANE_KEEP_SCREENSHOTS"))
            shot.save(qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS") + QStringLiteral("/refused-address.png"));
        return shot;
    }
};

namespace {

// Pixels of the refusal's light red text.
int reddish(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 150 && c.red() - c.green() > 40 && c.red() - c.blue() > 40 ? 1 : 0;
        }
    return count;
}

} // namespace

TEST_F(TagTokenFieldsEndToEndTest, TheNewTagSheetCompletesFromTheContactsAndRefusesAnAddressThatIsNone)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
    // The astronaut's face, found, and waiting for a name; the user's address book with two people; the new-tag
    // sheet asked for.
    ASSERT_NO_FATAL_FAILURE(importFaces());
    ASSERT_NO_FATAL_FAILURE(askForNewTagSheet());
    const QString contacts = root + QStringLiteral("/data/contacts");
    QDir().mkpath(contacts);
    for (const char *card : {"anna-berg.vcf", "angel.vcf"})
        ASSERT_TRUE(QFile::copy(testsupport::fixturePath(QStringLiteral("contacts/") + QLatin1String(card)),
                                contacts + u'/' + QLatin1String(card)));

    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    const auto send = [&](const QStringList &arguments) { return keyboard->send(arguments); };
    const auto type = [&](const QString &text) {
        send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    };
    const auto key = [&](const char *name) { send({QStringLiteral("key"), QLatin1String(name)}); };
    const QString sheet = openNewTagSheetForAllFaces(program, *keyboard);
    ASSERT_FALSE(sheet.isEmpty()) << "the new-tag sheet did not come with the keyboard";
    const int height = heightOf(*keyboard, sheet);

    // "Ch" completes to the contacts' group "Choir"; the address typed is none, and OK is refused.
    type(QStringLiteral("Astrid"));
    key("Tab");
    type(QStringLiteral("Ch"));
    key("Tab");
    type(QStringLiteral("astrid at example"));
    key("Return");
    key("Return");
    ASSERT_TRUE(Keyboard::waitFor([&] { return heightOf(*keyboard, sheet) > height; }))
        << "the sheet did not make room for the refusal";
    EXPECT_TRUE(keyboard->visibleWindowsOf(program.processId()).contains(sheet)) << "OK was not refused";
    EXPECT_GT(reddish(grab()), 20) << "the refusal is not shown";

    // Back into the address field, which selects what it holds: "ang" completes to Ängel's address, and OK
    // (Return on the person box) takes it.
    key("Tab");
    key("shift+Tab");
    type(QStringLiteral("ang"));
    key("Tab");
    key("Return");
    ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(sheet); }))
        << "the new-tag sheet did not close";
    send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);

    LibraryFolders::setLibraryDir(package);
    ObjectManager::resetSharedManager();
    QString error;
    ASSERT_EQ(LibraryArchive::load(package, &error), LibraryArchive::LoadResult::Loaded) << qPrintable(error);
    ObjectManager &library = ObjectManager::sharedManager();
    ASSERT_EQ(library.tags().size(), 1);
    const TagPtr tag = library.tags().first();
    EXPECT_EQ(tag->name(), QStringLiteral("Astrid"));
    EXPECT_EQ(tag->emails(), QStringList({"angel@example.org"}));
    EXPECT_EQ(TagNameLookup::namesOfGroups(tag->groups()), QStringList({"Choir"}));
    QStringList groups;
    for (const GroupPtr &group : library.groups())
        groups << group->name();
    EXPECT_EQ(groups, QStringList({"Choir"}));
    ObjectManager::resetSharedManager();
    LibraryFolders::setLibraryDir(QString());
}
