// The artwork of the browsing and tagging views: cursors, the face cell's frame overlay and check mark,
// the green badge, the empty-tag face, the empty-grid messages, the box controls of the single-photo
// view and the pieces of the type-to-tag panel.
#include "ArtworkStyle.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

using namespace artstyle;

namespace {

// An arrow pointer with its tip at (x, y), white with a black rim.
void pointer(QPainter &p, qreal x, qreal y, qreal size)
{
    const qreal s = size / 16.0;
    QPolygonF arrow({QPointF(0, 0), QPointF(0, 13), QPointF(3.2, 10), QPointF(5.6, 15), QPointF(7.6, 14.2),
                     QPointF(5.4, 9.4), QPointF(9.6, 9.4)});
    for (QPointF &pt : arrow)
        pt = QPointF(x + pt.x() * s, y + pt.y() * s);
    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
}

// A small tag label (a rounded card with a hole), the thing the pointer carries.
void tagCard(QPainter &p, const QRectF &r, const QColor &fill)
{
    QPainterPath card;
    card.addRoundedRect(r, 3, 3);
    card.addEllipse(QPointF(r.left() + 4, r.center().y()), 1.5, 1.5);
    card.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(QColor(0, 0, 0, 200), 1));
    p.setBrush(fill);
    p.drawPath(card);
}

// Hot spot (4, 4): the pointer's tip, a stack of two tags held under it.
QImage cursorHoldingTags()
{
    QImage image = artworkCanvas(32, 32);
    QPainter p(&image);
    smooth(p);
    tagCard(p, QRectF(12.5, 16.5, 17, 11), QColor(200, 200, 200));
    tagCard(p, QRectF(10.5, 13.5, 17, 11), QColor(255, 236, 170));
    pointer(p, 4, 4, 18);
    return image;
}

// Hot spot at the centre: a cross hair in the untagged box red.
QImage redBoxCursor()
{
    QImage image = artworkCanvas(24, 24);
    QPainter p(&image);
    smooth(p);
    const QColor red(210, 49, 21);
    for (const QColor &c : {QColor(0, 0, 0, 140), red}) {
        const qreal w = c == red ? 1.5 : 3.5;
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 2), QPointF(12, 8));
        p.drawLine(QPointF(12, 16), QPointF(12, 22));
        p.drawLine(QPointF(2, 12), QPointF(8, 12));
        p.drawLine(QPointF(16, 12), QPointF(22, 12));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(6.5, 6.5, 11, 11), 2, 2);
    }
    return image;
}

// The base of the drop-tagging cursor, 62 x 80: a card that frames the dragged face (48 x 48 at
// (7, 15) from the top) above a pointer whose tip is the hot spot, 29 points from the left on the
// bottom row.
QImage boxTagCursor()
{
    QImage image = artworkCanvas(62, 80);
    QPainter p(&image);
    smooth(p);
    QPainterPath card;
    card.addRoundedRect(QRectF(1.5, 9.5, 59, 60), 7, 7);
    QPainterPath tip;
    tip.moveTo(21, 68);
    tip.lineTo(29, 79.5);
    tip.lineTo(37, 68);
    tip.closeSubpath();
    const QLinearGradient g = verticalGradient(9, 80, QColor(250, 250, 250, 235), QColor(205, 205, 205, 235));
    p.setPen(QPen(QColor(0, 0, 0, 170), 1));
    p.setBrush(g);
    p.drawPath(card.united(tip));
    p.fillRect(QRectF(6, 14, 50, 50), QColor(0, 0, 0, 60));
    return image;
}

// Drawn over every face cell, scaled to the cell: a rounded bevelled frame, clear inside.
QImage boxOverlay()
{
    QImage image = artworkCanvas(128, 128);
    QPainter p(&image);
    smooth(p);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, 128, 128), 12, 12);
    frame.addRoundedRect(QRectF(6, 6, 116, 116), 8, 8);
    frame.setFillRule(Qt::OddEvenFill);
    const QLinearGradient g = verticalGradient(0, 128, QColor(250, 250, 250, 230), QColor(180, 180, 184, 230));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(frame);
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6.5, 6.5, 115, 115), 8, 8);
    const QLinearGradient gloss = verticalGradient(6, 50, QColor(255, 255, 255, 70), QColor(255, 255, 255, 0));
    QPainterPath inner;
    inner.addRoundedRect(QRectF(7, 7, 114, 44), 8, 8);
    p.fillPath(inner, gloss);
    return image;
}

// The mark of a tagged face in the filmstrip: a green disc with a white check.
QImage overlayBoxCheck()
{
    QImage image = artworkCanvas(20, 20);
    QPainter p(&image);
    smooth(p);
    QRadialGradient g(QPointF(10, 7), 12);
    g.setColorAt(0, QColor(140, 220, 90));
    g.setColorAt(1, QColor(50, 140, 30));
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(g);
    p.drawEllipse(QRectF(1.5, 1.5, 17, 17));
    drawGlyph(p, Glyph::Check, QRectF(4, 4, 12, 12), Qt::white);
    return image;
}

// The count badge of the drop-tagging cursor for untagged faces: badge3's shape in green.
QImage greenBadge()
{
    QImage image = artworkCanvas(36, 36);
    QPainter p(&image);
    smooth(p);
    QRadialGradient g(QPointF(18, 8), 28);
    g.setColorAt(0, QColor(110, 210, 80));
    g.setColorAt(1, QColor(30, 130, 30));
    const qreal rim = 2.0;
    p.setPen(QPen(Qt::white, rim));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rim, rim, 36 - 2 * rim, 28 - 2 * rim), 12, 12);
    return image;
}

// The face of a tag that has no picture: a grey silhouette on a soft ground.
QImage tagEmpty()
{
    QImage image = artworkCanvas(128, 128);
    QPainter p(&image);
    smooth(p);
    const QLinearGradient ground = verticalGradient(0, 128, QColor(120, 120, 126), QColor(70, 70, 76));
    p.fillRect(image.rect(), ground);
    drawGlyph(p, Glyph::Person, QRectF(14, 22, 100, 100), QColor(185, 185, 190));
    return image;
}

// Shown alone in an empty grid: a large faint glyph over one line of text.
QImage emptyMessage(Glyph g, const QString &text)
{
    QImage image = artworkCanvas(320, 140);
    QPainter p(&image);
    smooth(p);
    drawGlyph(p, g, QRectF(120, 4, 80, 80), QColor(255, 255, 255, 70));
    p.setFont(font(18, true));
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(QRectF(0, 97, 320, 34), Qt::AlignCenter, text);
    p.setPen(QColor(255, 255, 255, 190));
    p.drawText(QRectF(0, 96, 320, 34), Qt::AlignCenter, text);
    return image;
}

// The delete button at a face box's corner: a dark disc with a white cross, lighter while pressed.
QImage tagDelete(bool down)
{
    QImage image = artworkCanvas(18, 18);
    QPainter p(&image);
    smooth(p);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(down ? QColor(150, 40, 30) : QColor(30, 30, 30, 230));
    p.drawEllipse(QRectF(1, 1, 16, 16));
    drawGlyph(p, Glyph::Cross, QRectF(4.5, 4.5, 9, 9), Qt::white);
    return image;
}

// The resize grip at a face box's lower right corner.
QImage tagResizeCorner()
{
    QImage image = artworkCanvas(12, 12);
    QPainter p(&image);
    smooth(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawPolygon(QPolygonF({QPointF(12, 0), QPointF(12, 12), QPointF(0, 12)}));
    p.setPen(QPen(Qt::white, 1.2));
    for (qreal o : {3.5, 7.0})
        p.drawLine(QPointF(o, 11), QPointF(11, o));
    return image;
}

// The ignore button's cross, a template image (black and alpha).
QImage crossTemplate()
{
    QImage image = artworkCanvas(12, 12);
    QPainter p(&image);
    drawGlyph(p, Glyph::Cross, QRectF(0, 0, 12, 12), Qt::black);
    return image;
}

// The type-to-tag panel: a dark HUD body 292 wide, cut into top (46), stretched middle and bottom (36).
QImage panelPiece(int part)
{
    const int height = part < 0 ? 46 : (part > 0 ? 36 : 4);
    QImage image = artworkCanvas(292, height);
    QPainter p(&image);
    smooth(p);
    const qreal radius = 12;
    QRectF shape(0.5, 0.5, 291, height - 1.0);
    if (part < 0)
        shape.setBottom(height + 30);
    else if (part > 0)
        shape.setTop(-30);
    else
        shape.adjust(0, -30, 0, 30);
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    p.setPen(QPen(outline, 1));
    p.setBrush(body);
    p.drawPath(path);
    if (part < 0) {
        const QLinearGradient band = verticalGradient(0, 28, QColor(255, 255, 255, 64), QColor(255, 255, 255, 20));
        p.setClipPath(path);
        p.fillRect(QRectF(0, 0, 292, 28), band);
    }
    return image;
}

// The sliding highlight of the selected suggestion; its visible band sits over the row it marks.
QImage panelSelection()
{
    QImage image = artworkCanvas(292, 74);
    QPainter p(&image);
    smooth(p);
    const QLinearGradient g = verticalGradient(4, 54, QColor(0, 162, 234, 200), QColor(0, 101, 214, 200));
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(20.5, 4.5, 251, 50), 8, 8);
    return image;
}

QImage panelDivider()
{
    QImage image = artworkCanvas(236, 2);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, 236, 1), QColor(0, 0, 0, 180));
    p.fillRect(QRect(0, 1, 236, 1), QColor(255, 255, 255, 40));
    return image;
}

std::vector<Artwork> browserArtwork()
{
    return {
        {"cursor_holding_tags", cursorHoldingTags},
        {"red_box_cursor", redBoxCursor},
        {"box_tag_cursor", boxTagCursor},
        {"box_overlay", boxOverlay},
        {"overlay_box_check", overlayBoxCheck},
        {"badge3_green", greenBadge},
        {"tag_empty", tagEmpty},
        {"message_no_photos", [] { return emptyMessage(Glyph::Photo, QStringLiteral("No Photos")); }},
        {"message_no_faces", [] { return emptyMessage(Glyph::Face, QStringLiteral("No Faces")); }},
        {"tag_delete", [] { return tagDelete(false); }},
        {"tag_delete_down", [] { return tagDelete(true); }},
        {"tag_resize_corner", tagResizeCorner},
        {"x", crossTemplate},
        {"quicksilver_top", [] { return panelPiece(-1); }},
        {"quicksilver_midrepeat", [] { return panelPiece(0); }},
        {"quicksilver_bottom", [] { return panelPiece(1); }},
        {"quicksilver_selected", panelSelection},
        {"quicksilver_persondivider", panelDivider},
    };
}

const ArtworkSection browser(browserArtwork);

} // namespace
