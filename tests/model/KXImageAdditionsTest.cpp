/*
 * Checks the image, text and array helpers on small inputs whose right answer can be worked out by
 * hand. Where colours matter, an image starts as a pixel buffer, goes through one helper as a
 * platform image and comes back as pixels; the colour at a chosen point then tells which part
 * landed there. The truncation tests measure their limits in the font they cut with, so the limits
 * follow that font. The tests share no state.
 */
#include "PictureFixtures.h"

#include <AttributedStringTruncate.h>
#include <BitmapContext.h>
#include <ImageFlip.h>
#include <ImageSource.h>
#include <KXArrayAdditions.h>
#include <KXImageAdditions.h>

#include <gtest/gtest.h>

#include <QSet>

using namespace platform;
using graphicstest::colourName;
using graphicstest::quadrants;

namespace {

QImage pixelsOf(const Image &image)
{
    return image.toQImage();
}

} // namespace

TEST(KXImageAdditions, RotationTurnsCounterClockwiseAndKeepsOrCutsTheSize)
{
    const Image image = Image::fromQImage(quadrants(40, 30));
    // A quarter turn swaps the sides, so 40 by 30 becomes 30 by 40. The samples lie well inside
    // two opposite quadrants, away from the borders between colours.
    const Image quarter = rotateImageByAngle(image, 90);
    ASSERT_EQ(quarter.size(), QSizeF(30, 40));
    // Turned a quarter counter-clockwise: the top-right (green) quadrant comes to the top-left.
    const QImage q = pixelsOf(quarter);
    EXPECT_STREQ(colourName(q, 2, 2), "green");
    EXPECT_STREQ(colourName(q, 27, 37), "blue");
    const Image back = rotateImageByAngle(image, -90);
    EXPECT_STREQ(colourName(pixelsOf(back), 2, 2), "blue");
    // At 45 degrees the result keeps the 40 by 30 canvas instead of growing, so the turned corners
    // are cut off and nothing is drawn in the corners of the canvas.
    const Image slanted = rotateImageByAngle(image, 45);
    EXPECT_EQ(slanted.size(), QSizeF(40, 30));
    EXPECT_STREQ(colourName(pixelsOf(slanted), 0, 0), "clear"); // a cut corner
    EXPECT_TRUE(rotateImageByAngle(image, 0).isSameObject(image));
}

TEST(KXImageAdditions, CropTakesTheRectangleInPointsFromTheBottom)
{
    // Rows from the top: 3 red rows, 1 green row, 1 blue row (height h + 1 = 5).
    QImage pixels(1, 5, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < 5; ++y)
        pixels.setPixelColor(0, y, y < 3 ? Qt::red : (y == 3 ? Qt::green : Qt::blue));
    // The rectangle's y counts up from the bottom edge: 1 to 5 leaves out the blue row and keeps
    // the green one and the three red ones. Counted from the top, it would lose a red row and keep
    // the blue.
    const Image strip = croppedImageInRect(Image::fromQImage(pixels), QRectF(0, 1, 1, 4));
    ASSERT_EQ(strip.size(), QSizeF(1, 4));
    // The strip starts one point above the bottom edge: the green row is its bottom row.
    const QImage s = pixelsOf(strip);
    EXPECT_STREQ(colourName(s, 0, 3), "green");
    EXPECT_STREQ(colourName(s, 0, 0), "red");
    EXPECT_FALSE(croppedImageInRect(Image(QSizeF(0.5, 10)), QRectF(0, 0, 1, 1)));
}

TEST(KXImageAdditions, BitmapsAndJpegsOfImagesBelowOnePointAreNil)
{
    // One side below a point is enough: 0.9 fails by width, 0 by height. Each helper then answers
    // with its own empty value.
    for (QSizeF size : {QSizeF(0.9, 10), QSizeF(10, 0)}) {
        Image tiny(size);
        EXPECT_FALSE(bitmapRepresentation(tiny));
        EXPECT_TRUE(ciImage(tiny).isNull());
        EXPECT_TRUE(JPEGRepresentationWithQuality(tiny, 0.5f).isEmpty());
    }
    const Image image = Image::fromQImage(quadrants(8, 6));
    const BitmapImageRep bitmap = bitmapRepresentation(image);
    ASSERT_TRUE(bitmap);
    EXPECT_STREQ(colourName(bitmap.image(), 0, 0), "red");
    const QByteArray jpeg = JPEGRepresentationWithQuality(image, 0.8f, {{"DateTimeOriginal", "2001:02:03 04:05:06"}});
    EXPECT_EQ(graphicstest::exifValue(jpeg, "Exif.Photo.DateTimeOriginal"), "2001:02:03 04:05:06");
}

TEST(KXImageAdditions, FlippedImagesAreOnePointPerPixelAndUpsideDown)
{
    // The resolution is stored in dots per metre, so dpi is divided by 0.0254 and rounded: 72
    // becomes 2835. At 144, a size that followed the resolution would be 10 by 5 points and fail
    // the checks.
    for (int dpi : {72, 144}) {
        QImage pixels = quadrants(20, 10);
        pixels.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
        pixels.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
        const Image image = Image::fromQImage(pixels);
        const Image flipped = flippedImage(image);
        const BitmapImageRep rep = flipped.bestRepresentation();
        EXPECT_EQ(rep.size(), QSizeF(rep.pixelsWide(), rep.pixelsHigh())) << dpi;
        EXPECT_EQ(image.bestRepresentation().size(), QSizeF(20, 10)) << "the receiver's size changes";
        EXPECT_STREQ(colourName(rep.image(), 1, 1), "blue") << dpi;
    }
}

TEST(KXImageAdditions, TruncationKeepsWholeCharactersAndTheEllipsis)
{
    TextAttributes attributes;
    attributes.font = Font::fontWithName("DejaVu Sans Mono", 10);
    const auto width = [&](const QString &s) { return float(AttributedString(s, attributes).size().width()); };
    // Each emoji takes two UTF-16 units, so left(4) is "ab" and one whole emoji. A cut at 3 or 5
    // units would leave half a surrogate pair.
    const QString emoji = QString::fromUtf8("ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    // The limits lie close to a measured text: 0.1 over lets the expected result fit despite
    // rounding, while 0.5 under the ellipsis leaves no room even for that, and the result is
    // empty.
    struct Case
    {
        QString text;
        float width;
        QString expected;
    } cases[] = {
        {"Anna", width("Anna"), "Anna"},
        {"Annabelle", width("Ann\u2026") + 0.1f, "Ann\u2026"},
        {"Annabelle", width("\u2026") - 0.5f, ""},
        {"", 0, ""},
        {emoji, width(emoji.left(4) + "\u2026") + 0.1f, emoji.left(4) + "\u2026"},
    };
    for (const Case &c : cases) {
        const AttributedString out = truncateWithEllipsisToWidth(AttributedString(c.text, attributes), c.width);
        EXPECT_EQ(out.string(), c.expected) << c.text.toStdString() << " " << c.width;
        EXPECT_LE(out.size().width(), std::max(c.width, 0.0f));
    }
}

// An alert bar's line gives up its middle: how it begins and how it ends ("and 3 more.") stay.
TEST(KXImageAdditions, TruncationInTheMiddleKeepsBothEnds)
{
    TextAttributes attributes;
    attributes.font = Font::fontWithName("DejaVu Sans Mono", 10);
    const auto width = [&](const QString &s) { return float(AttributedString(s, attributes).size().width()); };
    // Ten units in all: the kept head and tail are one emoji of two units each, so neither side of
    // the cut may split a pair.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    struct Case
    {
        QString text;
        float width;
        QString expected;
    } cases[] = {
        {"Anna", width("Anna"), "Anna"},
        {"Annabelle", width("Ann\u2026lle") + 0.1f, "Ann\u2026lle"},
        {"Not imported: a (x) and 3 more.", width("Not imp\u20263 more.") + 0.1f, "Not imp\u20263 more."},
        // A blank next to the cut goes with it.
        {"one two three", width("one\u2026three") + 0.1f, "one\u2026three"},
        {"Annabelle", width("\u2026") - 0.5f, ""},
        {emoji, width(emoji.left(2) + "\u2026" + emoji.right(2)) + 0.1f, emoji.left(2) + "\u2026" + emoji.right(2)},
    };
    for (const Case &c : cases) {
        const AttributedString out = truncateInTheMiddleToWidth(AttributedString(c.text, attributes), c.width);
        EXPECT_EQ(out.string(), c.expected) << c.text.toStdString() << " " << c.width;
        EXPECT_LE(out.size().width(), std::max(c.width, 0.0f));
    }
}

TEST(KXArrayAdditions, MapsElementsAndRemovesObjects)
{
    struct Record
    {
        double id;
        double objectId() const { return id; }
    };
    const std::vector<Record> records {{3}, {1}};
    // The results keep the order of the records, 3 before 1, and take their element type from the
    // method's return type.
    EXPECT_EQ(arrayFromSelector(records, &Record::objectId), std::vector<double>({3, 1}));
    EXPECT_TRUE(arrayFromSelector(std::vector<Record>(), &Record::objectId).empty());
    QSet<int> set {1, 2, 3};
    removeObjectsInArray(set, std::vector<int> {2, 7});
    EXPECT_EQ(set, QSet<int>({1, 3}));
}
