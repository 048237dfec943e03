// A library whose settings file is gone (or was refused) opens as the library of photos it is: with no iPhoto
// library to follow it is kept as the program's own, and no synchronisation with nothing is tried at each start.
#include "EndToEndFixture.h"

#include <QFile>

// A namespace of its own: the test files are compiled together.
namespace lostsettingse2e {

using namespace e2e;

TEST_F(EndToEndTest, WithoutItsSettingsALibraryOfPhotosIsKeptAsTheProgramsOwn)
{
    if (!hasOwnDisplay())
        GTEST_SKIP() << "needs an X server of its own";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    const QString settingsFile = root + QStringLiteral("/config/Corvane/Corvane.plist");
    // Twice: the first start decides, the second finds the decision kept.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        if (start == 1) {
            ASSERT_TRUE(QFile::remove(settingsFile));
        }
        ASSERT_EQ(run({QStringLiteral("--screenshot"), root + QStringLiteral("/opened.png")}), 0) << qPrintable(errors);
        EXPECT_FALSE(errors.contains(QStringLiteral("iPhoto"))) << qPrintable(errors);
        const platform::UserDefaults settings(settingsFile);
        EXPECT_TRUE(settings.objectForKey(QStringLiteral("KXManaged")).isValid()) << "the choice was not kept";
        EXPECT_TRUE(settings.boolForKey(QStringLiteral("KXManaged")));
    }
    readLibrary([](ObjectManager &library) { EXPECT_EQ(library.photos().count(), 3); });
}

} // namespace lostsettingse2e
