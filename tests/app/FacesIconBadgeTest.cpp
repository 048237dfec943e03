// The number of unnamed faces on the program's icon, following the library and the General preference.
#include "FacesIconBadge.h"

#include <ObjectManager.h>
#include <Tag.h>
#include <UserDefaults.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

namespace {

const QString FacesDockKey = QStringLiteral("KXPrefFacesDockCheckBox");

QImage programIcon()
{
    return QGuiApplication::windowIcon().pixmap(64, 64).toImage();
}

} // namespace

TEST(FacesIconBadgeTest, FollowsTheLibraryOncePerTurnAndGoesWithThePreference)
{
    ObjectManager::resetSharedManager();
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(FacesDockKey); // on for a new user
    int waiting = 3, counts = 0;
    {
        FacesIconBadge badge([&] {
            ++counts;
            return waiting;
        });
        QCoreApplication::processEvents();
        EXPECT_EQ(badge.shownCount(), 3);
        const QImage badged = programIcon();

        // Many changes in one turn are counted once.
        counts = 0;
        waiting = 12;
        for (int i = 0; i < 4; ++i)
            ObjectManager::sharedManager().addTagToLibrary(Tag::createWithBoxes({}));
        QCoreApplication::processEvents();
        EXPECT_EQ(counts, 1);
        EXPECT_EQ(badge.shownCount(), 12);
        EXPECT_NE(programIcon(), badged) << "the icon shows the new count";

        defaults.setBool(false, FacesDockKey);
        EXPECT_EQ(badge.shownCount(), 0);
        const QImage plain = programIcon();
        waiting = 0;
        defaults.setBool(true, FacesDockKey);
        EXPECT_EQ(badge.shownCount(), 0) << "no face waits: no badge";
        EXPECT_EQ(programIcon(), plain);
    }
    defaults.removeObjectForKey(FacesDockKey);
    ObjectManager::resetSharedManager();
}
