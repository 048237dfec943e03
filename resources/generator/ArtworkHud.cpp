// The dark HUD look: the pieces of the HUD panels' buttons, pop-ups, text fields, combo boxes and check
// boxes, the panel's close button, and the image-drawn scroller's slot, knob and arrows.
#include "Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int PieceHeight = 22;

// Which part of a wider rounded shape a piece is cut from.
enum class Cut { Left, Middle, Right };

// The outline of the whole shape as seen from the piece: the far side runs off the piece.
QRectF shapeFor(int width, int height, Cut cut)
{
    QRectF r(0.5, 0.5, width - 1.0, height - 1.0);
    if (cut != Cut::Left)
        r.setLeft(-20);
    if (cut != Cut::Right)
        r.setRight(width + 20);
    return r;
}

// A rounded body in the HUD palette: a dark gradient with a light rim; pressed pieces are lighter, text
// fields darker and flat.
QImage hudPiece(int width, Cut cut, bool pressed, bool field)
{
    QImage image = artworkCanvas(width, PieceHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const double radius = field ? 4 : PieceHeight / 2.0 - 1;
    shape.addRoundedRect(shapeFor(width, PieceHeight, cut), radius, radius);
    QLinearGradient g(0, 0, 0, PieceHeight);
    if (field) {
        g.setColorAt(0, pressed ? QColor(40, 40, 40, 240) : QColor(25, 25, 25, 230));
        g.setColorAt(1, pressed ? QColor(50, 50, 50, 240) : QColor(35, 35, 35, 230));
    } else {
        g.setColorAt(0, pressed ? QColor(120, 120, 120, 240) : QColor(85, 85, 85, 230));
        g.setColorAt(1, pressed ? QColor(80, 80, 80, 240) : QColor(40, 40, 40, 230));
    }
    p.fillPath(shape, g);
    p.setPen(QPen(QColor(255, 255, 255, pressed ? 200 : 140), 1));
    p.drawPath(shape);
    return image;
}

// The pop-up's right cap carries its double arrow; the combo box's its single one beside a divider.
QImage withArrows(QImage image, bool doubleArrow)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    const double cx = image.width() / 2.0 - 1, cy = PieceHeight / 2.0;
    if (doubleArrow) {
        p.drawPolygon(QPolygonF({QPointF(cx - 3, cy - 1.5), QPointF(cx + 3, cy - 1.5), QPointF(cx, cy - 5.5)}));
        p.drawPolygon(QPolygonF({QPointF(cx - 3, cy + 1.5), QPointF(cx + 3, cy + 1.5), QPointF(cx, cy + 5.5)}));
    } else {
        p.drawPolygon(QPolygonF({QPointF(cx - 3.5, cy - 2), QPointF(cx + 3.5, cy - 2), QPointF(cx, cy + 2.5)}));
        p.fillRect(QRectF(1, 4, 1, PieceHeight - 8), QColor(255, 255, 255, 90));
    }
    return image;
}

QImage checkBox(bool on, bool pressed)
{
    QImage image = artworkCanvas(14, 14);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 14);
    g.setColorAt(0, pressed ? QColor(120, 120, 120) : QColor(80, 80, 80));
    g.setColorAt(1, pressed ? QColor(70, 70, 70) : QColor(35, 35, 35));
    p.setBrush(g);
    p.setPen(QPen(QColor(255, 255, 255, 170), 1));
    p.drawRoundedRect(QRectF(1.5, 1.5, 11, 11), 2.5, 2.5);
    if (on) {
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(4, 7), QPointF(6.5, 10), QPointF(11, 3.5)}));
    }
    return image;
}

QImage closeButton()
{
    QImage image = artworkCanvas(13, 13);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 200, 200, 230));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0.5, 0.5, 12, 12));
    p.setPen(QPen(QColor(30, 30, 30), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(9, 9));
    p.drawLine(QPointF(9, 4), QPointF(4, 9));
    return image;
}

// --- Scroller: 15 points wide, a light slot and a dark rounded knob; drawn upright (the scroller flips
// them itself).

constexpr int ScrollerWidth = 15;

QImage slot(int height)
{
    QImage image = artworkCanvas(ScrollerWidth, height);
    QPainter p(&image);
    QLinearGradient g(0, 0, ScrollerWidth, 0);
    g.setColorAt(0, QColor(200, 200, 200));
    g.setColorAt(0.5, QColor(232, 232, 232));
    g.setColorAt(1, QColor(214, 214, 214));
    p.fillRect(image.rect(), g);
    return image;
}

// A piece of the knob: the top cap rounds its top, the bottom cap its bottom, the fill neither.
QImage knob(int height, int round)
{
    QImage image = artworkCanvas(13, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r(1.5, 0.5, 10, height - 1.0);
    if (round >= 0)
        r.setBottom(height + 10);
    if (round <= 0)
        r.setTop(-10);
    QPainterPath path;
    path.addRoundedRect(r, 5, 5);
    QLinearGradient g(0, 0, 13, 0);
    g.setColorAt(0, QColor(110, 110, 110));
    g.setColorAt(1, QColor(70, 70, 70));
    p.fillPath(path, g);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.drawPath(path);
    return image;
}

// An arrow button: a slot-coloured square with a triangle pointing up or down; pressed ones darker.
QImage arrow(int height, bool up, bool pressed)
{
    QImage image = slot(height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (pressed)
        p.fillRect(image.rect(), QColor(0, 0, 0, 60));
    p.fillRect(QRectF(0, up ? height - 1 : 0, ScrollerWidth, 1), QColor(150, 150, 150));
    p.setPen(Qt::NoPen);
    p.setBrush(pressed ? QColor(20, 20, 20) : QColor(70, 70, 70));
    const double cx = ScrollerWidth / 2.0, cy = height / 2.0;
    if (up)
        p.drawPolygon(QPolygonF({QPointF(cx - 3.5, cy + 2), QPointF(cx + 3.5, cy + 2), QPointF(cx, cy - 2.5)}));
    else
        p.drawPolygon(QPolygonF({QPointF(cx - 3.5, cy - 2), QPointF(cx + 3.5, cy - 2), QPointF(cx, cy + 2.5)}));
    return image;
}

// The cap over the slot's top when both arrows sit at the bottom: the slot ends rounded.
QImage slotTop()
{
    QImage image = slot(7);
    QPainter p(&image);
    p.fillRect(QRectF(0, 0, ScrollerWidth, 1), QColor(150, 150, 150));
    return image;
}

std::vector<Artwork> hudArtwork()
{
    std::vector<Artwork> list;
    auto add = [&list](const QString &name, std::function<QImage()> draw) { list.push_back({name, std::move(draw)}); };
    for (bool pressed : {false, true}) {
        const QString l = pressed ? QStringLiteral("P") : QStringLiteral("N");
        add("HUDButtonLeft" + l, [=] { return hudPiece(8, Cut::Left, pressed, false); });
        add("HUDButtonFill" + l, [=] { return hudPiece(4, Cut::Middle, pressed, false); });
        add("HUDButtonRight" + l, [=] { return hudPiece(8, Cut::Right, pressed, false); });
        add("HUDPopUpLeft" + l, [=] { return hudPiece(8, Cut::Left, pressed, false); });
        add("HUDPopUpFill" + l, [=] { return hudPiece(4, Cut::Middle, pressed, false); });
        add("HUDPopUpRight" + l, [=] { return withArrows(hudPiece(18, Cut::Right, pressed, false), true); });
        add("HUDTextFieldLeft" + l, [=] { return hudPiece(6, Cut::Left, pressed, true); });
        add("HUDTextFieldFill" + l, [=] { return hudPiece(4, Cut::Middle, pressed, true); });
        add("HUDTextFieldRight" + l, [=] { return hudPiece(6, Cut::Right, pressed, true); });
        add("HUDComboBoxLeft" + l, [=] { return hudPiece(6, Cut::Left, pressed, true); });
        add("HUDComboBoxFill" + l, [=] { return hudPiece(4, Cut::Middle, pressed, true); });
        add("HUDComboBoxRight" + l, [=] { return withArrows(hudPiece(20, Cut::Right, pressed, false), false); });
        add("HUDCheckboxOn" + l, [=] { return checkBox(true, pressed); });
        add("HUDCheckboxOff" + l, [=] { return checkBox(false, pressed); });
    }
    add(QStringLiteral("HUDButtonClose"), closeButton);

    add(QStringLiteral("ScrollerTrack_Vertical-fill"), [] { return slot(1); });
    add(QStringLiteral("Scroller-topCap-N"), [] { return knob(7, 1); });
    add(QStringLiteral("Scroller_Vertical-fill-N"), [] { return knob(1, 0); });
    add(QStringLiteral("Scroller-bottomCap-N"), [] { return knob(7, -1); });
    add(QStringLiteral("ScrollBar_Top"), slotTop);
    // Together at the bottom the up arrow is 14 high, which is how the scroller recognises the layout.
    for (bool pressed : {false, true}) {
        const QString l = pressed ? QStringLiteral("-P") : QStringLiteral("-N");
        add("ScrollBar_Arrow_TB" + l, [=] { return arrow(14, true, pressed); });
        add("ScrollBar_Arrow_BB2" + l, [=] { return arrow(16, false, pressed); });
        add("ScrollBar_Arrow_TT" + l, [=] { return arrow(17, true, pressed); });
        add("ScrollBar_Arrow_BB" + l, [=] { return arrow(17, false, pressed); });
    }
    return list;
}

const ArtworkSection hud(hudArtwork);

} // namespace
