/*
 * Implements a push button that tracks the mouse itself. Pressing highlights it, dragging updates
 * the highlight, and releasing clears it and runs the action if the pointer is still inside.
 * Sizing and drawing measure the title with the same attributes, so a fitted button has room for
 * what it paints.
 */
#include "KXAlertBarButton.h"

#include "AttributedString.h"
#include "GraphicsContext.h"
#include <platform/ui/Event.h>

#include <QPainterPath>

namespace {

platform::TextAttributes titleAttributes()
{
    platform::TextAttributes attributes;
    attributes.font = platform::Font::systemFontOfSize(12.0);
    attributes.foregroundColor = Qt::white;
    attributes.alignment = Qt::AlignHCenter;
    return attributes;
}

constexpr qreal kMargin = 12.0;
constexpr qreal kHeight = 20.0;

} // namespace

KXAlertBarButton::KXAlertBarButton(const QRectF &frame)
    : View(frame)
{ }

void KXAlertBarButton::setTitle(const QString &title)
{
    m_title = title;
    setNeedsDisplay(true);
}

void KXAlertBarButton::sizeToFit()
{
    const QSizeF text = platform::AttributedString(m_title, titleAttributes()).size();
    // Rounding up keeps a fractional width from cutting the title: text 40.3 wide gives 41 plus
    // 24, so a button of 65 by 20.
    setFrameSize(QSizeF(std::ceil(text.width()) + 2 * kMargin, kHeight));
}

void KXAlertBarButton::performClick()
{
    if (m_action)
        m_action();
}

bool KXAlertBarButton::containsEvent(const platform::Event &event) const
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    return mouseInRect(point, bounds(), isFlipped());
}

void KXAlertBarButton::setHighlighted(bool on)
{
    if (m_highlighted != on) {
        m_highlighted = on;
        setNeedsDisplay(true);
    }
}

void KXAlertBarButton::mouseDown(const platform::Event &)
{
    setHighlighted(true);
}

void KXAlertBarButton::mouseDragged(const platform::Event &event)
{
    // Dragging out removes the highlight and dragging back restores it, which shows whether a
    // release would count.
    setHighlighted(containsEvent(event));
}

void KXAlertBarButton::mouseUp(const platform::Event &event)
{
    setHighlighted(false);
    if (containsEvent(event))
        performClick();
}

void KXAlertBarButton::drawRect(const QRectF &)
{
    auto *context = platform::GraphicsContext::currentContext();
    // The half-point inset keeps the one-point stroke, centred on the path, within the bounds. At
    // height 20 the body is 19 high and its radius 9.5, giving fully round ends.
    const QRectF body = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, body.height() / 2, body.height() / 2);
    context->setFillColor(QColor::fromRgbF(1, 1, 1, m_highlighted ? 0.45 : 0.2));
    context->fillPath(path);
    context->setStrokeColor(QColor::fromRgbF(1, 1, 1, 0.6));
    context->strokePath(path, 1.0);
    const platform::AttributedString title(m_title, titleAttributes());
    // The title is centred with its upper limit on a whole coordinate: 15 high in a height of 20
    // gives 17, so it spans 2 to 17.
    const qreal top = std::floor((bounds().height() + title.size().height()) / 2);
    title.drawInRect(QRectF(0, top - title.size().height(), bounds().width(), title.size().height()));
}
