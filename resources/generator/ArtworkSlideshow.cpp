// The slideshow's artwork: the on-screen control bar of full-screen play and of the full-screen
// browser with its buttons, their hit masks, the title card logo and the playlist's row marks.
#include "ArtworkStyle.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

using namespace artstyle;

namespace {

// A translucent dark HUD plate with a light rim.
QImage plate(int width, int height)
{
    QImage image = artworkCanvas(width, height);
    QPainter p(&image);
    smooth(p);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(60, 60, 62, 215));
    g.setColorAt(0.5, QColor(20, 20, 22, 215));
    g.setColorAt(1, QColor(0, 0, 0, 215));
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, width - 2, height - 2), height / 4.0, height / 4.0);
    return image;
}

// A round button face with its glyph: raised when up, sunk and dimmer when down.
QImage roundButton(int size, Glyph g, bool down)
{
    QImage image = artworkCanvas(size, size);
    QPainter p(&image);
    smooth(p);
    QRadialGradient face(QPointF(size / 2.0, size * 0.3), size * 0.7);
    face.setColorAt(0, down ? QColor(40, 40, 42) : QColor(100, 100, 104));
    face.setColorAt(1, down ? QColor(10, 10, 12) : QColor(28, 28, 30));
    p.setPen(QPen(QColor(255, 255, 255, down ? 110 : 180), std::max(1.0, size / 24.0)));
    p.setBrush(face);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    const qreal inset = size * 0.24;
    drawGlyph(p, g, QRectF(inset, inset, size - 2 * inset, size - 2 * inset), down ? glyphPressed : Qt::white);
    return image;
}

// A hit mask: the button's disc filled opaque with one exact blue, hard edged so that every pixel of the
// silhouette reads that value.
QImage mask(int size, int blueValue)
{
    QImage image = artworkCanvas(size, size);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, blueValue));
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return image;
}

// The settings gear under the bar, small and plain.
QImage gear(bool down)
{
    QImage image = artworkCanvas(28, 20);
    QPainter p(&image);
    drawGlyph(p, Glyph::Gear, QRectF(4, 2, 16, 16), down ? glyphPressed : Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(down ? glyphPressed : Qt::white);
    smooth(p);
    p.drawPolygon(QPolygonF({QPointF(21, 8), QPointF(27, 8), QPointF(24, 12)}));
    return image;
}

// The logo of the title cards: a face mark and the program's name in white.
QImage logo()
{
    QImage image = artworkCanvas(240, 60);
    QPainter p(&image);
    smooth(p);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6, 8, 44, 44), 9, 9);
    drawGlyph(p, Glyph::Face, QRectF(12, 14, 32, 32), Qt::white);
    p.setFont(font(34, true));
    p.setPen(Qt::white);
    p.drawText(QRectF(58, 0, 182, 60), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Corvane"));
    return image;
}

// The playlist's "new" dot: blue, or white on the blue selected row.
QImage newMark(bool selected)
{
    QImage image = artworkCanvas(10, 10);
    QPainter p(&image);
    smooth(p);
    p.setPen(Qt::NoPen);
    p.setBrush(selected ? QColor(Qt::white) : blue);
    p.drawEllipse(QRectF(1, 1, 8, 8));
    return image;
}

QImage heart(bool activated)
{
    QImage image = artworkCanvas(16, 15);
    QPainter p(&image);
    smooth(p);
    if (activated) {
        drawGlyph(p, Glyph::Heart, QRectF(0, -0.5, 16, 16), QColor(230, 60, 70));
    } else {
        drawGlyph(p, Glyph::Heart, QRectF(0, -0.5, 16, 16), QColor(150, 150, 150));
        drawGlyph(p, Glyph::Heart, QRectF(2.5, 2, 11, 11), QColor(40, 40, 40));
    }
    return image;
}

std::vector<Artwork> slideshowArtwork()
{
    struct Button
    {
        const char *stem;
        int size;
        Glyph glyph;
        int blue;
    };
    const Button buttons[] = {
        {"button_dv_save", 27, Glyph::Save, 225},   {"button_dv_left_arrow", 35, Glyph::Left, 215},
        {"button_dv_pause", 58, Glyph::Pause, 255}, {"button_dv_right_arrow", 35, Glyph::Right, 205},
        {"button_dv_exit", 30, Glyph::Exit, 235},
    };
    std::vector<Artwork> list = {
        {"background_dv_ogl", [] { return plate(260, 94); }},
        {"background_dv_nav", [] { return plate(156, 69); }},
        {"button_dv_play", [] { return roundButton(64, Glyph::Play, false); }},
        {"button_dv_gear_up", [] { return gear(false); }},
        {"button_dv_gear_dn", [] { return gear(true); }},
        {"vrk-logo", logo},
        {"slideshow_new", [] { return newMark(false); }},
        {"slideshow_new_selected", [] { return newMark(true); }},
        {"slideshow_heart", [] { return heart(false); }},
        {"slideshow_heart_activated", [] { return heart(true); }},
        {"slideshow_play_button", [] { return roundButton(22, Glyph::Play, false); }},
        {"slideshow_play_button_down", [] { return roundButton(22, Glyph::Play, true); }},
    };
    for (const Button &b : buttons) {
        const QString stem = QLatin1String(b.stem);
        list.push_back({stem + "_up", [b] { return roundButton(b.size, b.glyph, false); }});
        list.push_back({stem + "_dn", [b] { return roundButton(b.size, b.glyph, true); }});
        list.push_back({stem + "_mask", [b] { return mask(b.size, b.blue); }});
    }
    return list;
}

const ArtworkSection slideshow(slideshowArtwork);

} // namespace
