/*
 * Assembles the window's whole background from named image pieces and installs it as the
 * background pattern at construction, on resize and when the flat flag changes. windowDidResize()
 * is the shared rebuild step, and m_forceDisplay tells it whether to redraw at once. setFlat() and
 * both setFrame() overloads raise that flag around the work that can lead there.
 */
#include "PolishedWindow.h"

#include "KXShellHooks.h"

#include <Image.h>

#include <QPainter>

#include <algorithm>

namespace {

struct Pieces
{
    QImage bottomLeft, bottomMiddle, bottomRight, topLeft, topMiddle, topRight, edgeLeft, edgeRight;
};

QImage piece(const char *name)
{
    return platform::Image::imageNamed(QString::fromLatin1(name)).toQImage();
}

Pieces piecesFor(bool flat)
{
    // Only the flat variant has side edges; the other leaves them null, and
    // sizedPolishedBackground() draws them only when flat.
    if (flat)
        return {piece("flat_bottom_left"),   piece("flat_bottom_middle"), piece("flat_bottom_right"),
                piece("flat_top_left"),      piece("flat_top_middle"),    piece("flat_top_right"),
                piece("window_middle_left"), piece("window_middle_right")};
    return {piece("window_bottom_left"),
            piece("window_bottom_middle"),
            piece("window_bottom_right"),
            piece("window_top_left"),
            piece("window_top_middle"),
            piece("window_top_right"),
            QImage(),
            QImage()};
}

// A stripe at least 300 points wide tiled from the left with a middle piece.
QImage stripe(const QImage &middle, int width)
{
    // A width of 120 still gives a stripe 300 wide, and a null middle piece gives a transparent
    // stripe one row high.
    QImage image(std::max(width, PolishedWindow::StripeMinimumWidth), std::max(middle.height(), 1),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!middle.isNull()) {
        QPainter p(&image);
        p.drawTiledPixmap(image.rect(), QPixmap::fromImage(middle));
    }
    return image;
}

} // namespace

PolishedWindow::PolishedWindow(const QRectF &contentRect, unsigned styleMask)
    : KXPopupWindowParentWindow(contentRect, styleMask | TexturedBackgroundWindowMask)
{
    setOpaque(true);
    setMovableByWindowBackground(false);
    setBackgroundPattern(sizedPolishedBackground());
}

PolishedWindow::~PolishedWindow() = default;

void PolishedWindow::setFlat(bool flat)
{
    m_flat = flat;
    m_forceDisplay = true;
    // The size has not changed, but this handler rebuilds the picture from the new flag; it
    // ignores its argument, so null will do.
    windowDidResize(nullptr);
    m_forceDisplay = false;
}

// The picture in the window's own y-up points is drawn into a y-down image, so rows are placed from the
// image's bottom edge.
QImage PolishedWindow::sizedPolishedBackground() const
{
    // At least one pixel a side, since a QImage with a zero side is null and cannot be painted on.
    const int w = std::max(1, int(frame().width()));
    const int h = std::max(1, int(frame().height()));
    const Pieces pc = piecesFor(m_flat);
    const QImage top = stripe(pc.topMiddle, w);
    const QImage bottom = stripe(pc.bottomMiddle, w);

    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    QPainter p(&image);
    if (m_flat) {
        p.drawImage(QRectF(0, 0, pc.edgeLeft.width(), h), pc.edgeLeft);
        p.drawImage(QRectF(w - pc.edgeRight.width() + 1, 0, pc.edgeRight.width(), h), pc.edgeRight);
    }
    // What the corners leave over: a 400-pixel window with 30-pixel corners has a middle of 340.
    // When the corners fill the width, the result is zero or less and the middle is skipped.
    const int bottomMiddleWidth = w - pc.bottomLeft.width() - pc.bottomRight.width();
    // The corner's height sets the bar's: with a stripe of 40 rows and a corner of 30, the source
    // starts at row 10. The top bar is cropped the same way.
    const int bh = pc.bottomLeft.height();
    if (bottomMiddleWidth > 0 && bh > 0)
        p.drawImage(QPointF(pc.bottomLeft.width(), h - bh), bottom,
                    QRectF(0, bottom.height() - bh, bottomMiddleWidth, bh));
    p.drawImage(QPointF(0, h - pc.bottomLeft.height()), pc.bottomLeft);
    p.drawImage(QPointF(w - pc.bottomRight.width(), h - pc.bottomRight.height()), pc.bottomRight);

    const int topMiddleWidth = w - pc.topLeft.width() - pc.topRight.width();
    const int th = pc.topLeft.height();
    if (topMiddleWidth > 0 && th > 0)
        p.drawImage(QPointF(pc.topLeft.width(), 0), top, QRectF(0, top.height() - th, topMiddleWidth, th));
    p.drawImage(QPointF(0, 0), pc.topLeft);
    p.drawImage(QPointF(w - pc.topRight.width(), 0), pc.topRight);
    return image;
}

void PolishedWindow::windowDidResize(platform::Window *)
{
    setBackgroundPattern(sizedPolishedBackground());
    if (m_forceDisplay)
        display();
}

QSizeF PolishedWindow::windowWillResize(platform::Window *, const QSizeF &proposedSize)
{
    KXShellHooks &shell = KXShellHooks::current();
    // The size is never altered here; the hook only tells the shell, in the photo and box views,
    // that a resize is coming.
    if (shell.isPhotoView() || shell.isBoxView())
        shell.temporarilyScrollVisibleGrid();
    return proposedSize;
}

void PolishedWindow::setMinSize(const QSizeF &size)
{
    // Each side is raised on its own: 100 by 400 becomes 150 by 400.
    KXPopupWindowParentWindow::setMinSize(
        QSizeF(std::max(size.width(), MinimumSide), std::max(size.height(), MinimumSide)));
}

void PolishedWindow::setFrame(const QRectF &frame, bool display)
{
    m_forceDisplay = true;
    // The base gets false because the requested display comes below, once the breadcrumb view is
    // oriented to the new frame.
    KXPopupWindowParentWindow::setFrame(frame, false);
    KXShellHooks::current().orientBreadCrumbView();
    if (display)
        this->display();
    m_forceDisplay = false;
}

void PolishedWindow::setFrame(const QRectF &frame, bool display, bool animate)
{
    const bool before = m_forceDisplay;
    // The earlier value is put back afterwards instead of false, so a call made while the flag is
    // up leaves it up.
    m_forceDisplay = true;
    KXPopupWindowParentWindow::setFrame(frame, display, animate);
    m_forceDisplay = before;
}
