/*
 * Shared drawing helpers for the generator's artwork, covering fonts, gradients, glossy and
 * shadowed boxes, multi-frame strips, cap cutting and a set of vector glyphs. The helpers paint
 * through a QPainter the caller owns, or build and return an image. Glyphs take two steps:
 * drawGlyph maps a unit box onto the target rectangle and loads the colour into the brush, then
 * glyphPath draws the shape in that box and reads the colour back from the brush. The painter's
 * state carries the data between those two, so glyphPath depends on drawGlyph's setup and on its
 * closing restore.
 */
#include "ArtworkStyle.h"

#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace artstyle {

QFont font(qreal pixels, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // Qt refuses a pixel size of zero or less, so a request such as 0.4, which rounds to 0, is
    // raised to 1.
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    f.setBold(bold);
    return f;
}

void smooth(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Frames sit side by side, and draw receives its frame's rectangle in strip coordinates, not moved
// to the origin. Callbacks must therefore position horizontally from the rectangle: with 40-pixel
// frames, frame 2 starts at x = 80.
QImage strip(int frames, int frameWidth, int height, const std::function<void(QPainter &, int, const QRectF &)> &draw)
{
    QImage image = artworkCanvas(frames * frameWidth, height);
    QPainter p(&image);
    smooth(p);
    for (int i = 0; i < frames; ++i) {
        // The save and restore pair keeps one frame's clip, pen and brush from reaching the next;
        // the clip cuts off shapes drawn wider than their frame.
        p.save();
        p.setClipRect(QRect(i * frameWidth, 0, frameWidth, height));
        draw(p, i, QRectF(i * frameWidth, 0, frameWidth, height));
        p.restore();
    }
    return image;
}

// y0 and y1 are painter coordinates, not fractions of the shape, so they have to match where the
// shape is drawn. Beyond them the end colours simply continue.
QLinearGradient verticalGradient(qreal y0, qreal y1, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Leaves its highlight pen and an empty brush set on the painter, so callers must set their own
// before drawing on.
void glossyRoundRect(QPainter &p, const QRectF &r, qreal radius, const QColor &top, const QColor &bottom)
{
    p.setPen(QPen(QColor(0, 0, 0, 200), 1));
    p.setBrush(verticalGradient(r.top(), r.bottom(), top, bottom));
    // The half-pixel inset centres the 1-pixel outline on pixel centres, which keeps its straight
    // sides sharp and inside r.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.setBrush(Qt::NoBrush);
    // This is the centre of the second pixel row, directly under the dark outline. The line stops
    // a radius short of each side to stay clear of the rounded corners.
    const qreal y = r.top() + 1.5;
    p.drawLine(QPointF(r.left() + radius, y), QPointF(r.right() - radius, y));
}

// A negative part gives the left cap, a positive one the right cap and zero the centre slice. The
// slice repeats without seams only if its columns are identical, so the whole must be wide enough
// to keep corners and side shadows out of it. For a width of 64 and a middle of 4 it takes columns
// 30 to 33.
QImage capPiece(const QImage &whole, int cap, int middle, int part)
{
    if (part < 0)
        return whole.copy(0, 0, cap, whole.height());
    if (part > 0)
        return whole.copy(whole.width() - cap, 0, cap, whole.height());
    return whole.copy((whole.width() - middle) / 2, 0, middle, whole.height());
}

// Each chosen edge gets a black band fading to nothing over depth, running inwards. Bands overlap
// where two edges meet, so corners come out darker than the sides.
void innerShadow(QPainter &p, const QRectF &r, qreal depth, bool left, bool top, bool right, bool bottom)
{
    auto edge = [&](QPointF from, QPointF to, const QRectF &area) {
        QLinearGradient g(from, to);
        g.setColorAt(0, QColor(0, 0, 0, 150));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(area, g);
    };
    if (left)
        edge(r.topLeft(), r.topLeft() + QPointF(depth, 0), QRectF(r.left(), r.top(), depth, r.height()));
    if (right)
        edge(r.topRight(), r.topRight() - QPointF(depth, 0), QRectF(r.right() - depth, r.top(), depth, r.height()));
    if (top)
        edge(r.topLeft(), r.topLeft() + QPointF(0, depth), QRectF(r.left(), r.top(), r.width(), depth));
    if (bottom)
        edge(r.bottomLeft(), r.bottomLeft() - QPointF(0, depth),
             QRectF(r.left(), r.bottom() - depth, r.width(), depth));
}

namespace {

QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QList<QPointF>(points));
}

// Glyphs are drawn in a unit box centred on the origin: x and y from -0.5 to 0.5, y down.
void glyphPath(QPainter &p, Glyph g, qreal unit)
{
    // The painter is already scaled by unit, so the pixel width is divided by it again. At 16
    // pixels the stroke is 1.44 pixels, or 0.09 units; at 12 it would be 1.08, so the 1.2 minimum
    // applies and gives 0.1 units.
    const qreal line = std::max(1.2, unit * 0.09) / unit;
    // The pen also keeps the glyph colour: once a case switches to NoBrush the brush no longer
    // holds it, and pen.color() brings it back for the filled parts.
    QPen pen(p.brush().color(), line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (g) {
    case Glyph::Play:
        p.drawPolygon(poly({{-0.25, -0.35}, {0.38, 0}, {-0.25, 0.35}}));
        break;
    case Glyph::Pause:
        p.drawRect(QRectF(-0.3, -0.33, 0.2, 0.66));
        p.drawRect(QRectF(0.1, -0.33, 0.2, 0.66));
        break;
    case Glyph::Left:
        p.drawPolygon(poly({{0.3, -0.35}, {-0.3, 0}, {0.3, 0.35}}));
        break;
    case Glyph::Right:
        p.drawPolygon(poly({{-0.3, -0.35}, {0.3, 0}, {-0.3, 0.35}}));
        break;
    case Glyph::Exit:
    case Glyph::Cross:
        p.setPen(QPen(p.brush().color(), line * (g == Glyph::Cross ? 1.6 : 1.3), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(-0.28, -0.28), QPointF(0.28, 0.28));
        p.drawLine(QPointF(0.28, -0.28), QPointF(-0.28, 0.28));
        break;
    case Glyph::Save: // a film frame with a downward arrow
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(-0.38, -0.3, 0.76, 0.6), 0.06, 0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(pen.color());
        // Four film holes per edge, starting at -0.32 and stepping 0.18, so the last ends at 0.32
        // and the row is symmetric.
        for (int i = 0; i < 4; ++i) {
            p.drawRect(QRectF(-0.32 + i * 0.18, -0.26, 0.1, 0.08));
            p.drawRect(QRectF(-0.32 + i * 0.18, 0.18, 0.1, 0.08));
        }
        p.drawPolygon(poly({{-0.12, -0.1}, {0.12, -0.1}, {0.0, 0.1}}));
        break;
    case Glyph::Gear: {
        QPainterPath gear;
        // Sixteen points 22.5 degrees apart alternate between the outer and inner radius, which
        // makes eight teeth.
        for (int i = 0; i < 16; ++i) {
            const qreal a = i * M_PI / 8, r = (i % 2) ? 0.34 : 0.46;
            const QPointF pt(r * std::cos(a), r * std::sin(a));
            i == 0 ? gear.moveTo(pt) : gear.lineTo(pt);
        }
        gear.closeSubpath();
        gear.addEllipse(QPointF(0, 0), 0.14, 0.14);
        // Odd-even filling leaves the inner circle unpainted, so the hub is a real hole showing
        // the background.
        gear.setFillRule(Qt::OddEvenFill);
        p.drawPath(gear);
        break;
    }
    case Glyph::Heart: {
        // Starts at the bottom tip, runs up the left side to the notch at y = -0.2, and returns
        // along the mirrored curve.
        QPainterPath heart(QPointF(0, 0.38));
        heart.cubicTo(QPointF(-0.55, 0.0), QPointF(-0.4, -0.48), QPointF(0, -0.2));
        heart.cubicTo(QPointF(0.4, -0.48), QPointF(0.55, 0.0), QPointF(0, 0.38));
        p.drawPath(heart);
        break;
    }
    case Glyph::Check:
        p.setPen(QPen(p.brush().color(), line * 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(poly({{-0.3, 0.0}, {-0.08, 0.24}, {0.32, -0.26}}));
        break;
    case Glyph::Face:
    case Glyph::Person: {
        p.drawEllipse(QPointF(0, -0.16), 0.19, 0.21);
        QPainterPath shoulders(QPointF(-0.42, 0.46));
        // The curve peaks at y = 0.205 while the head ends at 0.05, which leaves a gap for the
        // neck.
        shoulders.cubicTo(QPointF(-0.42, 0.12), QPointF(0.42, 0.12), QPointF(0.42, 0.46));
        shoulders.closeSubpath();
        p.drawPath(shoulders);
        break;
    }
    case Glyph::Photo:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(-0.42, -0.3, 0.84, 0.6), 0.06, 0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(pen.color());
        p.drawPolygon(poly({{-0.32, 0.22}, {-0.08, -0.06}, {0.06, 0.08}, {0.16, -0.02}, {0.32, 0.22}}));
        p.drawEllipse(QPointF(0.2, -0.14), 0.06, 0.06);
        break;
    case Glyph::Trash:
        p.drawRect(QRectF(-0.42, -0.34, 0.84, 0.08));
        p.drawRect(QRectF(-0.1, -0.42, 0.2, 0.08));
        p.drawPolygon(poly({{-0.32, -0.2}, {0.32, -0.2}, {0.26, 0.42}, {-0.26, 0.42}}));
        break;
    case Glyph::Share: // a box with an arrow leaving it
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(poly({{-0.14, -0.12}, {-0.36, -0.12}, {-0.36, 0.4}, {0.36, 0.4}, {0.36, -0.12}, {0.14, -0.12}}));
        p.drawLine(QPointF(0, 0.16), QPointF(0, -0.4));
        p.drawPolyline(poly({{-0.16, -0.24}, {0, -0.42}, {0.16, -0.24}}));
        break;
    case Glyph::Preview: // an eye
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        {
            QPainterPath eye(QPointF(-0.45, 0));
            eye.quadTo(QPointF(0, -0.42), QPointF(0.45, 0));
            eye.quadTo(QPointF(0, 0.42), QPointF(-0.45, 0));
            p.drawPath(eye);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(pen.color());
        p.drawEllipse(QPointF(0, 0), 0.12, 0.12);
        break;
    case Glyph::ThumbUp:
    case Glyph::ThumbDown: {
        p.save();
        // Mirroring about the origin, the centre of the unit box, turns the thumb over without
        // moving it out of the box.
        if (g == Glyph::ThumbDown)
            p.scale(1, -1);
        p.drawRoundedRect(QRectF(-0.42, -0.04, 0.18, 0.44), 0.04, 0.04);
        QPainterPath hand(QPointF(-0.18, -0.02));
        hand.lineTo(QPointF(0.0, -0.24));
        hand.lineTo(QPointF(0.02, -0.44));
        hand.quadTo(QPointF(0.16, -0.44), QPointF(0.14, -0.08));
        hand.lineTo(QPointF(0.36, -0.08));
        hand.quadTo(QPointF(0.46, -0.06), QPointF(0.42, 0.06));
        hand.lineTo(QPointF(0.34, 0.36));
        hand.quadTo(QPointF(0.3, 0.42), QPointF(0.22, 0.42));
        hand.lineTo(QPointF(-0.18, 0.42));
        hand.closeSubpath();
        p.drawPath(hand);
        p.restore();
        break;
    }
    case Glyph::Slideshow: // stacked frames with a play mark
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(-0.3, -0.42, 0.72, 0.56), 0.05, 0.05);
        p.setPen(Qt::NoPen);
        p.setBrush(pen.color());
        p.drawRoundedRect(QRectF(-0.42, -0.2, 0.72, 0.56), 0.05, 0.05);
        p.setBrush(Qt::transparent);
        // Clear mode erases to transparency whatever the brush colour, cutting the play mark out
        // of the front frame. It also removes any backdrop already painted there. Source-over has
        // to come back before anything else is drawn with this state.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawPolygon(poly({{-0.16, -0.04}, {0.1, 0.08}, {-0.16, 0.2}}));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case Glyph::Grid:
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                p.drawRect(QRectF(-0.4 + i * 0.3, -0.4 + j * 0.3, 0.22, 0.22));
        break;
    case Glyph::Lines:
        for (int j = 0; j < 3; ++j) {
            // The square and its bar share a centre line: in the first row both are centred on y =
            // -0.27.
            p.drawRect(QRectF(-0.42, -0.36 + j * 0.3, 0.18, 0.18));
            p.drawRect(QRectF(-0.14, -0.32 + j * 0.3, 0.56, 0.1));
        }
        break;
    case Glyph::Rotate: { // a clockwise arc ending in an arrow head
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // negative span thus sweeps clockwise from 100 degrees, just left of the top, to -180,
        // leaving the upper left open.
        p.drawArc(QRectF(-0.34, -0.3, 0.68, 0.68), 100 * 16, -280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(pen.color());
        p.drawPolygon(poly({{-0.02, -0.46}, {0.2, -0.3}, {-0.02, -0.14}}));
        break;
    }
    case Glyph::FullScreen: // four corners pointing outwards
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The signs mirror one L-shaped corner into all four quadrants.
        for (int sx : {-1, 1})
            for (int sy : {-1, 1})
                p.drawPolyline(poly({{sx * 0.38, sy * 0.12}, {sx * 0.38, sy * 0.38}, {sx * 0.12, sy * 0.38}}));
        break;
    case Glyph::Tag: {
        QPainterPath tag(QPointF(-0.42, -0.2));
        tag.lineTo(QPointF(0.12, -0.2));
        tag.lineTo(QPointF(0.42, 0));
        tag.lineTo(QPointF(0.12, 0.2));
        tag.lineTo(QPointF(-0.42, 0.2));
        tag.closeSubpath();
        // The small circle becomes a punched hole near the tip through the odd-even rule below.
        tag.addEllipse(QPointF(0.14, 0), 0.05, 0.05);
        tag.setFillRule(Qt::OddEvenFill);
        p.drawPath(tag);
        break;
    }
    }
}

} // namespace

// Fits the glyph to the shorter side of r and centres it, so an oblong rectangle never distorts
// it. With r at (5, 4) and 14 by 14, the origin lands on (12, 11) and x = 0.5 on 19. The caller's
// painter state is restored afterwards.
void drawGlyph(QPainter &p, Glyph g, const QRectF &r, const QColor &colour)
{
    const qreal unit = std::min(r.width(), r.height());
    p.save();
    smooth(p);
    p.translate(r.center());
    p.scale(unit, unit);
    // Glyphs begin as plain fills without an outline; cases that need strokes set their own pen.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    glyphPath(p, g, unit);
    p.restore();
}

} // namespace artstyle
