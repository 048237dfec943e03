// The shows' and the movies' pictures in the photo's true colours: a picture with a colour profile comes into sRGB
// as the still views bring it; one whose profile cannot be used shows as the still views show it, never black.
#include "TestSupport.h"

#include <FilePictureSource.h>
#include <KXImage.h>
#include <Utilities.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>

namespace {

// The sRGB green that Adobe RGB files carry as other numbers.
const QColor Green(0, 255, 0);

// A JPEG of a picture of one colour with the ICC profile put in as cameras and editors put it (an APP2 segment
// right after the start of the image); no profile when `icc` is empty.
QByteArray jpegWithProfile(const QColor &stored, const QByteArray &icc)
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(stored);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 100);
    if (icc.isEmpty())
        return jpeg;
    QByteArray segment("\xFF\xE2", 2);
    const int length = 2 + 12 + 2 + int(icc.size());
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment.append(QByteArray("ICC_PROFILE\0", 12)).append(char(1)).append(char(1)).append(icc);
    return jpeg.insert(2, segment);
}

// The sRGB profile claiming to describe another colour space, which the converter does not know.
QByteArray profileOfSpace(const char space[4])
{
    QByteArray icc = QColorSpace(QColorSpace::SRgb).iccProfile();
    icc.replace(16, 4, QByteArray(space, 4));
    return icc;
}

// The green as an Adobe RGB file stores it.
QColor adobeNumbersOfGreen()
{
    QImage green(1, 1, QImage::Format_RGB32);
    green.fill(Green);
    green.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return green.convertedToColorSpace(QColorSpace(QColorSpace::AdobeRgb)).pixelColor(0, 0);
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(PictureColour, ShowsDrawThePhotoAsTheStillViewsDoWhateverItsProfile)
{
    const QString folder = testsupport::makeTempDir(QStringLiteral("colour"));
    const QByteArray srgb = QColorSpace(QColorSpace::SRgb).iccProfile();
    const struct
    {
        const char *name;
        QColor stored;
        QByteArray icc;
        QColor shown; // what the still views and the show must show
    } cases[] = {
        {"Adobe RGB", adobeNumbersOfGreen(), QColorSpace(QColorSpace::AdobeRgb).iccProfile(), Green},
        {"sRGB", Green, srgb, Green},
        {"no profile", Green, {}, Green},
        {"damaged profile", Green, srgb.left(60), Green},
        {"grey profile", Green, profileOfSpace("GRAY"), Green},
        {"CMYK profile", Green, profileOfSpace("CMYK"), Green},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + u'/' + QLatin1String(c.name) + QStringLiteral(".jpg");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpegWithProfile(c.stored, c.icc));
        file.close();

        const QImage still = Utilities::thumbnailFromPath(path, 0).toQImage();
        const QImage show = FilePictureSource({path}).picture(0, 0);
        ASSERT_FALSE(still.isNull());
        ASSERT_FALSE(show.isNull());
        const QColor stillColour = still.pixelColor(still.width() / 2, still.height() / 2);
        const QColor showColour = show.pixelColor(show.width() / 2, show.height() / 2);
        EXPECT_TRUE(near(stillColour, c.shown, 4)) << qPrintable(stillColour.name());
        EXPECT_TRUE(near(showColour, stillColour, 1)) << qPrintable(showColour.name()) << " in the show, "
                                                      << qPrintable(stillColour.name()) << " in the still views";
    }
}
