// The image strips of the main window's own buttons, which its interface code places by these names: the
// breadcrumb bar's buttons, the rating stars, the filmstrip arrows and the view-mode menu button.
// Button strips have five frames (off, off pressed or hovered, on, on pressed or hovered, disabled); the
// menu button's strip four (normal, unused, pressed, disabled).
#include "ArtworkStyle.h"

#include <QPainterPath>

#include <cmath>

using namespace artstyle;

namespace {

// The look of one button frame: a dark key that sinks when pressed, a blue glyph when on.
void buttonFrame(QPainter &p, int frame, const QRectF &r, Glyph g, bool plain)
{
    const bool pressed = frame == 1 || frame == 3;
    if (!plain)
        glossyRoundRect(p, r.adjusted(1, 1, -1, -1), 4, pressed ? QColor(30, 30, 32) : bandTop,
                        pressed ? QColor(16, 16, 18) : QColor(44, 44, 46));
    QColor c = frame >= 2 ? QColor(120, 200, 255) : glyph;
    if (frame == 4)
        c = glyphDisabled;
    else if (pressed)
        c = c.darker(125);
    const qreal size = std::min(r.width(), r.height()) - (plain ? 2 : 8);
    drawGlyph(p, g, QRectF(r.center().x() - size / 2, r.center().y() - size / 2, size, size), c);
}

QImage buttonStrip(int frameWidth, int height, Glyph g, bool plain = false)
{
    return strip(5, frameWidth, height, [=](QPainter &p, int i, const QRectF &r) { buttonFrame(p, i, r, g, plain); });
}

// A button that shows its state by its glyph: `off` while off, `on` while on (the preview pane's play
// button shows pause while the preview plays), the key as the other buttons draw it.
QImage twoGlyphStrip(int frameWidth, int height, Glyph off, Glyph on)
{
    return strip(5, frameWidth, height, [=](QPainter &p, int i, const QRectF &r) {
        const bool pressed = i == 1 || i == 3;
        glossyRoundRect(p, r.adjusted(1, 1, -1, -1), 4, pressed ? QColor(30, 30, 32) : bandTop,
                        pressed ? QColor(16, 16, 18) : QColor(44, 44, 46));
        QColor c = i == 4 ? glyphDisabled : (pressed ? glyph.darker(125) : glyph);
        const qreal size = std::min(r.width(), r.height()) - 10;
        drawGlyph(p, i >= 2 && i <= 3 ? on : off,
                  QRectF(r.center().x() - size / 2, r.center().y() - size / 2, size, size), c);
    });
}

// A rating star: grey outline when off, filled with the selection orange when on.
QImage starStrip()
{
    return strip(5, 16, 16, [](QPainter &p, int i, const QRectF &r) {
        QPainterPath star;
        for (int k = 0; k < 10; ++k) {
            const qreal a = -M_PI / 2 + k * M_PI / 5, radius = (k % 2) ? 3.2 : 7.2;
            const QPointF pt(r.center().x() + radius * std::cos(a), r.center().y() + 0.6 + radius * std::sin(a));
            k == 0 ? star.moveTo(pt) : star.lineTo(pt);
        }
        star.closeSubpath();
        const bool on = i == 2 || i == 3;
        QColor fill = on ? accent : QColor(0, 0, 0, 0);
        if (i == 1 || i == 3)
            fill = on ? accent.lighter(120) : QColor(255, 255, 255, 60);
        p.setPen(QPen(i == 4 ? glyphDisabled : (on ? accent.darker(130) : glyph), 1));
        p.setBrush(fill);
        p.drawPath(star);
    });
}

// The view-mode menu button: a grid glyph with a small down arrow.
QImage menuButtonStrip()
{
    return strip(4, 34, 22, [](QPainter &p, int i, const QRectF &r) {
        buttonFrame(p, i == 2 ? 1 : (i == 3 ? 4 : 0), r.adjusted(0, 0, -10, 0).translated(5, 0), Glyph::Grid, false);
        p.setPen(Qt::NoPen);
        p.setBrush(i == 3 ? glyphDisabled : glyph);
        const qreal x = r.right() - 4;
        p.drawPolygon(QPolygonF({QPointF(x - 3, 9), QPointF(x + 3, 9), QPointF(x, 13)}));
    });
}

std::vector<Artwork> toolbarArtwork()
{
    return {
        {"button_slideshow", [] { return buttonStrip(28, 22, Glyph::Slideshow); }},
        {"button_fullscreen", [] { return buttonStrip(28, 22, Glyph::FullScreen); }},
        {"button_show_faces", [] { return buttonStrip(28, 22, Glyph::Face); }},
        {"button_rotate", [] { return buttonStrip(28, 22, Glyph::Rotate); }},
        {"button_trash", [] { return buttonStrip(28, 22, Glyph::Trash); }},
        {"button_empty_trash", [] { return buttonStrip(28, 22, Glyph::Cross); }},
        {"button_edit", [] { return buttonStrip(28, 22, Glyph::Tag); }},
        {"button_previous", [] { return buttonStrip(22, 22, Glyph::Left); }},
        {"button_next", [] { return buttonStrip(22, 22, Glyph::Right); }},
        {"button_filmstrip_left", [] { return buttonStrip(16, 16, Glyph::Left, true); }},
        {"button_filmstrip_right", [] { return buttonStrip(16, 16, Glyph::Right, true); }},
        {"button_rating_star", starStrip},
        {"button_view_mode", menuButtonStrip},
        // The preview pane's row: previous, play and pause, next, the set's heart, full screen, movie, playlist.
        {"button_preview_previous", [] { return buttonStrip(30, 30, Glyph::Left); }},
        {"button_preview_play", [] { return twoGlyphStrip(30, 30, Glyph::Pause, Glyph::Play); }},
        {"button_preview_next", [] { return buttonStrip(30, 30, Glyph::Right); }},
        {"button_preview_heart", [] { return buttonStrip(30, 30, Glyph::Heart); }},
        {"button_preview_fullscreen", [] { return buttonStrip(30, 30, Glyph::FullScreen); }},
        {"button_preview_movie", [] { return buttonStrip(30, 30, Glyph::Slideshow); }},
        {"button_preview_playlist", [] { return buttonStrip(30, 30, Glyph::Lines); }},
    };
}

const ArtworkSection toolbar(toolbarArtwork);

} // namespace
