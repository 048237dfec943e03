#include "ButtonCell.h"

#include "Event.h"
#include "GraphicsContext.h"
#include "View.h"
#include "Window.h"

#include <QPen>

#include <QPainterPath>

namespace platform {

namespace {

constexpr double ImageTitleGap = 3.0;

bool isCheckLike(ButtonType type)
{
    return type == SwitchButton || type == RadioButton;
}

// Whether what lies behind the control is dark: the window's background colour, or the middle of its
// background picture. Without a window the program's dark look is assumed.
bool darkBehind(const View *view)
{
    const Window *window = view ? view->window() : nullptr;
    if (!window)
        return true;
    QColor behind = window->backgroundColor();
    const QImage pattern = window->backgroundPattern();
    if (!pattern.isNull())
        behind = pattern.pixelColor(pattern.width() / 2, pattern.height() / 2);
    else if (!behind.isValid())
        behind = window->palette().window().color();
    return behind.alpha() < 128 || behind.lightnessF() < 0.5;
}

// A point of a rectangle given as fractions from its left and its visual bottom, whatever the flip.
QPointF at(const QRectF &r, bool flipped, double u, double v)
{
    return QPointF(r.x() + u * r.width(), flipped ? r.bottom() - v * r.height() : r.top() + v * r.height());
}

} // namespace

ButtonCell::ButtonCell()
{
    setBordered(true);
}

ButtonCell::ButtonCell(const QString &title)
    : m_title(title)
{
    setBordered(true);
}

ButtonCell::ButtonCell(const Image &image)
    : m_imagePosition(ImageOnly)
{
    setImage(image);
}

void ButtonCell::setTitle(const QString &title)
{
    m_title = title;
    updateControlView();
}

void ButtonCell::setAlternateTitle(const QString &title)
{
    m_alternateTitle = title;
    updateControlView();
}

void ButtonCell::setAlternateImage(const Image &image)
{
    m_alternateImage = image;
    updateControlView();
}

void ButtonCell::setImagePosition(CellImagePosition position)
{
    m_imagePosition = position;
    updateControlView();
}

void ButtonCell::setButtonType(ButtonType type)
{
    m_buttonType = type;
    switch (type) {
    case MomentaryLightButton:
        m_highlightsBy = ChangeGrayCellMask | ChangeBackgroundCellMask;
        m_showsStateBy = NoCellMask;
        break;
    case PushOnPushOffButton:
        m_highlightsBy = PushInCellMask | ChangeGrayCellMask | ChangeBackgroundCellMask;
        m_showsStateBy = ChangeGrayCellMask | ChangeBackgroundCellMask;
        break;
    case ToggleButton:
        m_highlightsBy = PushInCellMask | ContentsCellMask;
        m_showsStateBy = ContentsCellMask;
        break;
    case SwitchButton:
    case RadioButton:
        m_highlightsBy = ContentsCellMask;
        m_showsStateBy = ContentsCellMask;
        if (m_imagePosition == NoImage)
            m_imagePosition = ImageLeft;
        break;
    case MomentaryChangeButton:
        m_highlightsBy = ContentsCellMask;
        m_showsStateBy = NoCellMask;
        break;
    case OnOffButton:
        m_highlightsBy = ChangeBackgroundCellMask;
        m_showsStateBy = ChangeBackgroundCellMask;
        break;
    case MomentaryPushInButton:
        m_highlightsBy = PushInCellMask | ChangeGrayCellMask | ChangeBackgroundCellMask;
        m_showsStateBy = NoCellMask;
        break;
    }
    updateControlView();
}

void ButtonCell::setBezelStyle(BezelStyle style)
{
    m_bezelStyle = style;
    updateControlView();
}

void ButtonCell::setTransparent(bool transparent)
{
    m_transparent = transparent;
    updateControlView();
}

bool ButtonCell::matchesKeyEquivalent(const QString &characters, unsigned modifierFlags) const
{
    if (m_keyEquivalent.isEmpty())
        return false;
    constexpr unsigned relevant = ShiftKeyMask | ControlKeyMask | AlternateKeyMask | CommandKeyMask;
    return characters.compare(m_keyEquivalent, Qt::CaseInsensitive) == 0
        && (modifierFlags & relevant) == (m_keyModifiers & relevant);
}

bool ButtonCell::showsAlternate() const
{
    return ((m_showsStateBy & ContentsCellMask) && state() == OnState)
        || ((m_highlightsBy & ContentsCellMask) && isHighlighted());
}

// --- Geometry

QSizeF ButtonCell::cellSize() const
{
    const QSizeF text = m_title.isEmpty() ? QSizeF() : font().sizeOfString(m_title);
    const QSizeF picture = m_imagePosition == NoImage ? QSizeF() : pictureSize();
    double w = 0, h = 0;
    if (m_imagePosition == ImageAbove || m_imagePosition == ImageBelow) {
        w = std::max(text.width(), picture.width());
        h = text.height() + picture.height() + (text.isEmpty() || picture.isEmpty() ? 0 : ImageTitleGap);
    } else if (m_imagePosition == ImageOnly || m_imagePosition == ImageOverlaps) {
        w = std::max(text.width(), picture.width());
        h = std::max(text.height(), picture.height());
    } else {
        w = text.width() + picture.width() + (text.isEmpty() || picture.isEmpty() ? 0 : ImageTitleGap);
        h = std::max(text.height(), picture.height());
    }
    const bool bezel = !isCheckLike(m_buttonType) && !m_transparent && isBordered();
    return QSizeF(w + (bezel ? 24 : 4), h + (bezel ? 8 : 2));
}

QRectF ButtonCell::imageRectForBounds(const QRectF &bounds) const
{
    const QRectF r = drawingRectForBounds(bounds);
    const QSizeF s = pictureSize();
    const double cy = r.center().y() - s.height() / 2;
    const double cx = r.center().x() - s.width() / 2;
    // "Above" is towards the top of the screen whatever the view's flip.
    const bool flipped = controlView() && controlView()->isFlipped();
    switch (m_imagePosition) {
    case NoImage:
        return QRectF();
    case ImageLeft:
        return QRectF(r.x() + 2, cy, s.width(), s.height());
    case ImageRight:
        return QRectF(r.right() - 2 - s.width(), cy, s.width(), s.height());
    case ImageAbove:
        return QRectF(cx, flipped ? r.top() : r.bottom() - s.height(), s.width(), s.height());
    case ImageBelow:
        return QRectF(cx, flipped ? r.bottom() - s.height() : r.top(), s.width(), s.height());
    default:
        return QRectF(cx, cy, s.width(), s.height());
    }
}

QRectF ButtonCell::titleRectForBounds(const QRectF &bounds) const
{
    const QRectF r = drawingRectForBounds(bounds).adjusted(2, 0, -2, 0);
    const QRectF picture = imageRectForBounds(bounds);
    if (picture.isEmpty())
        return r;
    const bool flipped = controlView() && controlView()->isFlipped();
    switch (m_imagePosition) {
    case ImageLeft:
        return r.adjusted(picture.width() + ImageTitleGap + 2, 0, 0, 0);
    case ImageRight:
        return r.adjusted(0, 0, -(picture.width() + ImageTitleGap + 2), 0);
    case ImageAbove:
        return flipped ? r.adjusted(0, picture.height() + ImageTitleGap, 0, 0)
                       : r.adjusted(0, 0, 0, -(picture.height() + ImageTitleGap));
    case ImageBelow:
        return flipped ? r.adjusted(0, 0, 0, -(picture.height() + ImageTitleGap))
                       : r.adjusted(0, picture.height() + ImageTitleGap, 0, 0);
    case ImageOnly:
        return QRectF();
    default:
        return r;
    }
}

// --- Drawing

void ButtonCell::drawWithFrame(const QRectF &frame, View *controlView)
{
    if (!m_transparent && isBordered() && !isCheckLike(m_buttonType))
        drawBezelWithFrame(frame, controlView);
    drawInteriorWithFrame(frame, controlView);
}

void ButtonCell::drawBezelWithFrame(const QRectF &frame, View *)
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context)
        return;
    const bool lit = (isHighlighted() && (m_highlightsBy & (ChangeGrayCellMask | ChangeBackgroundCellMask)))
        || (state() == OnState && (m_showsStateBy & (ChangeGrayCellMask | ChangeBackgroundCellMask)));
    QPainterPath path;
    const double radius = m_bezelStyle == RoundedBezelStyle ? std::min(frame.height() / 2, 6.0) : 2.0;
    path.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    context->saveState();
    const QColor top = lit ? QColor(150, 170, 200) : QColor(252, 252, 252);
    const QColor bottom = lit ? QColor(110, 135, 175) : QColor(222, 222, 222);
    context->drawLinearGradient(path, {{0.0, top}, {1.0, bottom}}, -90);
    context->setStrokeColor(isEnabled() ? QColor(130, 130, 130) : QColor(180, 180, 180));
    context->strokePath(path, 1.0);
    context->restoreState();
}

void ButtonCell::drawInteriorWithFrame(const QRectF &frame, View *controlView)
{
    if (m_transparent)
        return;
    const Image shown = (showsAlternate() && !m_alternateImage.isNull()) ? m_alternateImage : image();
    if (drawsStateIndicator())
        drawStateIndicator(imageRectForBounds(frame), controlView);
    else if (m_imagePosition != NoImage && !shown.isNull())
        drawImage(shown, imageRectForBounds(frame), controlView);
    if (m_imagePosition != ImageOnly) {
        const QString text = (showsAlternate() && !m_alternateTitle.isEmpty()) ? m_alternateTitle : m_title;
        drawTitle(text, titleRectForBounds(frame), controlView);
    }
}

void ButtonCell::drawImage(const Image &image, const QRectF &frame, View *controlView)
{
    if (image.isNull() || frame.isEmpty())
        return;
    Image drawn = image;
    drawn.setFlipped(controlView && controlView->isFlipped());
    drawn.drawInRect(frame, QRectF(), CompositingOperation::SourceOver, isEnabled() ? 1.0 : 0.5);
}

void ButtonCell::drawTitle(const QString &title, const QRectF &frame, View *controlView)
{
    const TextAlignment align
        = alignment() == TextAlignment::Natural && !isCheckLike(m_buttonType) ? TextAlignment::Center : alignment();
    QColor colour = textColor();
    // Check boxes and radio buttons stand on the window itself, not on a bezel: their titles follow it.
    if (isCheckLike(m_buttonType) && darkBehind(controlView))
        colour = isEnabled() ? QColor(235, 235, 235) : QColor(235, 235, 235, 110);
    drawCellText(title, font(), colour, align, frame);
}

// --- State indicator of check boxes and radio buttons

bool ButtonCell::drawsStateIndicator() const
{
    return isCheckLike(m_buttonType) && m_imagePosition != NoImage && image().isNull() && m_alternateImage.isNull();
}

QSizeF ButtonCell::pictureSize() const
{
    if (!image().isNull())
        return image().size();
    return drawsStateIndicator() ? QSizeF(StateIndicatorSide, StateIndicatorSide) : QSizeF();
}

void ButtonCell::drawStateIndicator(const QRectF &frame, View *controlView)
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context || frame.isEmpty())
        return;
    const bool flipped = controlView && controlView->isFlipped();
    const bool marked = state() != OffState;
    const bool pressed = isHighlighted();
    const QRectF box = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    if (m_buttonType == RadioButton)
        outline.addEllipse(box);
    else
        outline.addRoundedRect(box, 3.0, 3.0);

    context->saveState();
    if (!isEnabled())
        context->setAlpha(0.4);
    // A light glassy box on the dark windows; blue when marked, brighter while pressed. The gradient runs
    // from the visual top down.
    QColor top, bottom, edge;
    if (marked) {
        top = pressed ? QColor(120, 175, 245) : QColor(88, 148, 228);
        bottom = pressed ? QColor(80, 135, 215) : QColor(48, 103, 190);
        edge = QColor(22, 55, 115);
    } else {
        top = pressed ? QColor(255, 255, 255, 110) : QColor(255, 255, 255, 60);
        bottom = pressed ? QColor(255, 255, 255, 70) : QColor(255, 255, 255, 22);
        edge = QColor(0, 0, 0, 150);
    }
    context->drawLinearGradient(outline, {{0.0, top}, {1.0, bottom}}, -90);
    context->setStrokeColor(edge);
    context->strokePath(outline, 1.0);
    // A faint inner rim keeps the box visible on dark backgrounds.
    QPainterPath rim;
    const QRectF inner = box.adjusted(1, 1, -1, -1);
    if (m_buttonType == RadioButton)
        rim.addEllipse(inner);
    else
        rim.addRoundedRect(inner, 2.0, 2.0);
    context->setStrokeColor(QColor(255, 255, 255, marked ? 70 : 110));
    context->strokePath(rim, 1.0);

    context->setFillColor(Qt::white);
    context->setStrokeColor(Qt::white);
    const QRectF r = frame;
    if (state() == MixedState) {
        const double h = 2.0;
        context->fillRect(QRectF(r.x() + 3.5, r.center().y() - h / 2, r.width() - 7, h));
    } else if (marked && m_buttonType == RadioButton) {
        QPainterPath dot;
        dot.addEllipse(r.center(), r.width() * 0.2, r.height() * 0.2);
        context->fillPath(dot);
    } else if (marked) {
        QPainterPath check;
        check.moveTo(at(r, flipped, 0.24, 0.52));
        check.lineTo(at(r, flipped, 0.43, 0.30));
        check.lineTo(at(r, flipped, 0.77, 0.74));
        QPen pen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        context->drawCustom(r, [&](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPath(check);
        });
    }
    context->restoreState();
}

} // namespace platform
