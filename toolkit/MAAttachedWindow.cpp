/*
 * Paints a speech bubble as the window's background picture and places the window so that the
 * arrow's tip ends up at the set distance from the attachment point. Both factories end in
 * finishSetUp, which settles the side, lays out the frame, paints the bubble and inserts the view.
 * Later changes go through redisplay, or straight to updateBackground when the layout stays the
 * same. The layout must come before the painting, because the outline is built from m_viewFrame
 * and the picture from the window's size. updateGeometry, arrowInset and backgroundPath have to
 * agree on m_side, or the arrow would point elsewhere.
 */
#include "MAAttachedWindow.h"

#include "HUDPathAdditions.h"

#include <GraphicsContext.h>
#include <Screen.h>

#include <algorithm>
#include <cmath>

using platform::View;
using platform::Window;

namespace {

// The user-space scale factor of the main screen: Qt handles the device pixel ratio itself.
constexpr double s = 1.0;

// The shared colours of the view form.
QColor sharedBorderColor()
{
    return QColor::fromRgbF(1, 1, 1, 1);
}

QColor sharedBackgroundColor()
{
    return QColor::fromRgbF(0.100801, 0.100801, 0.100801, 0.75);
}

// The arrow's edge is opposite to the window's side: a bubble below the place (1, 10, 11) carries
// its arrow on top. An unresolved automatic side, 12, matches none of these four tests.
bool onTopEdge(int side)
{
    return side == 1 || side == 10 || side == 11;
}
bool onRightEdge(int side)
{
    return side == 0 || side == 4 || side == 5;
}
bool onBottomEdge(int side)
{
    return side == 3 || side == 8 || side == 9;
}
bool onLeftEdge(int side)
{
    return side == 2 || side == 6 || side == 7;
}

} // namespace

std::unique_ptr<MAAttachedWindow> MAAttachedWindow::initWithView(View *view, View *attachedToView, Window *inWindow,
                                                                 int side, double distance)
{
    if (!view)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<MAAttachedWindow> window(
        new MAAttachedWindow(view, attachedToView, inWindow, QPointF(), side, distance));
    window->setUpViewForm();
    return window;
}

std::unique_ptr<MAAttachedWindow> MAAttachedWindow::initWithView(View *view, const QPointF &attachedToPoint,
                                                                 Window *inWindow, int side, double distance)
{
    if (!view)
        return nullptr;
    std::unique_ptr<MAAttachedWindow> window(
        new MAAttachedWindow(view, nullptr, inWindow, attachedToPoint, side, distance));
    window->setUpPointForm();
    return window;
}

// Reads the view's frame at once, so the view must not be null; both factories check that first.
// The frame set here is provisional, and updateGeometry replaces it.
MAAttachedWindow::MAAttachedWindow(View *view, View *attachedToView, Window *window, const QPointF &point, int side,
                                   double distance)
    : Window(QRectF(QPointF(0, 0), view->frame().size()), BorderlessWindowMask)
    , m_view(view)
    , m_attachedToView(attachedToView)
    , m_window(window)
    , m_point(point)
    , m_side(side)
    , m_distance(distance)
{ }

MAAttachedWindow::~MAAttachedWindow() = default;

// The order matters: every setter limits its value by the others as they stand.
// The fields' starting values, before either form applies its own through the setters.
void MAAttachedWindow::setFieldDefaults()
{
    m_borderWidth = 2;
    m_viewMargin = 2;
    m_drawsRoundCornerBesideArrow = true;
    m_hasArrow = true;
    m_cornerRadius = 8;
    m_arrowBaseWidth = 20;
    m_arrowHeight = 16;
    m_fillColor = QColor::fromRgbF(0.1, 0.1, 0.1, 0.75);
    m_borderColor = Qt::white;
}

void MAAttachedWindow::setUpViewForm()
{
    m_resizing = false;
    setFieldDefaults();

    setBorderColor(sharedBorderColor());
    setBackgroundColor(sharedBackgroundColor());
    // The margin comes before the radius and the arrow because it widens their limits. At this
    // point m_viewFrame is still empty, so the radius limit is (0 + 14 - 20) / 2 = -3: the radius
    // drops to 0 and the arrow base to 14. The redisplay at the end of that chain fills in
    // m_viewFrame, and the later calls can then reach 15 and 20 if the view is large enough.
    setViewMargin(7);
    setBorderWidth(2);
    setCornerRadius(15);
    setHasArrow(1);
    setDrawsRoundCornerBesideArrow(1);
    setArrowBaseWidth(20);
    setArrowHeight(10);

    setMovableByWindowBackground(false);
    setAlphaValue(1.0);
    setOpaque(false);
    setHasShadow(true);
    setWindowKind(ToolTipWindowKind);
    setShapedByBackground(true);
    finishSetUp();
}

// This form keeps the starting values, written straight into the fields, so the setters' limits
// are not applied to them here.
void MAAttachedWindow::setUpPointForm()
{
    // The qualified call reaches the window's own background; the override in this class would
    // change the bubble's fill instead.
    Window::setBackgroundColor(Qt::transparent);
    setMovableByWindowBackground(false);
    setAlphaValue(1.0);
    setOpaque(false);
    setHasShadow(true);
    setWindowKind(ToolTipWindowKind);
    setShapedByBackground(true);
    setFieldDefaults();
    finishSetUp();
}

void MAAttachedWindow::finishSetUp()
{
    // Must be settled before the layout, since the frame, the view's offset and the arrow all
    // depend on the side.
    if (m_side == SideAutomatic)
        m_side = bestSideForAutomaticPosition();
    updateGeometry();
    updateBackground();
    contentView()->addSubview(m_view);
    // Connected last, so that the first layout above does not trigger it.
    connect(this, &Window::didResize, this, [this] { redisplay(); });
}

// --- Settings

void MAAttachedWindow::setBorderColor(const QColor &color)
{
    if (color == m_borderColor)
        return;
    m_borderColor = color;
    updateBackground();
}

void MAAttachedWindow::setBackgroundColor(const QColor &color)
{
    // While a pattern fills the bubble, m_fillColor is an invalid colour, so the comparison alone
    // would let an invalid argument return early and leave the pattern in place.
    if (color == m_fillColor && m_fillPattern.isNull())
        return;
    m_fillColor = color;
    m_fillPattern = platform::Image();
    updateBackground();
}

void MAAttachedWindow::setBackgroundImage(const platform::Image &image)
{
    if (image.isNull())
        return;
    m_fillPattern = image;
    m_fillColor = QColor();
    updateBackground();
}

void MAAttachedWindow::setBorderWidth(double width)
{
    if (width == m_borderWidth)
        return;
    // The border is painted inside the bubble's edge, so a width above the margin would run under
    // the view: with a margin of 7, a width of 10 becomes 7.
    m_borderWidth = std::min(width, m_viewMargin);
    updateBackground();
}

void MAAttachedWindow::setViewMargin(double margin)
{
    if (margin == m_viewMargin)
        return;
    m_viewMargin = std::max(margin, 0.0);
    // Passes the current radius through its setter again, which does the same for the arrow base
    // and ends in redisplay, so one margin change updates all three.
    setCornerRadius(m_cornerRadius);
}

// Taken from the last layout, so it is 0 until updateGeometry has run once.
double MAAttachedWindow::smallerViewSide() const
{
    return std::min(m_viewFrame.width(), m_viewFrame.height());
}

void MAAttachedWindow::setCornerRadius(double radius)
{
    // Two corners and the arrow base must fit along the shorter side. For a 100 x 40 view with
    // margin 7 and base 20 the limit is (40 + 14 - 20) / 2 = 17, so 15 is kept and 30 becomes 17.
    const double limit = (smallerViewSide() + 2 * m_viewMargin - m_arrowBaseWidth) / 2;
    m_cornerRadius = std::max(std::min(radius, limit), 0.0);
    setArrowBaseWidth(m_arrowBaseWidth);
}

void MAAttachedWindow::setArrowBaseWidth(double width)
{
    // The arrow shares its edge with one rounded corner, or with two if the corner beside it is
    // round too. With a shorter side of 40, margin 7 and radius 15, the limit is 54 - 15 = 39, or
    // 24 with both.
    double limit = smallerViewSide() + 2 * m_viewMargin - m_cornerRadius;
    if (m_drawsRoundCornerBesideArrow)
        limit -= m_cornerRadius;
    m_arrowBaseWidth = std::min(width, limit);
    // Runs even if the width is unchanged, because the margin and radius setters rely on this call
    // for their own redraw.
    redisplay();
}

void MAAttachedWindow::setArrowHeight(double height)
{
    if (height == m_arrowHeight)
        return;
    m_arrowHeight = height;
    redisplay();
}

namespace {

// The flags come as numbers whose whole part counts; answers whether the field changed.
bool changeFlag(bool &field, double flag)
{
    // The fraction is dropped first: 0.9 counts as off, while 1.5 and -1 count as on.
    const bool on = std::trunc(flag) != 0;
    if (on == field)
        return false;
    field = on;
    return true;
}

} // namespace

// Repainting is enough, because updateGeometry reserves the arrow's strip whether or not an arrow
// is drawn.
void MAAttachedWindow::setHasArrow(double flag)
{
    if (changeFlag(m_hasArrow, flag))
        updateBackground();
}

// Needs a new layout as well as a new picture: the flag changes arrowInset, and with it the
// window's origin for the sides with the arrow beside a corner.
void MAAttachedWindow::setDrawsRoundCornerBesideArrow(double flag)
{
    if (changeFlag(m_drawsRoundCornerBesideArrow, flag))
        redisplay();
}

void MAAttachedWindow::performClose()
{
    if (m_window)
        m_window->performClose();
    else
        Window::performClose();
}

// --- Layout

void MAAttachedWindow::redisplay()
{
    if (m_resizing)
        return;
    // Setting the frame below can report a resize, which is connected to this method; the flag
    // stops that from recursing.
    m_resizing = true;
    updateGeometry();
    updateBackground();
    m_resizing = false;
}

// Paints for the frame as it stands, so a caller that changes the layout must run updateGeometry
// first.
void MAAttachedWindow::updateBackground()
{
    setBackgroundPattern(backgroundImage());
    if (isVisible())
        display();
}

// Gives the place in screen coordinates, recomputed on each call so that a moved view or window is
// followed. In the view form m_point is (0, 0), so once the attached view is gone the bubble
// points at the window's own origin.
QPointF MAAttachedWindow::attachmentPoint() const
{
    if (m_attachedToView && m_window) {
        const QRectF b = m_attachedToView->bounds();
        const QPointF inWindow = m_attachedToView->convertPointToView(b.center(), nullptr);
        return m_window->convertBaseToScreen(inWindow);
    }
    if (m_window)
        return m_window->convertBaseToScreen(m_point);
    return m_point;
}

// The distance along the edge from the window's corner to the arrow's tip, for the sides with the
// arrow beside a corner: base 20 and radius 15 give 10 + 15 = 25, or 10 if that corner is square.
double MAAttachedWindow::arrowInset() const
{
    return (m_arrowBaseWidth / 2 + (m_drawsRoundCornerBesideArrow ? m_cornerRadius : 0)) * s;
}

void MAAttachedWindow::updateGeometry()
{
    if (!m_view)
        return;
    const double m = m_viewMargin * s, a = m_arrowHeight * s;
    const QSizeF v = m_view->frame().size();
    m_viewFrame = QRectF(m, m, v.width(), v.height());
    // The window is the view plus a margin all round, plus a strip for the arrow on one edge. A
    // 100 x 40 view with margin 7 and arrow height 10 gives 114 x 64 for side 1. The view moves
    // only when the strip is on the left or at the bottom, since the origin is the lower left
    // corner.
    double w = v.width() + 2 * m, h = v.height() + 2 * m;
    if (onRightEdge(m_side)) {
        w += a;
    } else if (onLeftEdge(m_side)) {
        w += a;
        m_viewFrame.moveLeft(m_viewFrame.x() + a);
    } else if (onBottomEdge(m_side)) {
        h += a;
        m_viewFrame.moveTop(m_viewFrame.y() + a);
    } else if (onTopEdge(m_side)) {
        h += a;
    }

    const QPointF p = attachmentPoint();
    const double d = m_distance, inset = arrowInset();
    QPointF origin;
    // Sides 0 to 3 centre the window on the point, the others shift it by the inset. With a 114 x
    // 64 window, p = (500, 400) and d = 5, side 1 gives the origin (443, 331), so the top edge
    // with the tip lies at 395. Side 11 with an inset of 25 starts at x = 475, which puts the tip
    // at 500.
    switch (m_side) {
    case 0:
        origin = {p.x() - w - d, p.y() - h / 2};
        break;
    case 1:
        origin = {p.x() - w / 2, p.y() - h - d};
        break;
    case 2:
        origin = {p.x() + d, p.y() - h / 2};
        break;
    case 3:
        origin = {p.x() - w / 2, p.y() + d};
        break;
    case 4:
        origin = {p.x() - w - d, p.y() - inset};
        break;
    case 5:
        origin = {p.x() - w - d, p.y() - h + inset};
        break;
    case 6:
        origin = {p.x() + d, p.y() - inset};
        break;
    case 7:
        origin = {p.x() + d, p.y() - h + inset};
        break;
    case 8:
        origin = {p.x() - w + inset, p.y() + d};
        break;
    case 9:
        origin = {p.x() - inset, p.y() + d};
        break;
    case 10:
        origin = {p.x() - w + inset, p.y() - h - d};
        break;
    case 11:
        origin = {p.x() - inset, p.y() - h - d};
        break;
    // Reached while the setters of setUpViewForm lay out a bubble whose side is still automatic;
    // finishSetUp lays it out again.
    default:
        origin = p;
        break;
    }
    setFrame(QRectF(origin, QSizeF(w, h)), false);
    m_view->setFrame(m_viewFrame);
}

// --- The bubble

void MAAttachedWindow::appendArrow(QPainterPath &path) const
{
    if (!m_hasArrow)
        return;
    const double a = m_arrowHeight * s, aw = m_arrowBaseWidth * s;
    const QPointF c = path.currentPosition();
    if (onTopEdge(m_side)) {
        path.lineTo(c.x() + aw / 2, c.y() + a);
        path.lineTo(c.x() + aw, c.y());
    } else if (onRightEdge(m_side)) {
        path.lineTo(c.x() + a, c.y() - aw / 2);
        path.lineTo(c.x(), c.y() - aw);
    } else if (onBottomEdge(m_side)) {
        path.lineTo(c.x() - aw / 2, c.y() - a);
        path.lineTo(c.x() - aw, c.y());
    } else if (onLeftEdge(m_side)) {
        path.lineTo(c.x() - a, c.y() + aw / 2);
        path.lineTo(c.x(), c.y() + aw);
    }
}

// Clockwise from the top-left corner; the arrow sits on the edge its side names, in the middle or
// beside a corner, and that corner stays square unless it is asked to be round.
QPainterPath MAAttachedWindow::backgroundPath() const
{
    const double r = m_cornerRadius * s, aw = m_arrowBaseWidth * s, m = m_viewMargin * s;
    // The bubble's body without the arrow: the view's frame grown by the margin. The arrow reaches
    // beyond it into the strip that updateGeometry added.
    const QRectF c(QPointF((m_viewFrame.x() - m) * s, (m_viewFrame.y() - m) * s),
                   QSizeF((m_viewFrame.width() + 2 * m) * s, (m_viewFrame.height() + 2 * m) * s));
    // With y pointing up, QRectF's top() is the lower edge here, so minY is the bottom of the
    // bubble.
    const double minX = c.left(), maxX = c.right(), minY = c.top(), maxY = c.bottom();
    const double midX = c.center().x(), midY = c.center().y();
    const bool round = m_drawsRoundCornerBesideArrow;
    // Takes the two sides whose arrow touches a corner. The top left corner, for example, is
    // square for sides 11 and 7 unless the flag asks for round ones.
    auto radius = [&](int a, int b) { return (r > 0 && (round || (m_side != a && m_side != b))) ? r : 0.0; };
    const double rTopLeft = radius(11, 7), rTopRight = radius(10, 5);
    const double rBottomRight = radius(8, 4), rBottomLeft = radius(9, 6);

    QPainterPath path;
    // Top edge, rightward.
    path.moveTo(minX + rTopLeft, maxY);
    double end = maxX - rTopRight;
    // The path already stands where this arrow begins, just past the corner, so no line comes
    // first; sides 5, 8 and 6 work the same way on their edges.
    if (m_side == 11) {
        appendArrow(path);
    } else if (m_side == 1) {
        path.lineTo(midX - aw / 2, maxY);
        appendArrow(path);
    } else if (m_side == 10) {
        // Starts one arrow base before the corner's arc, so that the arrow ends exactly where the
        // arc begins.
        path.lineTo(end - aw, maxY);
        appendArrow(path);
    }
    path.lineTo(end, maxY);
    appendArcFromPoint(path, QPointF(maxX, maxY), QPointF(maxX, maxY - rTopRight), rTopRight);

    // Right edge, downward.
    end = minY + rBottomRight;
    if (m_side == 5) {
        appendArrow(path);
    } else if (m_side == 0) {
        // This edge is drawn downward, so the arrow starts half a base above the middle.
        path.lineTo(maxX, midY + aw / 2);
        appendArrow(path);
    } else if (m_side == 4) {
        path.lineTo(maxX, end + aw);
        appendArrow(path);
    }
    path.lineTo(maxX, end);
    appendArcFromPoint(path, QPointF(maxX, minY), QPointF(maxX - rBottomRight, minY), rBottomRight);

    // Bottom edge, leftward.
    end = minX + rBottomLeft;
    if (m_side == 8) {
        appendArrow(path);
    } else if (m_side == 3) {
        path.lineTo(midX + aw / 2, minY);
        appendArrow(path);
    } else if (m_side == 9) {
        path.lineTo(end + aw, minY);
        appendArrow(path);
    }
    path.lineTo(end, minY);
    appendArcFromPoint(path, QPointF(minX, minY), QPointF(minX, minY + rBottomLeft), rBottomLeft);

    // Left edge, upward.
    end = maxY - rTopLeft;
    if (m_side == 6) {
        appendArrow(path);
    } else if (m_side == 2) {
        path.lineTo(minX, midY - aw / 2);
        appendArrow(path);
    } else if (m_side == 7) {
        path.lineTo(minX, end - aw);
        appendArrow(path);
    }
    path.lineTo(minX, end);
    appendArcFromPoint(path, QPointF(minX, maxY), QPointF(minX + rTopLeft, maxY), rTopLeft);
    path.closeSubpath();
    return path;
}

QImage MAAttachedWindow::backgroundImage() const
{
    // Rounded up so that a fractional frame is fully covered, and at least 1 x 1 because a QImage
    // with an empty size is null and cannot be painted on.
    const QSize size(std::max(1, int(std::ceil(frame().width()))), std::max(1, int(std::ceil(frame().height()))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    platform::GraphicsContext context(&image, false);
    const QPainterPath path = backgroundPath();
    // Has to precede the stroke, which is drawn at twice the border width and loses its outer half
    // to this clip.
    context.clipToPath(path);
    if (!m_fillPattern.isNull())
        context.setFillPattern(m_fillPattern);
    else
        context.setFillColor(m_fillColor);
    context.fillPath(path);
    if (m_borderWidth > 0) {
        // Half the stroke falls outside the clip, leaving the border width inside the bubble.
        QPen pen(m_borderColor, 2 * m_borderWidth * s);
        pen.setJoinStyle(Qt::RoundJoin);
        context.drawCustom(path.boundingRect(), [&](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.strokePath(path, pen);
        });
    }
    return image;
}

// --- Automatic side

int MAAttachedWindow::bestSideForAutomaticPosition() const
{
    QRectF screen = platform::Screen::mainScreen().visibleFrame();
    if (m_window) {
        const QPointF centre = m_window->frame().center();
        // The screen that holds the window's centre counts, not the one with the point; if none
        // holds it, the main screen stays.
        for (const platform::Screen &candidate : platform::Screen::screens()) {
            if (candidate.frame().contains(centre)) {
                screen = candidate.visibleFrame();
                break;
            }
        }
    }
    const double sx = screen.x(), sy = screen.y(), sw = screen.width(), sh = screen.height();
    const QPointF p = attachmentPoint();
    const double px = p.x(), py = p.y();
    const QSizeF v = m_view->frame().size();
    const double w = v.width() + 2 * m_viewMargin * s, h = v.height() + 2 * m_viewMargin * s;
    const double g = m_arrowHeight * s + m_distance;

    // The first side with room wins, in the order below, right, left, above; below is also the
    // answer if none has room. With w = 104, h = 44, g = 16 and a screen from 0, a point at y = 50
    // would need 60 below it, so the right is tried next.
    int side = SideBelow;
    if (sy <= py - h - g)
        side = SideBelow;
    else if (px + w + g < sx + sw)
        side = SideRight;
    else if (sx <= px - w - g)
        side = SideLeft;
    else if (py + h + g < sy + sh)
        side = SideAbove;

    const QRectF ref = m_window ? m_window->frame() : screen;
    const double rx = ref.x(), ry = ref.y(), rw = ref.width(), rh = ref.height();
    const double inset = arrowInset();
    if (side == SideBelow || side == SideAbove) {
        const bool below = side == SideBelow;
        // Example: the window starts at x = 100, the point is at 120 and w = 104. Centred, the
        // bubble would start at 68, so it reaches right instead and, with an inset of 18, starts
        // at 102. If that would pass the screen's right edge, the centred side stays.
        if (rx > px - w / 2) {
            if (px + w - inset < sx + sw)
                side = below ? SideBelowReachingRight : SideAboveReachingRight;
        } else if (px + w / 2 >= rx + rw && sx <= px - w + inset) {
            side = below ? SideBelowReachingLeft : SideAboveReachingLeft;
        }
    } else {
        const bool right = side == SideRight;
        // The same test turned upright: past the window's bottom the bubble reaches up, past its
        // top it reaches down, each only if the screen has room.
        if (py - h / 2 < ry) {
            if (py + h - inset < sy + sh)
                side = right ? SideRightReachingUp : SideLeftReachingUp;
        } else if (py + h / 2 >= ry + rh && sy <= py - h + inset) {
            side = right ? SideRightReachingDown : SideLeftReachingDown;
        }
    }
    return side;
}
