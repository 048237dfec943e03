// The main window's chrome: the polished frame pieces, the column handle, the tagging progress bar, the
// overlay's dot pattern and the breadcrumb bar's pieces. All in the dark look of the HUD panels.
#include "Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The top bar spans the main window's whole header: the menu bar and the controls under it.
constexpr int TopHeight = 90;
constexpr int BottomHeight = 32;
// Wider than the largest corner radius barPiece uses (5), so the whole curve lies inside a corner
// piece and the middle piece next to it starts with straight edges. Raising the radius past this
// width would cut the curve off at the join.
constexpr int CornerWidth = 8;
// The breadcrumb bar is tall enough for its 16-point icon at 11 points from its bottom edge.
constexpr int CrumbHeight = 38;

// A vertical band from a light top to a darker bottom, with a highlight line and a dark rim line.
void band(QPainter &p, const QRectF &r, QColor top, QColor bottom, bool rimAtBottom)
{
    // The gradient runs along the height of r only, so each column of a band is the same and
    // neighbouring pieces of equal height join without a step.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 1), QColor(255, 255, 255, 60));
    // Painted after the highlight because the two can share a row. With rimAtBottom, a 90-point
    // band has its highlight on row 0 and its rim on row 89; without it the rim lies on row 0 too
    // and largely covers the highlight.
    p.fillRect(QRectF(r.left(), rimAtBottom ? r.bottom() - 1 : r.top(), r.width(), 1), QColor(0, 0, 0, 200));
}

// The outline of a piece cut from a wider rounded shape: a left piece (corner < 0) keeps the shape's left
// corners, a right piece (corner > 0) its right ones, a middle piece none.
QRectF pieceOutline(int width, int height, int corner, bool roundTop, bool roundBottom)
{
    // Each side that must not show a corner is pushed 40 points past the piece, more than any
    // radius used here, so its rounding falls outside the image. For a width of 8, a left piece
    // spans 0 to 48 and a right piece -40 to 8; a middle piece of width 4 spans -40 to 44.
    QRectF r(0, 0, width, height);
    if (corner >= 0)
        r.setLeft(-40);
    if (corner <= 0)
        r.setRight(width + 40);
    if (!roundBottom)
        r.setBottom(height + 40);
    if (!roundTop)
        r.setTop(-40);
    return r;
}

// One bar of the frame cut into left, middle and right pieces; the outer corners are rounded.
QImage barPiece(int width, int height, bool topBar, int corner, bool flat)
{
    QImage image = artworkCanvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The flat variant keeps the same geometry but has a weaker gradient and a smaller radius.
    const QColor light = flat ? QColor(78, 78, 78) : QColor(96, 96, 98);
    const QColor dark = flat ? QColor(52, 52, 52) : QColor(44, 44, 46);
    QPainterPath clip;
    const double radius = flat ? 3 : 5;
    // Passing topBar and its negation rounds only the window's outer side: a top bar runs off the
    // piece below, a bottom bar above.
    clip.addRoundedRect(pieceOutline(width, height, corner, topBar, !topBar), radius, radius);
    // The clip must be set before the band is painted; it keeps the canvas transparent outside the
    // rounded corner.
    p.setClipPath(clip);
    // A bottom bar starts at the dark colour a top bar ends with and goes on to a darker one. Its
    // rim is at the top, so in both bars the rim faces the window's content.
    band(p, QRectF(0, 0, width, height), topBar ? light : dark, topBar ? dark : QColor(30, 30, 32), topBar);
    return image;
}

QImage topLeft(bool flat)
{
    return barPiece(CornerWidth, TopHeight, true, -1, flat);
}
QImage topMiddle(bool flat)
{
    // Nothing in a middle piece varies from left to right, so it can be widened to any length.
    return barPiece(4, TopHeight, true, 0, flat);
}
QImage topRight(bool flat)
{
    return barPiece(CornerWidth, TopHeight, true, 1, flat);
}
QImage bottomLeft(bool flat)
{
    return barPiece(CornerWidth, BottomHeight, false, -1, flat);
}
QImage bottomMiddle(bool flat)
{
    return barPiece(4, BottomHeight, false, 0, flat);
}
QImage bottomRight(bool flat)
{
    return barPiece(CornerWidth, BottomHeight, false, 1, flat);
}

// Two one-point columns, the dark one on the window's outer side; the right edge mirrors the left.
QImage edge(bool left)
{
    QImage image = artworkCanvas(2, 8);
    QPainter p(&image);
    p.fillRect(QRectF(left ? 0 : 1, 0, 1, 8), QColor(18, 18, 18));
    p.fillRect(QRectF(left ? 1 : 0, 0, 1, 8), QColor(70, 70, 70));
    return image;
}

QImage resizeGrip()
{
    QImage image = artworkCanvas(12, 12);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The offsets are 3, 6.5 and 10, so the diagonals get shorter towards the lower right corner.
    for (int i = 0; i < 3; ++i) {
        const double o = 3 + i * 3.5;
        p.setPen(QPen(QColor(160, 160, 160), 1));
        p.drawLine(QPointF(o, 11.5), QPointF(11.5, o));
    }
    return image;
}

QImage dotPattern()
{
    QImage image = artworkCanvas(4, 4);
    // Both calls set pixels directly instead of blending, so the ground and the single lighter dot
    // have the same alpha of 230.
    image.fill(QColor(20, 20, 20, 230));
    image.setPixelColor(1, 1, QColor(90, 90, 90, 230));
    return image;
}

QImage columnStripes()
{
    QImage image = artworkCanvas(10, 24);
    QPainter p(&image);
    // Runs for x = 3 and x = 6: dark columns at 3 and 6, each with a light one to its right at 4
    // and 7. Column 5 stays clear and separates the two grooves.
    for (int x = 3; x <= 6; x += 3) {
        p.fillRect(QRectF(x, 0, 1, 24), QColor(20, 20, 20));
        p.fillRect(QRectF(x + 1, 0, 1, 24), QColor(110, 110, 110));
    }
    return image;
}

QImage progressPiece(int width, int corner)
{
    QImage image = artworkCanvas(width, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    // The half-point inset centres the one-point outline on pixel rows and columns, so it stays
    // sharp. The frame is only stroked, which leaves its inside transparent.
    frame.addRoundedRect(pieceOutline(width, 18, corner, true, true).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.setPen(QPen(QColor(0, 0, 0, 200), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(frame);
    p.setPen(QPen(QColor(255, 255, 255, 50), 1));
    // At a rounded end the highlight stops 4 points short to stay off the curve: in the 6-point
    // caps it covers x = 4 to 6 on the left and 0 to 2 on the right.
    p.drawLine(QPointF(corner < 0 ? 4 : 0, 1.5), QPointF(corner > 0 ? width - 4 : width, 1.5));
    return image;
}

QImage scanline()
{
    QImage image = artworkCanvas(4, 14);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 14);
    g.setColorAt(0, QColor(255, 255, 255, 90));
    g.setColorAt(0.5, QColor(255, 255, 255, 10));
    g.setColorAt(1, QColor(0, 0, 0, 40));
    p.fillRect(QRectF(0, 0, 4, 14), g);
    // Darkens the last of the four columns, so the piece repeated sideways shows a faint upright
    // line every 4 points.
    p.fillRect(QRectF(3, 0, 1, 14), QColor(0, 0, 0, 25));
    return image;
}

QImage phoobar(int width, int corner)
{
    QImage image = artworkCanvas(width, CrumbHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The end pieces are 12 points wide against a radius of 11, so the curve ends within them.
    // Both top and bottom are rounded here, unlike the frame's bars.
    clip.addRoundedRect(pieceOutline(width, CrumbHeight, corner, true, true), 11, 11);
    p.setClipPath(clip);
    QLinearGradient g(0, 0, 0, CrumbHeight);
    g.setColorAt(0, QColor(62, 62, 64));
    g.setColorAt(1, QColor(32, 32, 34));
    p.fillRect(image.rect(), g);
    p.fillRect(QRectF(0, 0, width, 1), QColor(255, 255, 255, 50));
    return image;
}

QImage arrowDivider()
{
    QImage image = artworkCanvas(12, CrumbHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 200), 1.5));
    p.drawPolyline(QPolygonF({QPointF(2, 0), QPointF(10, CrumbHeight / 2.0), QPointF(2, CrumbHeight)}));
    // The light line is the dark one moved 1.5 points to the left, which gives the chevron an
    // engraved look. Both take their tip and ends from CrumbHeight and so follow a change of the
    // bar's height.
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.drawPolyline(QPolygonF({QPointF(0.5, 0), QPointF(8.5, CrumbHeight / 2.0), QPointF(0.5, CrumbHeight)}));
    return image;
}

// A kind other than 0 or 1 draws the bin.
QImage icon(int kind)
{
    QImage image = artworkCanvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(230, 230, 230), 1.2));
    p.setBrush(Qt::NoBrush);
    if (kind == 0) { // photos: a framed landscape
        p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
        p.setBrush(QColor(230, 230, 230));
        p.drawPolygon(QPolygonF({QPointF(3, 11), QPointF(7, 7), QPointF(9, 9), QPointF(11, 6), QPointF(13, 11)}));
    } else if (kind == 1) { // tagger: a face
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.setBrush(QColor(230, 230, 230));
        p.drawEllipse(QRectF(5.5, 6, 1.5, 1.5));
        p.drawEllipse(QRectF(9, 6, 1.5, 1.5));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // From 200 over 140 degrees the arc ends at 340, passing through the bottom: a smile.
        p.drawArc(QRectF(5, 7, 6, 4), 200 * 16, 140 * 16);
    } else { // trash: a bin
        p.drawRect(QRectF(4, 5, 8, 9));
        p.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
        p.drawLine(QPointF(6.5, 2.5), QPointF(9.5, 2.5));
    }
    return image;
}

std::vector<Artwork> chromeArtwork()
{
    // The lambdas bind the arguments, since an entry's draw function takes none; no image is drawn
    // while the list is built. The window and flat sets differ only in the flag they pass.
    std::vector<Artwork> list = {
        {"window_top_left", [] { return topLeft(false); }},
        {"window_top_middle", [] { return topMiddle(false); }},
        {"window_top_right", [] { return topRight(false); }},
        {"window_bottom_left", [] { return bottomLeft(false); }},
        {"window_bottom_middle", [] { return bottomMiddle(false); }},
        {"window_bottom_right", [] { return bottomRight(false); }},
        {"flat_top_left", [] { return topLeft(true); }},
        {"flat_top_middle", [] { return topMiddle(true); }},
        {"flat_top_right", [] { return topRight(true); }},
        {"flat_bottom_left", [] { return bottomLeft(true); }},
        {"flat_bottom_middle", [] { return bottomMiddle(true); }},
        {"flat_bottom_right", [] { return bottomRight(true); }},
        {"window_middle_left", [] { return edge(true); }},
        {"window_middle_right", [] { return edge(false); }},
        {"window_resize", resizeGrip},
        {"pattern_dot", dotPattern},
        {"column_resize_stripes", columnStripes},
        {"tag_progress_bar_left", [] { return progressPiece(6, -1); }},
        {"tag_progress_bar_middle", [] { return progressPiece(4, 0); }},
        {"tag_progress_bar_right", [] { return progressPiece(6, 1); }},
        {"tag_progress_bar_scanline", scanline},
        {"background_phoobar_left", [] { return phoobar(12, -1); }},
        {"background_phoobar_middle", [] { return phoobar(4, 0); }},
        {"background_phoobar_right", [] { return phoobar(12, 1); }},
        {"phoobar_arrow_divider", arrowDivider},
        {"photos_icon", [] { return icon(0); }},
        {"tagger_icon", [] { return icon(1); }},
        {"trash_icon", [] { return icon(2); }},
    };
    return list;
}

// Constructing this object during static initialisation hands the list's function over; nothing
// else in this source refers to chromeArtwork.
const ArtworkSection chrome(chromeArtwork);

} // namespace
