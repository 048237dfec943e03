#include "PictureFixtures.h"

#include <Badger.h>
#include <KXImageAdditions.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>

using namespace platform;
using graphicstest::colourName;

namespace {

// Stands a solid-colour picture in for a named image, so that which one was drawn, and where, shows
// in single pixels.
void useSolidImage(const QString &name, QSize size, QColor colour)
{
    if (Image old = Image::imageNamed(name))
        old.setName(QString());
    QImage pixels(size, QImage::Format_RGBA8888_Premultiplied);
    pixels.fill(colour);
    Image::fromQImage(pixels).setName(name);
}

} // namespace

TEST(Badger, DragBadgeBackgroundFollowsTheLengthAndSitsTopRight)
{
    useSolidImage("badge", QSize(40, 30), Qt::red);
    useSolidImage("badge3", QSize(44, 30), Qt::green);
    useSolidImage("badge4", QSize(48, 30), Qt::yellow);
    useSolidImage("badge5", QSize(52, 30), Qt::black);
    struct Case
    {
        const char *text;
        const char *colour;
        int width;
    } cases[]
        = {{"7", "red", 40}, {"12", "red", 40}, {"123", "green", 44}, {"1234", "yellow", 48}, {"12345", "black", 52}};
    for (const Case &c : cases) {
        // A non-square blue image keeps its size; the badge fills exactly its top-right corner.
        QImage blue(120, 70, QImage::Format_RGBA8888_Premultiplied);
        blue.fill(Qt::blue);
        Image image = Image::fromQImage(blue);
        Badger::addBadgeToImage(image, QString::fromLatin1(c.text));
        ASSERT_EQ(image.representations().size(), 1u);
        EXPECT_EQ(image.bestRepresentation().size(), QSizeF(120, 70)) << c.text;
        const QImage out = image.toQImage();
        EXPECT_STREQ(colourName(out, 119, 0), c.colour) << c.text;
        EXPECT_STREQ(colourName(out, 120 - c.width, 29), c.colour) << c.text;
        EXPECT_STREQ(colourName(out, 119 - c.width, 29), "blue") << c.text;
        EXPECT_STREQ(colourName(out, 119, 30), "blue") << c.text;
    }
    for (const char *name : {"badge", "badge3", "badge4", "badge5"})
        Image::imageNamed(name).setName(QString());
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
