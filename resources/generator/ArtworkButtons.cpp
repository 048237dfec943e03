// The image-drawn buttons, segments and slider: the slider's knob and track, and sample strips in the
// button and segment layouts that the control gallery shows in every state. Same dark look as the
// chrome: grey gradients, a light top line and a dark rim.
#include "Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// One look of a rounded key: lit (pressed or hovered), on (a blue glow), or disabled (faded).
struct KeyLook
{
    bool lit = false;
    bool on = false;
    bool disabled = false;
};

void drawKey(QPainter &p, const QRectF &r, KeyLook look, double radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (look.disabled)
        p.setOpacity(0.45);
    QPainterPath path;
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    const QColor top = look.on ? QColor(70, 110, 170) : QColor(92, 92, 96);
    const QColor bottom = look.on ? QColor(36, 62, 110) : QColor(46, 46, 50);
    g.setColorAt(0, look.lit ? top.lighter(135) : top);
    g.setColorAt(1, look.lit ? bottom.lighter(135) : bottom);
    p.fillPath(path, g);
    p.setPen(QPen(QColor(0, 0, 0, 210), 1));
    p.drawPath(path);
    p.setPen(QPen(QColor(255, 255, 255, 55), 1));
    p.drawLine(QPointF(r.left() + radius, r.top() + 1.5), QPointF(r.right() - radius, r.top() + 1.5));
    p.restore();
}

// A small play triangle, the sample strips' symbol.
void drawSymbol(QPainter &p, const QRectF &r, bool disabled)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = r.center();
    QPainterPath tri;
    tri.moveTo(c.x() - 3.5, c.y() - 5);
    tri.lineTo(c.x() + 5, c.y());
    tri.lineTo(c.x() - 3.5, c.y() + 5);
    tri.closeSubpath();
    p.fillPath(tri, disabled ? QColor(150, 150, 150, 120) : QColor(235, 235, 235));
    p.restore();
}

// Five frames of a button strip: off, off lit, on, on lit, disabled.
QImage buttonStrip()
{
    constexpr int W = 28, H = 22;
    QImage image = artworkCanvas(5 * W, H);
    QPainter p(&image);
    const KeyLook looks[] = {{}, {true}, {false, true}, {true, true}, {false, false, true}};
    for (int i = 0; i < 5; ++i) {
        const QRectF r(i * W, 0, W, H);
        drawKey(p, r, looks[i], 4);
        drawSymbol(p, r, looks[i].disabled);
    }
    return image;
}

// Four frames of a menu button strip: normal, (unused), pressed, disabled; a gear-like ring.
QImage menuButtonStrip()
{
    constexpr int W = 26, H = 22;
    QImage image = artworkCanvas(4 * W, H);
    QPainter p(&image);
    const KeyLook looks[] = {{}, {}, {true}, {false, false, true}};
    for (int i = 0; i < 4; ++i) {
        const QRectF r(i * W, 0, W, H);
        drawKey(p, r, looks[i], 4);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(looks[i].disabled ? QColor(150, 150, 150, 120) : QColor(235, 235, 235), 2));
        p.drawEllipse(r.center(), 4.5, 4.5);
    }
    return image;
}

// Four frames of one segment: normal, pressed, selected, disabled. Square edges: segments touch.
QImage segmentStrip(int width, int height)
{
    QImage image = artworkCanvas(4 * width, height);
    QPainter p(&image);
    const KeyLook looks[] = {{}, {true}, {false, true}, {false, false, true}};
    for (int i = 0; i < 4; ++i) {
        const QRectF r(i * width, 0, width, height);
        drawKey(p, r, looks[i], 1.5);
        drawSymbol(p, r, looks[i].disabled);
    }
    return image;
}

QImage horizontalSegment()
{
    return segmentStrip(40, 25);
}

QImage verticalSegment()
{
    return segmentStrip(15, 30);
}

// The slider's knob: three 15-point frames side by side; the program draws the first.
QImage sliderKnob()
{
    constexpr int S = 15;
    QImage image = artworkCanvas(3 * S, S);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        const QRectF r(i * S + 1, 1, S - 2, S - 2);
        QRadialGradient g(r.center() - QPointF(2, 2), S * 0.7);
        const int lift = i == 1 ? 30 : 0;
        g.setColorAt(0, QColor(250 - lift, 250 - lift, 250 - lift));
        g.setColorAt(1, QColor(150 - lift, 150 - lift, 155 - lift));
        p.setBrush(g);
        p.setPen(QPen(QColor(20, 20, 20), 1));
        p.drawEllipse(r);
    }
    return image;
}

// The slider's track: two 4-point caps round a one-point middle column (9 points: odd, as the cut
// into caps and middle needs), a dark groove with a light lower edge.
QImage sliderTrack()
{
    constexpr int W = 9, H = 5;
    QImage image = artworkCanvas(W, H);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath groove;
    groove.addRoundedRect(QRectF(0.5, 0.5, W - 1, H - 1), 2, 2);
    p.fillPath(groove, QColor(25, 25, 28));
    p.setPen(QPen(QColor(255, 255, 255, 70), 1));
    p.drawLine(QPointF(2, H - 0.5), QPointF(W - 2, H - 0.5));
    return image;
}

// The ends of the sample zoom slider: a small and a large picture symbol.
QImage zoomSymbol(int size)
{
    QImage image = artworkCanvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(220, 220, 220), 1));
    p.setBrush(QColor(120, 120, 125));
    p.drawRect(QRectF(0.5, 0.5, size - 1, size - 1));
    return image;
}

QImage zoomSmall()
{
    return zoomSymbol(8);
}

QImage zoomLarge()
{
    return zoomSymbol(13);
}

std::vector<Artwork> buttonArtwork()
{
    return {
        {"slider_knob", sliderKnob},
        {"slider_track", sliderTrack},
        {"sample_button_strip", buttonStrip},
        {"sample_menu_button_strip", menuButtonStrip},
        {"sample_segment_strip", horizontalSegment},
        {"sample_vertical_segment_strip", verticalSegment},
        {"sample_zoom_small", zoomSmall},
        {"sample_zoom_large", zoomLarge},
    };
}

const ArtworkSection buttons(buttonArtwork);

} // namespace
