#include "ButtonCell.h"

#include "Event.h"
#include "GraphicsContext.h"
#include "View.h"

#include <QPainterPath>

namespace platform {

namespace {

constexpr double ImageTitleGap = 3.0;

bool isCheckLike(ButtonType type)
{
    return type == SwitchButton || type == RadioButton;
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
    const QSizeF picture = (image().isNull() || m_imagePosition == NoImage) ? QSizeF() : image().size();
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
    const QSizeF s = image().isNull() ? QSizeF() : image().size();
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
    if (m_imagePosition != NoImage && !shown.isNull())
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

void ButtonCell::drawTitle(const QString &title, const QRectF &frame, View *)
{
    const TextAlignment align
        = alignment() == TextAlignment::Natural && !isCheckLike(m_buttonType) ? TextAlignment::Center : alignment();
    drawCellText(title, font(), textColor(), align, frame);
}

} // namespace platform
