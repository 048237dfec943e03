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

// The program's icon, drawn for its size: a photo (a white card on a deep blue tile) with two people in
// it, the nearer one inside the amber corner marks that say "a face was found here". Below 40 pixels the
// second person and the card's shadow go, and the marks and the person grow, so the picture still reads.
QImage appIcon(int size)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 128.0, size / 128.0);
    const bool small = size < 40;

    // The tile: a rounded square with a soft top light.
    const QRectF tile = small ? QRectF(2, 2, 124, 124) : QRectF(6, 6, 116, 116);
    QLinearGradient deep(0, tile.top(), 0, tile.bottom());
    deep.setColorAt(0, QColor(54, 112, 214));
    deep.setColorAt(1, QColor(28, 52, 128));
    p.setPen(Qt::NoPen);
    p.setBrush(deep);
    p.drawRoundedRect(tile, 26, 26);

    // The photo: a white card, a little turned, with a sky-to-meadow picture.
    p.save();
    p.translate(64, 66);
    p.rotate(small ? 0 : -6);
    const QRectF card = small ? QRectF(-50, -46, 100, 92) : QRectF(-42, -38, 84, 76);
    if (!small) {
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawRoundedRect(card.translated(0, 4), 6, 6);
    }
    p.setBrush(QColor(250, 250, 248));
    p.drawRoundedRect(card, small ? 8 : 6, small ? 8 : 6);
    const double border = small ? 8 : 6;
    const QRectF picture = card.adjusted(border, border, -border, -border);
    QLinearGradient sky(0, picture.top(), 0, picture.bottom());
    sky.setColorAt(0, QColor(150, 205, 245));
    sky.setColorAt(1, QColor(205, 232, 250));
    p.setBrush(sky);
    p.drawRect(picture);
    p.setClipRect(picture);

    // People: a head and shoulders each, the far one first.
    const auto person = [&](QPointF head, double r, const QColor &body, const QColor &skin) {
        p.setBrush(body);
        p.drawEllipse(QRectF(head.x() - r * 1.9, head.y() + r * 1.05, r * 3.8, r * 3.6));
        p.setBrush(skin);
        p.drawEllipse(head, r, r * 1.1);
    };
    QPointF face;
    double r;
    if (small) {
        face = QPointF(0, -4);
        r = 15;
        person(face, r, QColor(40, 70, 140), QColor(240, 190, 150));
    } else {
        person(QPointF(17, -6), 9.5, QColor(90, 150, 95), QColor(205, 150, 115));
        face = QPointF(-10, -4);
        r = 12;
        person(face, r, QColor(40, 70, 140), QColor(240, 190, 150));
    }
    p.setClipping(false);

    // The found face: four amber corner marks around it.
    const double half = r * 1.75;
    const QRectF mark(face.x() - half, face.y() - half * 1.05, half * 2, half * 2.1);
    const double arm = half * 0.55;
    QPen pen(QColor(255, 184, 28), small ? 7 : 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const QPointF &corner : {mark.topLeft(), mark.topRight(), mark.bottomRight(), mark.bottomLeft()}) {
        const double dx = corner.x() < face.x() ? arm : -arm;
        const double dy = corner.y() < face.y() ? arm : -arm;
        QPainterPath bracket;
        bracket.moveTo(corner.x() + dx, corner.y());
        bracket.lineTo(corner);
        bracket.lineTo(corner.x(), corner.y() + dy);
        p.drawPath(bracket);
    }
    p.restore();
    return image;
}

QImage appIcon()
{
    return appIcon(128);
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
        {QStringLiteral("icon"), [] { return appIcon(); }},
        {QStringLiteral("NSApplicationIcon"), [] { return appIcon(); }},
        {QStringLiteral("icon_badge"), [] { return badge(60, 60, 90); }},
        {QStringLiteral("icon_16"), [] { return appIcon(16); }},
        {QStringLiteral("icon_24"), [] { return appIcon(24); }},
        {QStringLiteral("icon_32"), [] { return appIcon(32); }},
        {QStringLiteral("icon_48"), [] { return appIcon(48); }},
        {QStringLiteral("icon_64"), [] { return appIcon(64); }},
        {QStringLiteral("icon_256"), [] { return appIcon(256); }},
        {QStringLiteral("icon_512"), [] { return appIcon(512); }},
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
