#include "Artwork.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

std::vector<std::vector<Artwork> (*)()> &sections()
{
    static std::vector<std::vector<Artwork> (*)()> list;
    return list;
}

QImage canvas(int w, int h)
{
    return artworkCanvas(w, h);
}

} // namespace

ArtworkSection::ArtworkSection(std::vector<Artwork> (*make)())
{
    sections().push_back(make);
}

QImage artworkCanvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // One pixel is one point.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
}

namespace {

QFont boldFont(qreal pixels, const char *family = "DejaVu Sans")
{
    QFont font(QString::fromLatin1(family));
    font.setBold(true);
    font.setPixelSize(int(pixels));
    return font;
}

// A label of the cell overlays: white bold text, 12 points high, as wide as the text.
QImage label(const QString &text)
{
    const QFont font = boldFont(9);
    const int width = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 4;
    QImage image = canvas(width, 12);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, width, 12), Qt::AlignCenter, text);
    return image;
}

// The tag frame, drawn whole at 24 x 24 and cut into nine pieces: corners 8 x 8, the top and bottom
// edges 8 wide, the sides 8 high (edges are uniform along their length, so stretching and tiling
// them keeps the look).
QImage tagFrame(bool selected)
{
    QImage image = canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF band(1.5, 1.5, 21, 21);
    if (selected) {
        p.setPen(QPen(QColor(240, 157, 25), 3.0));
        p.drawRoundedRect(band, 7, 7);
        p.setPen(QPen(QColor(255, 236, 170), 1.0));
        p.drawRoundedRect(band.adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    } else {
        p.setPen(QPen(QColor(0, 0, 0, 110), 1.0));
        p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 8, 8);
        p.setPen(QPen(QColor(214, 214, 214), 2.0));
        p.drawRoundedRect(band.adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);
    }
    return image;
}

QImage framePiece(bool selected, const char *where)
{
    const QImage frame = tagFrame(selected);
    const QString w = QString::fromLatin1(where);
    const int left = w.endsWith(QLatin1Char('w')) ? 0 : (w.endsWith(QLatin1Char('e')) ? 16 : 8);
    const int top = w.startsWith(QLatin1Char('n')) ? 0 : (w.startsWith(QLatin1Char('s')) ? 16 : 8);
    return frame.copy(left, top, 8, 8);
}

// The program's icon: a round face in a photo frame.
QImage appIcon()
{
    QImage image = canvas(128, 128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 8, 0, 120);
    sky.setColorAt(0, QColor(88, 153, 222));
    sky.setColorAt(1, QColor(36, 78, 150));
    p.setPen(QPen(QColor(245, 245, 240), 6));
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(10, 10, 108, 108), 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 212, 160));
    p.drawEllipse(QRectF(36, 28, 56, 64));
    p.setBrush(QColor(60, 40, 30));
    p.drawEllipse(QRectF(50, 50, 8, 9));
    p.drawEllipse(QRectF(70, 50, 8, 9));
    p.setPen(QPen(QColor(150, 60, 50), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(50, 58, 28, 20), 200 * 16, 140 * 16);
    return image;
}

// A red badge with a white rim: a circle, or a pill for longer numbers, at the top of an image whose
// lower part stays clear. The badge texts are drawn raised above the image's centre, so the badge sits
// high to meet them.
QImage badge(int width, int badgeHeight, int imageHeight)
{
    QImage image = canvas(width, imageHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient red(QPointF(width / 2.0, badgeHeight * 0.3), badgeHeight);
    red.setColorAt(0, QColor(240, 80, 70));
    red.setColorAt(1, QColor(175, 20, 20));
    const qreal rim = badgeHeight / 14.0;
    p.setPen(QPen(Qt::white, rim));
    p.setBrush(red);
    const qreal h = badgeHeight - 2 * rim;
    p.drawRoundedRect(QRectF(rim, rim, width - 2 * rim, h), h / 2, h / 2);
    return image;
}

// The keyword carrier: a small plain picture (written as JPEG).
QImage keywordCarrier()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(230, 230, 230));
    QPainter p(&image);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.drawRect(QRectF(6, 6, 20, 20));
    return image;
}

std::vector<Artwork> makeTable()
{
    std::vector<Artwork> table = {
        {QStringLiteral("queued"), [] { return label(QStringLiteral("Waiting for face detection")); }},
        {QStringLiteral("queued2"), [] { return label(QStringLiteral("Queued")); }},
        {QStringLiteral("imageloading"), [] { return label(QStringLiteral("Loading")); }},
        {QStringLiteral("imagenotfound"), [] { return label(QStringLiteral("Picture not found")); }},
        {QStringLiteral("icon"), appIcon},
        {QStringLiteral("NSApplicationIcon"), appIcon},
        {QStringLiteral("icon_badge"), [] { return badge(60, 60, 90); }},
        {QStringLiteral("badge"), [] { return badge(28, 28, 36); }},
        {QStringLiteral("badge3"), [] { return badge(36, 28, 36); }},
        {QStringLiteral("badge4"), [] { return badge(44, 28, 36); }},
        {QStringLiteral("badge5"), [] { return badge(52, 28, 36); }},
        {QStringLiteral("keyword_synch_vrk"), keywordCarrier, "jpg"},
    };
    for (bool selected : {false, true})
        for (const char *where : {"nw", "n", "ne", "e", "se", "s", "sw", "w"})
            table.push_back(
                {QStringLiteral("overlay_tag_%1-%2")
                     .arg(selected ? QLatin1String("selected") : QLatin1String("unselected"), QLatin1String(where)),
                 [selected, where] { return framePiece(selected, where); }});
    return table;
}

} // namespace

const std::vector<Artwork> &artworkTable()
{
    static const std::vector<Artwork> table = [] {
        std::vector<Artwork> all = makeTable();
        for (auto make : sections()) {
            std::vector<Artwork> more = make();
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }();
    return table;
}
