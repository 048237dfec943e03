#include "Badger.h"

#include "BitmapContext.h"
#include "ImageRepresentations.h"
#include "KXImageAdditions.h"

#include <AttributedString.h>

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

using namespace platform;

namespace {

struct BadgeStyle
{
    qreal fontSize;
    QSizeF shadowOffset;
    qreal shadowBlur;
    QColor shadowColour;
    qreal lift;
};

const BadgeStyle DragBadge {13.0, QSizeF(2.0, -2.0), 4.0, Shadow::defaultColor(), 3.0};
const BadgeStyle DockBadge {30.0, QSizeF(3.0, -3.0), 0.0, QColor::fromRgbF(0, 0, 0, 0.6), 14.0};

void drawBadgeText(const QString &text, const QRectF &rect, const BadgeStyle &style)
{
    TextAttributes attributes;
    attributes.font = Font::fontWithName(QStringLiteral("Arial Bold"), style.fontSize);
    attributes.foregroundColor = Qt::white;
    attributes.shadow = Shadow {style.shadowColour, style.shadowOffset, style.shadowBlur};
    attributes.alignment = Qt::AlignHCenter;
    const AttributedString string(text, attributes);
    const qreal height = string.size().height();
    // Drawing coordinates grow upward: the lift raises the text above the exact centre.
    const qreal y = rect.y() + (rect.height() - height) * 0.5 + style.lift;
    string.drawInRect(QRectF(rect.x(), y, rect.width(), height));
}

QSizeF bestSize(const Image &image)
{
    const BitmapImageRep rep = image.bestRepresentation();
    return rep ? rep.size() : image.size();
}

void setApplicationIcon(const Image &image)
{
    const QImage pixels = image.toQImage();
    if (qGuiApp && !pixels.isNull())
        QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(pixels)));
}

} // namespace

Image Badger::updateBadge(unsigned count)
{
    if (count == 0) {
        clearBadge();
        return Image();
    }
    const Image icon = imageWithName(QStringLiteral("icon"));
    if (!icon)
        return Image();
    const Image copy = icon.copy();
    Image badged(copy.size());
    badged.addRepresentation(copy.bestRepresentation());
    const Image badge = addBadgeToDockIconImage(badged, QString::number(count));
    setApplicationIcon(badged);
    return badge;
}

void Badger::clearBadge()
{
    Image own = imageWithName(QStringLiteral("NSApplicationIcon"));
    setApplicationIcon(own ? own : imageWithName(QStringLiteral("icon")));
}

void Badger::addBadgeToImage(Image &image, const QString &text)
{
    const qsizetype length = text.size();
    const QString name = length <= 2 ? QStringLiteral("badge")
        : length == 3                ? QStringLiteral("badge3")
        : length == 4                ? QStringLiteral("badge4")
                                     : QStringLiteral("badge5");
    const Image background = imageWithName(name);
    const QSizeF size = bestSize(image);
    BitmapImageRep bitmap = startBitmapContextWithSize(size);
    if (!bitmap)
        return;
    image.drawAtPoint(QPointF(0, 0), QRectF(), CompositingOperation::Copy, 1.0);
    if (background) {
        const QSizeF b = background.size();
        const QRectF corner(size.width() - b.width(), size.height() - b.height(), b.width(), b.height());
        background.drawAtPoint(corner.topLeft(), QRectF(), CompositingOperation::SourceOver, 1.0);
        badgeString(text, corner);
    }
    endBitmapContext(bitmap);
    setSoleRepresentation(image, bitmap);
}

Image Badger::addBadgeToDockIconImage(Image &image, const QString &text)
{
    const Image background = imageWithName(QStringLiteral("icon_badge"));
    if (!background)
        return Image();
    BitmapImageRep badgeBitmap = startBitmapContextWithSize(bestSize(background));
    if (!badgeBitmap)
        return Image();
    background.drawAtPoint(QPointF(0, 0), QRectF(), CompositingOperation::SourceOver, 1.0);
    badgeStringDockIcon(text, QRectF(0, 0, badgeBitmap.pixelsWide(), badgeBitmap.pixelsHigh()));
    const Image badge = endBitmapContextAndCreateImage(badgeBitmap);

    const QSizeF size = bestSize(image);
    BitmapImageRep iconBitmap = startBitmapContextWithSize(size);
    if (!iconBitmap)
        return badge;
    image.drawAtPoint(QPointF(0, 0), QRectF(), CompositingOperation::SourceOver, 1.0);
    badge.drawAtPoint(QPointF(size.width() - badge.size().width(), size.height() - badge.size().height()), QRectF(),
                      CompositingOperation::SourceOver, 1.0);
    endBitmapContext(iconBitmap);
    setSoleRepresentation(image, iconBitmap);
    return badge;
}

void Badger::badgeString(const QString &text, const QRectF &rect)
{
    drawBadgeText(text, rect, DragBadge);
}

void Badger::badgeStringDockIcon(const QString &text, const QRectF &rect)
{
    drawBadgeText(text, rect, DockBadge);
}
