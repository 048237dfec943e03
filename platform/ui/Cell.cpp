/*
 * Keeps a control's value, state and look flags, and measures and draws them for the view that
 * hosts it. Setters that change what is drawn store the new value and then ask the control view to
 * redraw through updateControlView. Drawing runs from drawWithFrame, which paints the border, to
 * drawInteriorWithFrame, which paints either the image or the text, the latter through
 * drawCellText. The geometry functions build on one another, so border insets reach both title and
 * image. The tracking steps here are plain defaults that follow the continuous flag.
 */
#include "Cell.h"

#include "AttributedString.h"
#include "GraphicsContext.h"
#include "View.h"

#include <QFontMetricsF>
#include <QPainterPath>

namespace platform {

Cell::Cell() = default;

Cell::Cell(const QString &text)
    : m_type(TextCellType)
    , m_value(text)
{ }

Cell::Cell(const Image &image)
    : m_type(ImageCellType)
    , m_image(image)
{ }

Cell::~Cell() = default;

View *Cell::controlView() const
{
    return m_controlView;
}

void Cell::setControlView(View *view)
{
    m_controlView = view;
}

void Cell::updateControlView()
{
    // The view is held by a QPointer, which turns null when the view is destroyed, and it is also
    // null before a view is set. In both cases a change is stored without a redraw.
    if (m_controlView)
        m_controlView->setNeedsDisplay(true);
}

// --- Value

void Cell::setObjectValue(const QVariant &value)
{
    m_value = value;
    updateControlView();
}

QString Cell::stringValue() const
{
    return m_value.toString();
}

void Cell::setStringValue(const QString &text)
{
    // Only an untyped cell becomes a text cell. An image cell keeps its type, so it stores the
    // text as its value but goes on measuring and drawing its image.
    if (m_type == NullCellType)
        m_type = TextCellType;
    setObjectValue(text);
}

int Cell::intValue() const
{
    return int(integerValue());
}

void Cell::setIntValue(int value)
{
    setObjectValue(value);
}

qint64 Cell::integerValue() const
{
    // A text value counts by its leading number, as the platform's scanning does; anything else is 0.
    if (m_value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = m_value.toString().trimmed().toDouble(&ok);
        return ok ? qint64(d) : 0;
    }
    return m_value.toLongLong();
}

void Cell::setIntegerValue(qint64 value)
{
    setObjectValue(value);
}

double Cell::doubleValue() const
{
    if (m_value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = m_value.toString().trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    return m_value.toDouble();
}

void Cell::setDoubleValue(double value)
{
    setObjectValue(value);
}

// --- State

void Cell::setState(int state)
{
    // Any value is brought to one of the three states before it is compared or stored. Mixed falls
    // back to on while mixed is not allowed, and other non-zero numbers count as on, so
    // setState(5) stores OnState.
    if (state == MixedState && !m_allowsMixedState)
        state = OnState;
    else if (state != MixedState && state != OffState)
        state = OnState;
    if (state == m_state)
        return;
    m_state = state;
    updateControlView();
}

void Cell::setAllowsMixedState(bool allows)
{
    m_allowsMixedState = allows;
    // A cell must not stay mixed once mixed is forbidden. Going through setState also redraws the
    // view and lets a subclass override see the change.
    if (!allows && m_state == MixedState)
        setState(OnState);
}

int Cell::nextState() const
{
    // With two states, whatever is not off goes to off.
    if (!m_allowsMixedState)
        return m_state == OffState ? OnState : OffState;
    switch (m_state) {
    case OnState:
        return OffState;
    case OffState:
        return MixedState;
    default:
        return OnState;
    }
}

// --- Look and flags

void Cell::setImage(const Image &image)
{
    // The cell type does not change here, so a text cell given an image still draws its text in
    // drawInteriorWithFrame.
    m_image = image;
    updateControlView();
}

void Cell::setFont(const Font &font)
{
    m_font = font;
    updateControlView();
}

void Cell::setAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    updateControlView();
}

void Cell::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    updateControlView();
}

void Cell::setHighlighted(bool highlighted)
{
    // Repeating the same highlight costs no redraw, which matters when tracking sets it again and
    // again.
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    updateControlView();
}

void Cell::setEditable(bool editable)
{
    m_editable = editable;
}

void Cell::setBordered(bool bordered)
{
    m_bordered = bordered;
    // Border and bezel exclude each other: turning one on turns the other off, while turning one
    // off leaves the other as it was.
    if (bordered)
        m_bezeled = false;
    updateControlView();
}

void Cell::setBezeled(bool bezeled)
{
    m_bezeled = bezeled;
    if (bezeled)
        m_bordered = false;
    updateControlView();
}

unsigned Cell::sendActionOn(unsigned mask)
{
    const unsigned old = m_sendActionOn;
    m_sendActionOn = mask;
    return old;
}

QColor Cell::textColor() const
{
    return m_enabled ? QColor(Qt::black) : QColor(0, 0, 0, 110);
}

// --- Geometry

QSizeF Cell::cellSize() const
{
    // The 6 points cover the bezel's inset of 3 on both sides, and the 4 added to a text's width
    // cover the 2-point margins of titleRectForBounds. A text 40 wide in a bezeled cell asks for
    // 50, and 50 - 6 - 4 leaves exactly 40 for the title. Change these numbers together, or text
    // that should fit gets an ellipsis.
    const double inset = (m_bordered || m_bezeled) ? 6.0 : 0.0;
    if (m_type == ImageCellType)
        return m_image.size() + QSizeF(inset, inset);
    const QSizeF text = m_font.sizeOfString(stringValue());
    return QSizeF(text.width() + inset + 4.0, text.height() + inset);
}

QRectF Cell::drawingRectForBounds(const QRectF &bounds) const
{
    const double inset = m_bezeled ? 3.0 : (m_bordered ? 1.0 : 0.0);
    return bounds.adjusted(inset, inset, -inset, -inset);
}

QRectF Cell::titleRectForBounds(const QRectF &bounds) const
{
    return drawingRectForBounds(bounds).adjusted(2, 0, -2, 0);
}

QRectF Cell::imageRectForBounds(const QRectF &bounds) const
{
    return drawingRectForBounds(bounds);
}

// --- Drawing

void Cell::drawWithFrame(const QRectF &frame, View *controlView)
{
    GraphicsContext *context = GraphicsContext::currentContext();
    // The colour change is wrapped in saveState and restoreState so that it does not leak into the
    // interior drawn next.
    if (context && (m_bordered || m_bezeled)) {
        context->saveState();
        context->setFillColor(m_bezeled ? QColor(120, 120, 120) : Qt::black);
        context->frameRect(frame, 1.0);
        context->restoreState();
    }
    drawInteriorWithFrame(frame, controlView);
}

void Cell::drawInteriorWithFrame(const QRectF &frame, View *)
{
    if (m_type == ImageCellType) {
        if (!m_image.isNull()) {
            const QRectF r = imageRectForBounds(frame);
            const QSizeF s = m_image.size();
            // The image keeps its own size and is centred, not scaled: 16 by 16 in a 40 by 20
            // rectangle at the origin lands at (12, 2). A larger image reaches past the rectangle
            // on both sides.
            m_image.drawInRect(
                QRectF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height()));
        }
        return;
    }
    drawCellText(stringValue(), m_font, textColor(), m_alignment, titleRectForBounds(frame));
}

void Cell::highlight(bool flag, const QRectF &, View *)
{
    setHighlighted(flag);
}

// --- Tracking

bool Cell::startTrackingAt(const QPointF &, View *)
{
    // A cell that is not continuous declines tracking at the press, so by the protocol it gets no
    // drags unless a subclass overrides this.
    return m_continuous;
}

bool Cell::continueTracking(const QPointF &, const QPointF &, View *)
{
    return m_continuous;
}

void Cell::stopTracking(const QPointF &, const QPointF &, View *, bool) { }

// --- Text

void drawCellText(const QString &text, const Font &font, const QColor &colour, TextAlignment alignment,
                  const QRectF &rect)
{
    // Nothing can be drawn without a current context, and an empty rectangle leaves no width to
    // shorten the text to.
    if (text.isEmpty() || rect.isEmpty() || !GraphicsContext::currentContext())
        return;
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = colour;
    switch (alignment) {
    case TextAlignment::Right:
        attributes.alignment = Qt::AlignRight;
        break;
    case TextAlignment::Center:
        attributes.alignment = Qt::AlignHCenter;
        break;
    case TextAlignment::Justified:
        attributes.alignment = Qt::AlignJustify;
        break;
    // Natural alignment is handled as left, whatever the direction of the text.
    default:
        attributes.alignment = Qt::AlignLeft;
        break;
    }
    // The line is one line height tall around the rectangle's middle: with a height of 30 and a
    // line height of 16 it starts 7 below the rectangle's y.
    const double lineHeight = font.lineHeight();
    const QRectF line(rect.x(), rect.center().y() - lineHeight / 2, rect.width(), lineHeight);
    // A text wider than its place ends in an ellipsis rather than being cut through a letter.
    const QFontMetricsF metrics(font.qfont());
    const QString shown = metrics.horizontalAdvance(text) > rect.width()
        ? metrics.elidedText(text, Qt::ElideRight, rect.width())
        : text;
    AttributedString(shown, attributes).drawInRect(line);
}

} // namespace platform
