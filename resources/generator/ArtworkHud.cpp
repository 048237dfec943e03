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

// --- Scroller: 15 points wide, a dark slot that sits in the program's dark windows and a lighter rounded
// knob; drawn upright (the scroller flips them itself).

constexpr int ScrollerWidth = 15;
constexpr int KnobCap = 7;

// The slot: darker than the panels around it, lit a little from the left.
QImage slot(int height)
{
    QImage image = artworkCanvas(ScrollerWidth, height);
    QPainter p(&image);
    QLinearGradient g(0, 0, ScrollerWidth, 0);
    g.setColorAt(0, QColor(24, 24, 24));
    g.setColorAt(0.5, QColor(34, 34, 34));
    g.setColorAt(1, QColor(30, 30, 30));
    p.fillRect(image.rect(), g);
    return image;
}

// The whole knob at its shortest: both caps and one row of body between them. The three pieces are cut from
// this one picture, so the body continues each cap row for row and the joins show no seam.
QImage wholeKnob()
{
    const int height = 2 * KnobCap + 1;
    QImage image = artworkCanvas(13, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 0.5, 9, height - 1.0), 4.5, 4.5);
    QLinearGradient g(0, 0, 13, 0);
    g.setColorAt(0, QColor(132, 132, 132));
    g.setColorAt(1, QColor(104, 104, 104));
    p.fillPath(path, g);
    p.setPen(QPen(QColor(16, 16, 16, 200), 1));
    p.drawPath(path);
    return image;
}

// A piece of the knob: 1 the top cap, -1 the bottom cap, 0 the body.
QImage knob(int piece)
{
    const QImage whole = wholeKnob();
    if (piece > 0)
        return whole.copy(0, 0, whole.width(), KnobCap);
    if (piece < 0)
        return whole.copy(0, KnobCap + 1, whole.width(), KnobCap);
    return whole.copy(0, KnobCap, whole.width(), 1);
}

// An arrow button: a slot-coloured square with a light triangle pointing up or down, set off from the slot
// by a thin line; pressed ones lighter.
QImage arrow(int height, bool up, bool pressed)
{
    QImage image = slot(height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (pressed)
        p.fillRect(image.rect(), QColor(255, 255, 255, 40));
    p.fillRect(QRectF(0, up ? height - 1 : 0, ScrollerWidth, 1), QColor(12, 12, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(pressed ? QColor(235, 235, 235) : QColor(170, 170, 170));
    const double cx = ScrollerWidth / 2.0, cy = height / 2.0;
    if (up)
        p.drawPolygon(QPolygonF({QPointF(cx - 3.5, cy + 2), QPointF(cx + 3.5, cy + 2), QPointF(cx, cy - 2.5)}));
    else
        p.drawPolygon(QPolygonF({QPointF(cx - 3.5, cy - 2), QPointF(cx + 3.5, cy - 2), QPointF(cx, cy + 2.5)}));
    return image;
}

// The cap over the slot's top when both arrows sit at the bottom: the slot ends in a dark line.
QImage slotTop()
{
    QImage image = slot(7);
    QPainter p(&image);
    p.fillRect(QRectF(0, 0, ScrollerWidth, 1), QColor(12, 12, 12));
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
    add(QStringLiteral("Scroller-topCap-N"), [] { return knob(1); });
    add(QStringLiteral("Scroller_Vertical-fill-N"), [] { return knob(0); });
    add(QStringLiteral("Scroller-bottomCap-N"), [] { return knob(-1); });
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
