// The main window's own artwork: the photos/faces switch with its pulse, the preference pane icons, the
// guide's top bar, the template glyphs of the bottom buttons, the header shadows, the backgrounds of the
// trays, panels and filmstrips, the zoom slider ends and the strips of the header's small controls.
#include "ArtworkStyle.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

using namespace artstyle;

namespace {

constexpr int RockerWidth = 44;
constexpr int RockerHeight = 24;

// One half of the view switch: a dark pill half with a glyph; `glow` from 0 (off) to 1 (full pulse).
QImage rocker(Glyph g, bool leftHalf, bool on, qreal glow)
{
    QImage image = artworkCanvas(RockerWidth, RockerHeight);
    QPainter p(&image);
    smooth(p);
    QPainterPath clip;
    const QRectF whole
        = leftHalf ? QRectF(0, 0, RockerWidth + 20, RockerHeight) : QRectF(-20, 0, RockerWidth + 20, RockerHeight);
    clip.addRoundedRect(whole.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    p.setClipPath(clip);
    glossyRoundRect(p, whole, 11.5, on ? QColor(40, 40, 42) : bandTop, on ? QColor(20, 20, 22) : QColor(42, 42, 44));
    if (glow > 0) {
        QRadialGradient halo(QPointF(RockerWidth / 2.0, RockerHeight / 2.0), RockerHeight * 0.9);
        halo.setColorAt(0, QColor(blue.red(), blue.green(), blue.blue(), int(170 * glow)));
        halo.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(image.rect(), halo);
    }
    p.fillRect(QRectF(leftHalf ? RockerWidth - 1 : 0, 2, 1, RockerHeight - 4), QColor(0, 0, 0, 160));
    const QColor c = on ? QColor(255, 255, 255) : (glow > 0 ? QColor(200, 235, 255) : glyph);
    drawGlyph(p, g, QRectF(RockerWidth / 2.0 - 8, RockerHeight / 2.0 - 8, 16, 16), c);
    return image;
}

QImage prefIcon(Glyph g, const QColor &tint)
{
    QImage image = artworkCanvas(32, 32);
    QPainter p(&image);
    smooth(p);
    const QLinearGradient shade = verticalGradient(2, 30, tint.lighter(140), tint.darker(150));
    p.setPen(QPen(QColor(0, 0, 0, 140), 1));
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(2.5, 2.5, 27, 27), 6, 6);
    drawGlyph(p, g, QRectF(7, 7, 18, 18), Qt::white);
    return image;
}

// The guide window's top bar, stretched to the window's width: a dark band with a soft highlight.
QImage topBar()
{
    QImage image = artworkCanvas(400, 55);
    QPainter p(&image);
    smooth(p);
    glossyRoundRect(p, QRectF(0, 0, 400, 55), 10, bandTop.lighter(115), QColor(30, 30, 32));
    return image;
}

// Template glyphs: black with alpha only, tinted by the button that shows them.
QImage templateGlyph(Glyph g)
{
    QImage image = artworkCanvas(18, 18);
    QPainter p(&image);
    drawGlyph(p, g, QRectF(1, 1, 16, 16), Qt::black);
    return image;
}

// A header shadow: darkest at its top; the tiny ends fade in from the outer side.
QImage headerShadow(int side)
{
    const int width = side == 0 ? 1 : 12;
    QImage image = artworkCanvas(width, 6);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < 6; ++y) {
            const qreal across = side == 0 ? 1.0 : (side < 0 ? (x + 0.5) / width : (width - x - 0.5) / width);
            const qreal down = std::pow(1.0 - y / 6.0, 2.0);
            image.setPixelColor(x, y, QColor(0, 0, 0, int(150 * down * across)));
        }
    return image;
}

// A seamless tile: a dark ground with a fine diagonal weave (the sharing panel).
QImage shareTile()
{
    QImage image = artworkCanvas(16, 16);
    image.fill(QColor(38, 38, 40));
    QPainter p(&image);
    p.setPen(QColor(48, 48, 50));
    for (int k = -16; k < 32; k += 4)
        p.drawLine(QPointF(k, 0), QPointF(k + 16, 16));
    return image;
}

// The garage door that closes over the visual-search tray: horizontal slats, one per tile.
QImage garageDoor()
{
    QImage image = artworkCanvas(16, 12);
    QPainter p(&image);
    QLinearGradient slat(0, 0, 0, 12);
    slat.setColorAt(0, QColor(92, 92, 94));
    slat.setColorAt(0.8, QColor(60, 60, 62));
    slat.setColorAt(1, QColor(40, 40, 42));
    p.fillRect(image.rect(), slat);
    p.fillRect(QRect(0, 0, 16, 1), QColor(255, 255, 255, 60));
    p.fillRect(QRect(0, 11, 16, 1), QColor(0, 0, 0, 170));
    return image;
}

// A tray overlay drawn whole and cut into caps and a repeating middle: shadows sink the tray into the
// window along all four edges; the middle only carries the top and bottom shadows.
QImage trayOverlay(int height, int part)
{
    QImage whole = artworkCanvas(64, height);
    {
        QPainter p(&whole);
        innerShadow(p, QRectF(0, 0, 64, height), 8, true, true, true, true);
    }
    return capPiece(whole, 20, 4, part);
}

// A rounded field drawn whole and cut into caps and a repeating middle.
QImage roundedField(QSize size, const QColor &top, const QColor &bottom, const QColor &rim, int cap, int part)
{
    QImage whole = artworkCanvas(size.width(), size.height());
    {
        QPainter p(&whole);
        smooth(p);
        p.setPen(QPen(rim, 1));
        p.setBrush(verticalGradient(0, size.height(), top, bottom));
        p.drawRoundedRect(QRectF(QPointF(0.5, 0.5), QSizeF(size) - QSizeF(1, 1)), cap - 0.5, cap - 0.5);
    }
    return capPiece(whole, cap, 4, part);
}

// The e-mail token field of the sharing tray: a light rounded field.
QImage emailField(int part)
{
    return roundedField(QSize(40, 24), QColor(232, 232, 232), Qt::white, QColor(0, 0, 0, 180), 12, part);
}

// The bed of the photos/faces switch in the header.
QImage switchBackground(int part)
{
    return roundedField(QSize(40, 30), QColor(30, 30, 32), QColor(58, 58, 60), QColor(255, 255, 255, 40), 14, part);
}

// A vertical band tiled sideways: the filmstrip bed and the preview pane's title and tool bars.
QImage verticalBand(int height, const QColor &top, const QColor &bottom)
{
    QImage image = artworkCanvas(4, height);
    QPainter p(&image);
    const QLinearGradient g = verticalGradient(0, height, top, bottom);
    p.fillRect(image.rect(), g);
    p.fillRect(QRect(0, 0, 4, 1), QColor(255, 255, 255, 50));
    p.fillRect(QRect(0, height - 1, 4, 1), QColor(0, 0, 0, 200));
    return image;
}

// The ends of the zoom sliders: a small and a large picture (or face).
QImage zoomEnd(Glyph g, int size)
{
    QImage image = artworkCanvas(size, size);
    QPainter p(&image);
    drawGlyph(p, g, QRectF(0, 0, size, size), glyph);
    return image;
}

// The frame looks of the strips: normal, pressed, selected (on), disabled.
void segmentFrame(QPainter &p, int frame, const QRectF &r, bool roundLeft, bool roundRight, Glyph g, qreal glyphSize)
{
    const QColor top = frame == 1 || frame == 2 ? QColor(36, 36, 38) : bandTop;
    const QColor bottom = frame == 1 || frame == 2 ? QColor(18, 18, 20) : QColor(44, 44, 46);
    QRectF body = r.adjusted(roundLeft ? 0 : -8, 1, roundRight ? 0 : 8, -1);
    p.save();
    p.setClipRect(r);
    glossyRoundRect(p, body, 5, top, bottom);
    if (!roundRight)
        p.fillRect(QRectF(r.right() - 1, r.top() + 2, 1, r.height() - 4), QColor(0, 0, 0, 170));
    p.restore();
    if (glyphSize <= 0)
        return;
    const QColor c = frame == 3 ? glyphDisabled : (frame == 2 ? QColor(120, 200, 255) : glyph);
    drawGlyph(p, g, QRectF(r.center().x() - glyphSize / 2, r.center().y() - glyphSize / 2, glyphSize, glyphSize), c);
}

QImage segmentStrip(int frameWidth, int height, bool left, bool right, Glyph g, qreal glyphSize)
{
    return strip(4, frameWidth, height, [=](QPainter &p, int i, const QRectF &r) {
        segmentFrame(p, i, r.adjusted(left ? 1 : 0, 0, right ? -1 : 0, 0), left, right, g, glyphSize);
    });
}

// A pull-down button strip: normal, menu open, disabled; a glyph and a small down arrow.
QImage popUpStrip(int frameWidth, Glyph g)
{
    return strip(3, frameWidth, 22, [=](QPainter &p, int i, const QRectF &r) {
        segmentFrame(p, i == 1 ? 1 : (i == 2 ? 3 : 0), r.adjusted(1, 0, -1, 0), true, true, g, 0);
        const QColor c = i == 2 ? glyphDisabled : glyph;
        drawGlyph(p, g, QRectF(r.left() + 5, 4, 14, 14), c);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const qreal x = r.right() - 9;
        p.drawPolygon(QPolygonF({QPointF(x - 3, 9), QPointF(x + 3, 9), QPointF(x, 13)}));
    });
}

std::vector<Artwork> shellArtwork()
{
    std::vector<Artwork> list = {
        {"rocker_photos_on", [] { return rocker(Glyph::Photo, true, true, 0); }},
        {"rocker_photos_off", [] { return rocker(Glyph::Photo, true, false, 0); }},
        {"rocker_faces_on", [] { return rocker(Glyph::Face, false, true, 0); }},
        {"pref_general", [] { return prefIcon(Glyph::Gear, QColor(110, 110, 116)); }},
        {"pref_personal", [] { return prefIcon(Glyph::Person, QColor(70, 130, 200)); }},
        {"pref_sharing", [] { return prefIcon(Glyph::Share, QColor(60, 160, 90)); }},
        {"pref_slideshow", [] { return prefIcon(Glyph::Slideshow, QColor(190, 80, 60)); }},
        {"top_bar_bg", topBar},
        {"button_preview_template", [] { return templateGlyph(Glyph::Preview); }},
        {"button_share_template", [] { return templateGlyph(Glyph::Share); }},
        {"button_trash_template", [] { return templateGlyph(Glyph::Trash); }},
        {"tiny_sliver", [] { return headerShadow(0); }},
        {"tiny_left", [] { return headerShadow(-1); }},
        {"tiny_right", [] { return headerShadow(1); }},
        {"bg_share", shareTile},
        {"garage_door", garageDoor},
        {"background_filmstrip", [] { return verticalBand(100, QColor(44, 44, 46), QColor(24, 24, 26)); }},
        {"background_preview_titlebar", [] { return verticalBand(22, bandTop, bandBottom); }},
        {"background_preview_toolbar", [] { return verticalBand(32, bandBottom, QColor(40, 40, 42)); }},
        {"zoom_photo_sm", [] { return zoomEnd(Glyph::Photo, 12); }},
        {"zoom_photo_lg", [] { return zoomEnd(Glyph::Photo, 18); }},
        {"zoom_faces_sm", [] { return zoomEnd(Glyph::Face, 12); }},
        {"zoom_faces_lg", [] { return zoomEnd(Glyph::Face, 18); }},
        {"button_tag_text_left", [] { return segmentStrip(30, 25, true, false, Glyph::Grid, 13); }},
        {"button_tag_text_right", [] { return segmentStrip(30, 25, false, true, Glyph::Lines, 13); }},
        {"button_toolbar_thumb-down", [] { return segmentStrip(40, 51, true, false, Glyph::ThumbDown, 22); }},
        {"button_toolbar_thumb-up", [] { return segmentStrip(40, 51, false, true, Glyph::ThumbUp, 22); }},
        {"button_tag_gear_menu", [] { return popUpStrip(34, Glyph::Gear); }},
        {"button_share_dropdown", [] { return popUpStrip(34, Glyph::Person); }},
    };
    for (int i = 0; i <= 10; ++i)
        list.push_back({QStringLiteral("rocker_faces_off_pulse_%1").arg(i),
                        [i] { return rocker(Glyph::Face, false, false, std::sin(i / 10.0 * M_PI / 2)); }});
    const char *parts[] = {"left", "repeat", "right"};
    for (int part = -1; part <= 1; ++part) {
        const QString suffix = QLatin1String(parts[part + 1]);
        list.push_back({"overlay_tag_tray_" + suffix, [part] { return trayOverlay(60, part); }});
        list.push_back({"overlay_vs_" + suffix, [part] { return trayOverlay(70, part); }});
        const QString middle = part == 0 ? QStringLiteral("middle") : suffix;
        list.push_back({"background_sharing_email_" + middle, [part] { return emailField(part); }});
        list.push_back({"background_switch_" + middle, [part] { return switchBackground(part); }});
    }
    return list;
}

const ArtworkSection shell(shellArtwork);

} // namespace
