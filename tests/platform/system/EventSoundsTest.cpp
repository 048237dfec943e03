#include "EventSounds.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

TEST(EventSounds, PlaysTheNamedSoundResourceOnly)
{
    platform::EventSounds &sounds = platform::EventSounds::shared();
    QStringList played;
    sounds.setPlayerForTesting([&](const QString &path) {
        played << QFileInfo(path).completeBaseName();
        return true;
    });
    for (const char *name : {"photo_click", "box_click", "tag_land"})
        EXPECT_TRUE(sounds.play(QLatin1String(name))) << name;
    EXPECT_FALSE(sounds.play(QStringLiteral("no_such_sound")));
    EXPECT_FALSE(sounds.play(QStringLiteral("../UserDefaults")));
    EXPECT_EQ(played, (QStringList {"photo_click", "box_click", "tag_land"}));
    sounds.setPlayerForTesting(nullptr);
}

TEST(EventSounds, WithoutASoundDeviceItIsSilentAndQuick)
{
    // A sound service that cannot start (here: a driver the sound library does not have, as on a machine
    // without any): each play says it played nothing, and the plays after the failed start return at once,
    // so that a click never waits for sound.
    const QByteArray oldDriver = qgetenv("CANBERRA_DRIVER");
    const bool hadDriver = qEnvironmentVariableIsSet("CANBERRA_DRIVER");
    qputenv("CANBERRA_DRIVER", "no-such-sound-driver");
    platform::EventSounds &sounds = platform::EventSounds::shared();
    EXPECT_FALSE(sounds.play(QStringLiteral("photo_click")));
    QElapsedTimer second;
    second.start();
    EXPECT_FALSE(sounds.play(QStringLiteral("box_click")));
    EXPECT_FALSE(sounds.play(QStringLiteral("tag_land")));
    EXPECT_LT(second.elapsed(), 250);
    hadDriver ? qputenv("CANBERRA_DRIVER", oldDriver) : qunsetenv("CANBERRA_DRIVER");
}
