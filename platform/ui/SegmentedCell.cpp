/*
 * Keeps a row of segments, each with its own content and state, and handles their selection,
 * layout and drawing. For an index that valid() rejects, getters answer a default and setters
 * store nothing. The tracking mode decides whether selecting one segment clears the rest.
 * layoutWidth() is the common base of cellSize() and rectForSegment(), so the reported size and
 * the drawn positions agree.
 */
#include "SegmentedCell.h"

#include "GraphicsContext.h"
#include "Menu.h"
#include "View.h"

#include <QPainterPath>

namespace platform {

SegmentedCell::SegmentedCell() = default;

void SegmentedCell::setSegmentCount(int count)
{
    // A negative count means none. Segments below the new count keep their content.
    m_segments.resize(std::max(0, count));
    // The highlight must not point past the end: with index 3 highlighted, a count of 3 clears it.
    if (m_highlighted >= count)
        m_highlighted = -1;
    updateControlView();
}

void SegmentedCell::setTrackingMode(SegmentSwitchTracking mode)
{
    // Must be set first, because setSelectedSegment() clears the other segments only in this mode.
    // With 1 and 3 selected, 1 stays. With none selected, the index is -1 and the selection stays
    // empty.
    m_mode = mode;
    if (mode == SegmentSwitchTrackingSelectOne) {
        // Keep only the first selected segment.
        setSelectedSegment(selectedSegment());
    }
    updateControlView();
}

double SegmentedCell::widthForSegment(int segment) const
{
    return valid(segment) ? m_segments[segment].width : 0.0;
}

void SegmentedCell::setWidth(double width, int segment)
{
    // A width of 0, which a negative one becomes, makes layoutWidth() fit the segment to its
    // content.
    if (valid(segment))
        m_segments[segment].width = std::max(0.0, width);
    updateControlView();
}

Image SegmentedCell::imageForSegment(int segment) const
{
    return valid(segment) ? m_segments[segment].image : Image();
}

void SegmentedCell::setImage(const Image &image, int segment)
{
    if (valid(segment))
        m_segments[segment].image = image;
    updateControlView();
}

QString SegmentedCell::labelForSegment(int segment) const
{
    return valid(segment) ? m_segments[segment].label : QString();
}

void SegmentedCell::setLabel(const QString &label, int segment)
{
    if (valid(segment))
        m_segments[segment].label = label;
    updateControlView();
}

std::shared_ptr<Menu> SegmentedCell::menuForSegment(int segment) const
{
    return valid(segment) ? m_segments[segment].menu : nullptr;
}

void SegmentedCell::setMenu(std::shared_ptr<Menu> menu, int segment)
{
    // drawSegment() doesn't show the menu, the tool tip or the tag, so their setters don't update
    // the view.
    if (valid(segment))
        m_segments[segment].menu = std::move(menu);
}

QString SegmentedCell::toolTipForSegment(int segment) const
{
    return valid(segment) ? m_segments[segment].toolTip : QString();
}

void SegmentedCell::setToolTip(const QString &toolTip, int segment)
{
    if (valid(segment))
        m_segments[segment].toolTip = toolTip;
}

bool SegmentedCell::isEnabledForSegment(int segment) const
{
    // This is the segment's own flag. Drawing also asks whether the cell as a whole is enabled.
    return valid(segment) && m_segments[segment].enabled;
}

void SegmentedCell::setEnabled(bool enabled, int segment)
{
    if (valid(segment))
        m_segments[segment].enabled = enabled;
    updateControlView();
}

int SegmentedCell::tagForSegment(int segment) const
{
    return valid(segment) ? m_segments[segment].tag : 0;
}

void SegmentedCell::setTag(int tag, int segment)
{
    if (valid(segment))
        m_segments[segment].tag = tag;
}

// --- Selection

bool SegmentedCell::isSelectedForSegment(int segment) const
{
    return valid(segment) && m_segments[segment].selected;
}

void SegmentedCell::setSelected(bool selected, int segment)
{
    if (!valid(segment))
        return;
    // Only selecting clears the others. Deselecting touches just the given segment, so this mode
    // can also end up with none selected.
    if (selected && m_mode == SegmentSwitchTrackingSelectOne) {
        for (Segment &s : m_segments)
            s.selected = false;
    }
    m_segments[segment].selected = selected;
    updateControlView();
}

int SegmentedCell::selectedSegment() const
{
    // When several segments are selected, the one with the lowest index is the answer.
    for (int i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i].selected)
            return i;
    }
    return -1;
}

void SegmentedCell::setSelectedSegment(int segment)
{
    // An invalid index such as -1 clears the selection in whichever mode is set.
    if (!valid(segment)) {
        for (Segment &s : m_segments)
            s.selected = false;
        updateControlView();
        return;
    }
    if (m_mode == SegmentSwitchTrackingSelectOne) {
        setSelected(true, segment);
        return;
    }
    // In the other modes the segment joins those already selected.
    m_segments[segment].selected = true;
    updateControlView();
}

void SegmentedCell::setHighlightedSegment(int segment)
{
    if (segment == m_highlighted)
        return;
    // An invalid index ends the highlight.
    m_highlighted = valid(segment) ? segment : -1;
    updateControlView();
}

// --- Layout

double SegmentedCell::layoutWidth(int segment) const
{
    // The index is not checked here, so callers must pass a valid one.
    const Segment &s = m_segments[segment];
    if (s.width > 0.0)
        return s.width;
    const double text = s.label.isEmpty() ? 0.0 : font().sizeOfString(s.label).width();
    const double picture = s.image.isNull() ? 0.0 : s.image.size().width();
    // The label and the image are not added up, since only one of them is drawn. A label of 40 and
    // an image of 20 give 40 + 16 = 56, and an empty segment gets 16.
    return std::max(16.0, std::max(text, picture) + 16.0);
}

QRectF SegmentedCell::rectForSegment(int segment, const QRectF &frame) const
{
    if (!valid(segment))
        return QRectF();
    // Segments are laid side by side from the frame's left edge and aren't stretched to its width.
    // After widths of 40 and 56, segment 2 starts at 96.
    double x = frame.x();
    for (int i = 0; i < segment; ++i)
        x += layoutWidth(i);
    return QRectF(x, frame.y(), layoutWidth(segment), frame.height());
}

QSizeF SegmentedCell::cellSize() const
{
    double width = 0.0;
    for (int i = 0; i < m_segments.size(); ++i)
        width += layoutWidth(i);
    return QSizeF(width, 24.0);
}

// --- Drawing

void SegmentedCell::drawWithFrame(const QRectF &frame, View *controlView)
{
    for (int i = 0; i < m_segments.size(); ++i)
        drawSegment(i, rectForSegment(i, frame), controlView);
}

void SegmentedCell::drawSegment(int segment, const QRectF &frame, View *controlView)
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context || !valid(segment) || frame.isEmpty())
        return;
    const Segment &s = m_segments[segment];
    const bool pressed = segment == m_highlighted;
    // The pressed colour wins over the selected one.
    const QColor fill = pressed ? QColor(170, 170, 170) : (s.selected ? QColor(120, 140, 175) : QColor(240, 240, 240));
    // Saved and restored so that the fill colours set here don't carry over to later drawing.
    context->saveState();
    context->setFillColor(fill);
    context->fillRect(frame);
    context->setFillColor(QColor(130, 130, 130));
    context->frameRect(frame, 1.0);
    context->restoreState();
    const bool enabled = isEnabled() && s.enabled;
    // A segment with both an image and a label shows only the image, centred at its own size.
    if (!s.image.isNull()) {
        Image image = s.image;
        // Follows the view's orientation, and counts as not flipped when there is no view.
        image.setFlipped(controlView && controlView->isFlipped());
        const QSizeF size = image.size();
        image.drawInRect(QRectF(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2,
                                size.width(), size.height()),
                         QRectF(), CompositingOperation::SourceOver, enabled ? 1.0 : 0.5);
    } else {
        // Selected segments get white text, but a disabled one is translucent black whether
        // selected or not.
        const QColor text = s.selected ? QColor(Qt::white) : QColor(Qt::black);
        drawCellText(s.label, font(), enabled ? text : QColor(0, 0, 0, 110), TextAlignment::Center, frame);
    }
}

} // namespace platform
