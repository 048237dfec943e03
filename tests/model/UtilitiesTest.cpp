/*
 * Exercises the static helpers of Utilities: reading, cropping and saving pictures, drawing cell
 * frames and overlays, and geometry, version and address checks. The picture tests build images of
 * four coloured quadrants, so a wrong turn or row order shows up as a wrong colour name at one
 * pixel. The drawing tests render through drawFlipped and read single pixels back. Box geometry,
 * screen sizes and the gestalt function are replaced inside Utilities, outlasting the call that
 * sets them, so each test that replaces one resets it at its end for the tests that follow.
 */
#include "PictureFixtures.h"

#include <BitmapContext.h>
#include <Bundle.h>
#include <GraphicsContext.h>
#include <ImageSource.h>
#include <Tag.h>
#include <TestSupport.h>
#include <Utilities.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace platform;
using graphicstest::colourName;
using graphicstest::quadrants;
using graphicstest::writeFile;

namespace {

// Draws into a flipped view-like bitmap (y down), as the cells do.
QImage drawFlipped(int w, int h, const std::function<void()> &draw, QColor background = Qt::white)
{
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    image.fill(background);
    {
        // The context keeps working on the image through a pointer, so the inner block ends its
        // life before the image is returned.
        GraphicsContext context(&image, true);
        // The drawing helpers take no context argument and find it as the current one. The save
        // and restore around setCurrentContext keep this local context from staying current once
        // it is gone.
        GraphicsContext::saveGraphicsState();
        GraphicsContext::setCurrentContext(&context);
        draw();
        GraphicsContext::restoreGraphicsState();
    }
    return image;
}

} // namespace

TEST(UtilitiesImages, ValidityAndThumbnailSizes)
{
    const QString folder = testsupport::makeTempDir();
    const QString onePixel = folder + "/one.png";
    QImage(1, 1, QImage::Format_RGB32).save(onePixel);
    EXPECT_TRUE(Utilities::validImageAtPath(onePixel));
    EXPECT_FALSE(Utilities::validImageAtPath(writeFile(folder, "letter.jpg", "Dear reader")));
    EXPECT_FALSE(Utilities::validImageAtPath(folder + "/missing.jpg"));

    const QString turned = writeFile(folder, "turned.jpg", graphicstest::taggedJpeg(6));
    // A limit of -1 keeps the full size. Otherwise the limit applies to the longer side: 30 x 40
    // with limit 8 is scaled by 1/5 to 6 x 8.
    EXPECT_EQ(Utilities::thumbnailFromPath(turned, -1).size(), QSizeF(30, 40));
    EXPECT_EQ(Utilities::thumbnailFromPath(turned, 8).size(), QSizeF(6, 8));
    // letter.jpg was written by the validity check above and holds plain text, so despite its
    // suffix there is nothing to decode and the result is empty.
    EXPECT_FALSE(Utilities::thumbnailFromPath(folder + "/letter.jpg", 48));

    const Image big = Image::fromQImage(quadrants(480, 360));
    EXPECT_EQ(Utilities::thumbnailFromImage(big, 48).size(), QSizeF(48, 36));
    EXPECT_EQ(Utilities::thumbnailFromImage(big, -1).size(), QSizeF(480, 360));
    // This image has a size but no pixels behind it, so no thumbnail can be made, even though its
    // size alone would allow one.
    EXPECT_FALSE(Utilities::thumbnailFromImage(Image(QSizeF(5, 5)), 48).isValid());
}

TEST(UtilitiesImages, BitmapOfDecodedPixelsKeepsRowsInPlace)
{
    const KXImage image = Utilities::imageWithCGImage(quadrants(8, 6));
    ASSERT_TRUE(image);
    EXPECT_EQ(image.size(), QSizeF(8, 6));
    const BitmapImageRep rep = image.bestRepresentation();
    EXPECT_EQ(rep.samplesPerPixel(), 4);
    // Red is the top-left quadrant. With the rows turned over, this pixel would show the
    // bottom-left colour instead.
    EXPECT_STREQ(colourName(rep.image(), 0, 0), "red");
    EXPECT_FALSE(Utilities::imageWithCGImage(QImage()));
    Image resized = Image::fromQImage(quadrants(8, 6));
    // Only the nominal size changes to 2 x 2; the pixels stay 8 x 6, and scalePhoto goes by the
    // pixels.
    resized.setSize(QSizeF(2, 2));
    EXPECT_EQ(Utilities::scalePhoto(resized).size(), QSizeF(8, 6));
}

TEST(UtilitiesImages, FaceCropsShowTheRectangleOfThePhotoAsShown)
{
    // A 4000 x 3000 photo decoded at 1280 x 960. The box covers the top-left quarter of the photo as
    // shown; shown turned n quarters clockwise, that corner holds a different stored quadrant.
    const QString path = testsupport::makeTempDir() + "/big.jpg";
    ASSERT_TRUE(quadrants(4000, 3000).save(path, "jpeg", 90));
    // The first function maps a box to the rectangle that is cut out. The identity makes both
    // equal, so the expected sizes follow directly from the fractions below.
    Utilities::setBoxGeometry({[](const QRectF &r) { return r; }, {}});
    struct Case
    {
        int rotation;
        const char *colour;
        // A quarter of 1280 x 960 is 320 x 240. After an odd number of quarter turns the photo is
        // shown as 960 x 1280, so the same fractions give 240 x 320. The colour follows the turn
        // too: one quarter clockwise brings the stored bottom-left quadrant, blue, to the top
        // left.
        QSize size;
    } cases[] = {{0, "red", QSize(320, 240)},
                 {1, "blue", QSize(240, 320)},
                 {2, "yellow", QSize(320, 240)},
                 {3, "green", QSize(240, 320)}};
    for (const Case &c : cases) {
        Utilities::PhotoImageInfo photo;
        photo.imagePath = path;
        photo.rotation = c.rotation;
        // Both fields describe the same turn and have to agree: rotation 3 goes with 270 degrees.
        photo.rotatedDegrees = 90.0f * c.rotation;
        // The box runs from 0.1 to 0.35 on both axes, short of the quadrant border at 0.5, so the
        // whole crop has one colour and JPEG blur at the border cannot reach the sampled pixel.
        const KXImage face = Utilities::subImageFromPhoto(photo, QRectF(0.1, 0.1, 0.25, 0.25));
        ASSERT_TRUE(face.isValid()) << c.rotation;
        EXPECT_EQ(face.size().toSize(), c.size) << c.rotation;
        EXPECT_STREQ(colourName(face.toQImage(), 10, 10), c.colour) << c.rotation;
    }
    // Large crops are capped at 360 pixels.
    Utilities::PhotoImageInfo photo;
    photo.imagePath = path;
    // The cap applies to the longer side and keeps the 4:3 shape: 360 * 3 / 4 = 270.
    EXPECT_EQ(Utilities::subImageFromPhoto(photo, QRectF(0, 0, 1, 1)).size(), QSizeF(360, 270));
    photo.imagePath = path + ".missing";
    EXPECT_FALSE(Utilities::subImageFromPhoto(photo, QRectF(0, 0, 1, 1)).isValid());
    Utilities::setBoxGeometry({});
}

// The faces of one photo come from one decode of its picture, as small as the smallest face allows: every face
// image still gets its full size, whichever way the photo is shown.
TEST(UtilitiesImages, FacesOfOnePhotoAreCutFromOneDecodeAtTheSizeTheyNeed)
{
    struct Side
    {
        QSize stored;
        std::vector<QRectF> crops;
        // The expected side is 360 divided by the crop's longer side as a share of the photo's
        // longer side, plus 2, and at most 1280. The whole picture gives 360 / 1 + 2 = 362, a half
        // 722. The 0.5 x 0.25 crop is worst when shown turned: it covers 1500 x 1000 of 3000 x
        // 4000, a share of 0.375, so 360 / 0.375 + 2 = 962. A quarter would need 1442 and is held
        // to 1280.
        int side;
    } sides[] = {
        {QSize(4000, 3000), {QRectF(0, 0, 1, 1)}, 362}, // the whole picture: the face image's own size
        {QSize(4000, 3000), {QRectF(0, 0, 1, 1), QRectF(0.5, 0.5, 0.5, 0.5)}, 722}, // the smaller face decides
        {QSize(3000, 4000), {QRectF(0, 0, 0.5, 0.5)}, 722}, // either way up
        {QSize(4000, 3000), {QRectF(0, 0, 0.5, 0.25)}, 962}, // a wide crop shown turned is short on the longer side
        {QSize(4000, 3000), {QRectF(0.1, 0.1, 0.25, 0.25)}, 1280}, // small faces: at most 1280
        {QSize(4000, 3000), {QRectF(0.1, 0.1, 0, 0.25)}, 1280}, // an empty rectangle
        {QSize(), {QRectF(0, 0, 1, 1)}, 1280}, // a size not known
    };
    for (const Side &c : sides)
        EXPECT_EQ(Utilities::faceDecodeSide(c.stored, c.crops), c.side) << c.stored.width() << " " << c.crops.size();

    const QString path = testsupport::makeTempDir() + "/big.jpg";
    ASSERT_TRUE(quadrants(4000, 3000).save(path, "jpeg", 90));
    Utilities::setBoxGeometry({[](const QRectF &r) { return r; }, {}});
    Utilities::PhotoImageInfo photo;
    photo.imagePath = path;
    // The smallest face needs the 1280 decode, so the half-size face is first cut at 640 x 480 and
    // then reduced to 360 x 270. The last rectangle starts beyond 1, outside the picture.
    const std::vector<KXImage> faces = Utilities::subImagesFromPhoto(
        photo, {QRectF(0.1, 0.1, 0.25, 0.25), QRectF(0.5, 0.5, 0.5, 0.5), QRectF(2, 2, 0.1, 0.1)});
    // A rectangle that yields no image still keeps its place in the result, so callers can match
    // faces to boxes by index.
    ASSERT_EQ(faces.size(), 3u);
    ASSERT_TRUE(faces[0].isValid());
    EXPECT_EQ(faces[0].size().toSize(), QSize(320, 240));
    EXPECT_STREQ(colourName(faces[0].toQImage(), 10, 10), "red");
    ASSERT_TRUE(faces[1].isValid());
    EXPECT_EQ(faces[1].size().toSize(), QSize(360, 270));
    EXPECT_STREQ(colourName(faces[1].toQImage(), 10, 10), "yellow");
    EXPECT_FALSE(faces[2].isValid()) << "a rectangle off the picture";
    photo.imagePath = path + ".missing";
    for (const KXImage &face : Utilities::subImagesFromPhoto(photo, {QRectF(0, 0, 1, 1), QRectF(0, 0, 0.5, 0.5)}))
        EXPECT_FALSE(face.isValid());
    Utilities::setBoxGeometry({});
}

TEST(UtilitiesImages, FaceImagesAreSavedAsJpegWithThePhotosExif)
{
    const QString folder = testsupport::makeTempDir();
    // The second function names the file for a box and its photo. The ids arrive as doubles, and
    // arg() writes whole ones without a decimal point, so box 9 of photo 4 becomes 4_9.jpg.
    Utilities::setBoxGeometry({{}, [folder](double box, double photo) {
                                   return QStringLiteral("%1/%2_%3.jpg").arg(folder).arg(photo).arg(box);
                               }});
    Utilities::PhotoImageInfo photo;
    photo.photoId = 4;
    photo.exifData = {{"DateTimeOriginal", "2007:06:30 14:05:09"}};
    // An image less than one point wide is not written. The folder has to be checked before the
    // next save, which does create a file.
    Utilities::saveIconImage(Image(QSizeF(0.5, 20)), photo, 9);
    EXPECT_TRUE(QDir(folder).isEmpty());
    Utilities::saveIconImage(Image::fromQImage(quadrants(20, 20)), photo, 9);
    QFile file(folder + "/4_9.jpg");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray jpeg = file.readAll();
    // The photo's key carries no group name; in the saved file it is found under Exif.Photo.
    EXPECT_EQ(graphicstest::exifValue(jpeg, "Exif.Photo.DateTimeOriginal"), "2007:06:30 14:05:09");
    Utilities::setBoxGeometry({});
}

TEST(UtilitiesImages, KeywordPictureCarriesExactlyItsKeywordsInAPrivateFolder)
{
    const QString path = Utilities::iPhotoKeywordPhotoWithKeywords({"Anna Berg", "Ben"});
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).fileName(), "keyword_synch_vrk.jpg");
    // The inner QFileInfo yields the folder, not the picture. Masking leaves just the three
    // permission bits that must be off, so the owner's bits do not matter here.
    EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions()
                  & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The list comparison also fixes the order, and that a keyword with a space stays one keyword.
    EXPECT_EQ(graphicstest::iptcKeywords(file.readAll()), QStringList({"Anna Berg", "Ben"}));
}

TEST(UtilitiesDrawing, CellFramesLieOutsideTheRectangle)
{
    // The rectangle covers pixels 10 to 19, so x = 9 is one point outside and x = 8 two. Row 15 is
    // halfway down, away from the corners.
    const QImage unselected
        = drawFlipped(30, 30, [] { Utilities::drawPhotoOutlineForRect(QRectF(10, 10, 10, 10), false); });
    // The outer band (grey 0.25) two points out, the inner one (grey 0.05) one point out.
    EXPECT_NEAR(unselected.pixelColor(8, 15).red(), 64, 2);
    EXPECT_NEAR(unselected.pixelColor(9, 15).red(), 13, 2);
    EXPECT_EQ(unselected.pixelColor(10, 15), QColor(Qt::white));
    const QImage selected
        = drawFlipped(30, 30, [] { Utilities::drawPhotoOutlineForRect(QRectF(10, 10, 10, 10), true); });
    // A selected cell has a single frame, grey 0.2 (0.2 * 255 = 51), one point out; the second
    // point stays white.
    EXPECT_NEAR(selected.pixelColor(9, 15).red(), 51, 2);
    EXPECT_EQ(selected.pixelColor(8, 15), QColor(Qt::white));
}

TEST(UtilitiesDrawing, SelectionGradientRunsFromTopToBottomInAFlippedCell)
{
    const QImage image = drawFlipped(10, 50, [] { Utilities::drawSelectionGradientForRect(QRectF(0, 0, 10, 50)); });
    // Row 0 is the top of the image. A gradient drawn the other way up would swap the two green
    // values.
    EXPECT_NEAR(image.pixelColor(5, 0).green(), 219, 4);
    EXPECT_NEAR(image.pixelColor(5, 49).green(), 157, 4);
}

TEST(UtilitiesDrawing, OverlaysShadeTheCellAndLabelTheBottomBand)
{
    // Queued: only the band, black at 0.7 over white gives about 77.
    const QImage queued
        = drawFlipped(200, 60, [] { Utilities::drawQueuedForFacialDetectionOverlayInRect(QRectF(0, 0, 200, 60)); });
    // The sample at x = 1 keeps to the band's left edge, away from the label. Row 40 lies above
    // the band and shows that the rest of the cell is untouched.
    EXPECT_NEAR(queued.pixelColor(1, 58).red(), 77, 2);
    EXPECT_EQ(queued.pixelColor(1, 40), QColor(Qt::white));
    // Loading and not found: the whole cell shaded (white 0.35 then black 0.55 over white: about 115),
    // a light glyph above the band.
    for (int notFound : {0, 1}) {
        const QImage image = drawFlipped(120, 120, [&] {
            notFound ? Utilities::drawImageNotFoundOverlayInRect(QRectF(0, 0, 120, 120))
                     : Utilities::drawImageLoadingOverlayInRect(QRectF(0, 0, 120, 120));
        });
        EXPECT_NEAR(image.pixelColor(1, 1).red(), 115, 3) << notFound;
        // The band's black at 0.7 leaves 0.3 of the shade below it: 115 * 0.3 is about 34.
        EXPECT_NEAR(image.pixelColor(1, 118).red(), 34, 3) << notFound; // band over the shade
        // The shade is about 115, so pixels above 150 belong to the glyph. Counting stops at row
        // 106 to leave out the light label in the band.
        int light = 0;
        for (int y = 0; y < 106; ++y)
            for (int x = 0; x < 120; ++x)
                light += image.pixelColor(x, y).red() > 150;
        EXPECT_GT(light, 100) << notFound;
    }
    // A cell narrower than the label: glyph over the whole cell, no band.
    const QImage narrow = drawFlipped(20, 60, [] { Utilities::drawImageLoadingOverlayInRect(QRectF(0, 0, 20, 60)); });
    // With a band this bottom row would be about 34; 115 is the shade alone.
    EXPECT_NEAR(narrow.pixelColor(0, 59).red(), 115, 3);
}

TEST(UtilitiesGeometry, CentringAndEasing)
{
    // Centring gives x = (301 - 100) / 2 = 100.5, so the rectangle spans 100.5 to 200.5. Rounding
    // outwards to whole points makes that 100 to 201, hence width 101. The height divides evenly
    // and stays 50.
    EXPECT_EQ(Utilities::centerRect(QRectF(0, 0, 100, 50), QRectF(0, 0, 301, 200)), QRectF(100, 75, 101, 50));
    EXPECT_FLOAT_EQ(Utilities::arctanCurveFromStart(0, 100, 0.5f), 50.0f);
    // The curve comes close to its ends without quite reaching them at 0 and 1, by the same 0.04
    // on both sides. Far past 1 the result is held at the end value.
    EXPECT_NEAR(Utilities::arctanCurveFromStart(0, 100, 0.0f), 0.04, 0.01);
    EXPECT_NEAR(Utilities::arctanCurveFromStart(0, 100, 1.0f), 99.96, 0.01);
    EXPECT_FLOAT_EQ(Utilities::arctanCurveFromStart(0, 100, 5.0f), 100.0f);
}

TEST(UtilitiesGeometry, LargestScreenAndSystemVersion)
{
    Utilities::setScreenSizesForTesting(std::vector<QSizeF> {QSizeF(1440, 900), QSizeF(1920, 1200)});
    EXPECT_EQ(Utilities::maxScreenResolution(), QSizeF(1920, 1200));
    // An empty list means no screens and gives a zero size, whereas nullopt below removes the
    // replacement altogether.
    Utilities::setScreenSizesForTesting(std::vector<QSizeF> {});
    EXPECT_EQ(Utilities::maxScreenResolution(), QSizeF(0, 0));
    Utilities::setScreenSizesForTesting(std::nullopt);

    int major = 0, minor = 0, bugfix = 0;
    Utilities::systemVersionMajor(&major, &minor, &bugfix);
    EXPECT_EQ(std::tuple(major, minor, bugfix), std::tuple(10, 6, 8));
    // The digits are read in hexadecimal: 0x1039 splits into 10, 3 and 9. The function ignores the
    // selector and gives the same answer to whatever is asked.
    Utilities::setGestaltForTesting([](std::uint32_t, int *value) {
        *value = 0x1039;
        return true;
    });
    Utilities::systemVersionMajor(&major, &minor, &bugfix);
    EXPECT_EQ(std::tuple(major, minor, bugfix), std::tuple(10, 3, 9));
    // On failure the version falls back to 10.0.0. The variables still hold 3 and 9 from the call
    // before, so the zeros show that they are written even then.
    Utilities::setGestaltForTesting([](std::uint32_t, int *) { return false; });
    Utilities::systemVersionMajor(&major, &minor, &bugfix);
    EXPECT_EQ(std::tuple(major, minor, bugfix), std::tuple(10, 0, 0));
    Utilities::setGestaltForTesting({});
}

TEST(UtilitiesGeometry, EmailAddresses)
{
    // One check for every place: a tag's addresses for sharing go through the same function.
    const std::pair<const char *, bool> cases[] = {
        {"anna@example.com", true},
        {"a.b+c@mail.example.info", true},
        {"anna@studio.design", true},
        {"anna@lens.photography", true},
        {"anna@example.museum", true},
        {"anna@example.xn--p1ai", true},
        {"anna@EXAMPLE.XN--80ASEHDB", true},
        {"anna@example", false},
        {"anna@example.c", false},
        {"anna@example.c0m", false},
        {"anna@example.xn--", false},
        {"anna@example.xn--p1ai-", false},
        {"anna@example.design-", false},
        {"anna@.com", false},
        {"@example.com", false},
        {"anna @example.com", false},
        {"anna@example.com ", false},
        {"anna@exämple.com", false},
    };
    for (const auto &[address, valid] : cases) {
        const QString text = QString::fromUtf8(address);
        EXPECT_EQ(Utilities::validEmail(text), valid) << address;
        const TagPtr tag = Tag::create();
        // The tag holds just this one address, so contains() tells whether the tag's own filter
        // let it through.
        tag->setEmails({text});
        EXPECT_EQ(tag->validEmails().contains(text), valid) << address;
    }
}
