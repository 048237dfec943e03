/*
 * Draws the title card of a slideshow as an ordinary photo image, in two sizes that share one
 * drawing routine. The caption is split at its dashes into two lines, which are painted low on a
 * gradient, below the logo. Nothing is cached, so a changed caption shows in the next image asked
 * for. The drawing goes through the current graphics context, which is switched for the duration
 * and put back afterwards.
 */
#include "SlideshowTitlePhoto.h"

#include <Utilities.h>

#include <AttributedString.h>
#include <Dates.h>
#include <GraphicsContext.h>
#include <Image.h>

#include <QtMath>

namespace {

constexpr float kUploadMaxSize = 1280.0f;
constexpr float kTagPanelWidth = 403.0f;

// The size is compared exactly, which works because thumb() passes this same constant. A request
// for any other size, even 402 or 404, gets the 48 point font.
platform::TextAttributes titleAttributes(float maxSize)
{
    platform::TextAttributes attributes;
    attributes.font = maxSize == kTagPanelWidth ? platform::Font::fontWithName(QStringLiteral("Lucida Grande Bold"), 16)
                                                : platform::Font::fontWithName(QStringLiteral("Lucida Grande"), 48);
    attributes.foregroundColor = Qt::white;
    attributes.alignment = Qt::AlignHCenter;
    platform::Shadow shadow;
    shadow.color = QColor::fromRgbF(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1.0);
    shadow.offset = QSizeF(0, -1);
    attributes.shadow = shadow;
    return attributes;
}

// Draws one line with its baseline on `baselineY`, centred across the card.
void drawLine(const platform::AttributedString &line, float width, qreal baselineY)
{
    if (line.isEmpty())
        return;
    const qreal height = line.size().height();
    // The font's descender is negative, so its sign is turned here. The rectangle starts that far
    // below the baseline: a descent of 4 and a baseline of 30 put it at 26.
    const qreal descent = -line.attributes().font.descender();
    line.drawInRect(QRectF(0, baselineY - descent, width, height));
}

} // namespace

std::shared_ptr<SlideshowTitlePhoto> SlideshowTitlePhoto::createWithName(const QString &name)
{
    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<SlideshowTitlePhoto> card(new SlideshowTitlePhoto);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    card->setDate(now);
    card->setMetaModDate(now);
    card->setDateUploaded(platform::distantPast());
    card->setCaption(name);
    card->setRating(0);
    card->setModDate(now);
    return card;
}

KXImage SlideshowTitlePhoto::image()
{
    return imageForMaxSize(kUploadMaxSize);
}

KXImage SlideshowTitlePhoto::thumb()
{
    return imageForMaxSize(kTagPanelWidth);
}

QPair<QString, QString> SlideshowTitlePhoto::captionLines(const QString &caption)
{
    // value() gives an empty string for a missing piece, so a caption without a dash has an empty
    // second line. "Rome - May" gives "Rome" and "May"; of "A-B-C" only "A" and "B" are used.
    const QStringList pieces = caption.split(u'-');
    return {pieces.value(0).trimmed(), pieces.value(1).trimmed()};
}

KXImage SlideshowTitlePhoto::imageForMaxSize(float maxSize)
{
    const float width = maxSize;
    const float height = maxSize * kCardHeightRatio;
    // Rounded up so that a fractional height keeps its last row: 403 wide gives 161.2 high, hence
    // 162 rows. The lower bound of 1 avoids a null image for tiny sizes.
    QImage pixels(qMax(1, qCeil(width)), qMax(1, qCeil(height)), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and the card may not cover the last row fully.
    pixels.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&pixels);
        platform::GraphicsContext::saveGraphicsState();
        platform::GraphicsContext::setCurrentContext(&context);

        const QRectF card(0, 0, width, height);
        context.drawLinearGradient(card,
                                   {{0.0, QColor::fromRgbF(0.5921569, 0.16470589, 0.14509805)},
                                    {1.0, QColor::fromRgbF(0.2901961, 0.06666667, 0.050980397)}},
                                   270);

        const platform::Image logo = platform::Image::imageNamed(QStringLiteral("vrk-logo"));
        const QImage logoPixels = logo.toQImage();
        if (!logoPixels.isNull() && logoPixels.width() > 0) {
            // Scaled to the full card width with the picture's proportions kept. The product is
            // taken in floating point before the division, so no integer truncation occurs.
            const QRectF logoRect(0, 0, width, width * logoPixels.height() / logoPixels.width());
            const QRectF band(0, height / 2 - 10, width, height / 2);
            context.drawImage(logoPixels, false, Utilities::centerRect(logoRect, band), QRectF(),
                              platform::CompositingOperation::SourceOver, 1.0);
        }

        const platform::TextAttributes attributes = titleAttributes(maxSize);
        const auto [first, second] = captionLines(caption());
        const platform::AttributedString line1(first, attributes);
        const platform::AttributedString line2(second, attributes);
        const qreal h1 = line1.size().height();
        const qreal h2 = line2.size().height();
        // The first line sits above the second: with both 20 high, the baselines are at 45 and 20.
        drawLine(line1, width, 2 * h1 + 5);
        drawLine(line2, width, h2);

        platform::GraphicsContext::restoreGraphicsState();
    }
    KXImage card = KXImage::imageWithRep(platform::BitmapImageRep(pixels));
    card.setSize(QSizeF(width, height));
    card.setParentId(kTitlePhotoId);
    return card;
}
