#include "KXImageFixtures.h"

#include <Badger.h>
#include <KXImageAdditions.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>

using namespace platform;
using graphicstest::colourName;

TEST(Badger, DragBadgeBackgroundFollowsTheLengthAndSitsTopRight)
{
    const std::pair<const char *, const char *> cases[]
        = {{"7", "badge"}, {"12", "badge"}, {"123", "badge3"}, {"1234", "badge4"}, {"12345", "badge5"}};
    for (const auto &[text, background] : cases) {
        // A non-square blue image keeps its size; the badge fills its top-right corner.
        QImage blue(120, 70, QImage::Format_RGBA8888_Premultiplied);
        blue.fill(Qt::blue);
        Image image = Image::fromQImage(blue);
        Badger::addBadgeToImage(image, QString::fromLatin1(text));
        const QSizeF badge = imageWithName(QString::fromLatin1(background)).size();
        ASSERT_EQ(image.representations().size(), 1u);
        EXPECT_EQ(image.bestRepresentation().size(), QSizeF(120, 70)) << text;
        const QImage out = image.toQImage();
        EXPECT_STREQ(colourName(out, 2, 68), "blue") << text;
        // The badge's rim is white at its right edge, halfway down, exactly where its size puts it.
        EXPECT_STREQ(colourName(out, 119 - 1, int(badge.height() / 2)), "white") << text << " " << background;
        EXPECT_STREQ(colourName(out, int(119 - badge.width() - 2), int(badge.height() / 2)), "blue") << text;
    }
}

TEST(Badger, UpdateBadgeBadgesTheIconAndZeroClearsIt)
{
    const Image badge = Badger::updateBadge(7);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge.size(), imageWithName("icon_badge").size());
    const QImage badged = QGuiApplication::windowIcon().pixmap(128, 128).toImage();
    // The count's badge covers the top-right corner of the icon.
    EXPECT_STRNE(colourName(badged, 127 - int(badge.size().width() / 2), 10), "clear");
    EXPECT_FALSE(Badger::updateBadge(0));
    const QImage plain = QGuiApplication::windowIcon().pixmap(128, 128).toImage();
    EXPECT_EQ(plain.convertToFormat(QImage::Format_ARGB32),
              imageWithName("NSApplicationIcon").toQImage().convertToFormat(QImage::Format_ARGB32));
}
