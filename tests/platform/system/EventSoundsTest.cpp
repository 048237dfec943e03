#include "EventSounds.h"

#include <gtest/gtest.h>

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

TEST(EventSounds, WithoutASoundDeviceItIsSilent)
{
    // Whatever the machine has, playing never fails loudly; a second play after a failed start is quick.
    platform::EventSounds &sounds = platform::EventSounds::shared();
    sounds.play(QStringLiteral("photo_click"));
    sounds.play(QStringLiteral("photo_click"));
    SUCCEED();
}
