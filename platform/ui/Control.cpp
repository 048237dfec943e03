/*
 * Hands drawing, sizing and the mouse to an owned cell, and calls the action with the control as
 * its argument. Target, action and tag live in the cell when it is an ActionCell, otherwise in the
 * control's own fields, and each getter and setter makes that choice anew. A press inside the cell
 * frame starts tracking; drags and the release act only while it lasts, sharing m_tracking,
 * m_cellTracks and m_lastPoint.
 */
#include "Control.h"

#include "Event.h"

namespace platform {

// A null cell becomes a new ActionCell. Since setCell() ignores null, m_cell is never null and the
// rest of the class uses it unchecked.
Control::Control(const QRectF &frame, std::unique_ptr<Cell> cell)
    : View(frame)
    , m_cell(cell ? std::move(cell) : std::make_unique<ActionCell>())
{
    m_cell->setControlView(this);
}

Control::~Control() = default;

// The target, action and tag kept in the old cell are not carried over; they have to be set again
// on the new one.
void Control::setCell(std::unique_ptr<Cell> cell)
{
    if (!cell)
        return;
    m_cell = std::move(cell);
    m_cell->setControlView(this);
    setNeedsDisplay(true);
}

// --- Target and action

ActionTarget *Control::target() const
{
    if (ActionCell *cell = actionCell())
        return cell->target();
    return m_target.get();
}

void Control::setTarget(ActionTarget *target)
{
    if (ActionCell *cell = actionCell())
        cell->setTarget(target);
    else
        m_target = TargetRef(target);
}

ControlAction Control::action() const
{
    if (ActionCell *cell = actionCell())
        return cell->action();
    return m_action;
}

void Control::setAction(ControlAction action)
{
    if (ActionCell *cell = actionCell())
        cell->setAction(std::move(action));
    else
        m_action = std::move(action);
}

int Control::tag() const
{
    if (ActionCell *cell = actionCell())
        return cell->tag();
    return m_tag;
}

void Control::setTag(int tag)
{
    if (ActionCell *cell = actionCell())
        cell->setTag(tag);
    else
        m_tag = tag;
}

bool Control::sendAction()
{
    // A copy: the action may replace itself or destroy the control's cell while it runs.
    const ControlAction act = action();
    if (!act)
        return false;
    act(this);
    return true;
}

void Control::performClick()
{
    if (!isEnabled())
        return;
    sendAction();
}

void Control::sizeToFit()
{
    setFrameSize(m_cell->cellSize());
}

// --- Keys

bool Control::performKeyEquivalent(const Event &)
{
    return false;
}

// Goes depth first, last subview first, and asks a view itself only after its subviews. A hidden
// view rules out its whole subtree.
bool Control::performKeyEquivalentInTree(View *root, const Event &event)
{
    if (!root || root->isHidden())
        return false;
    const QList<View *> views = root->subviews();
    for (auto it = views.crbegin(); it != views.crend(); ++it) {
        if (performKeyEquivalentInTree(*it, event))
            return true;
    }
    auto *control = qobject_cast<Control *>(root);
    return control && control->performKeyEquivalent(event);
}

// --- Mouse

void Control::mouseDown(const Event &event)
{
    if (!isEnabled())
        return;
    const QPointF point = locationInControl(event);
    if (!cellFrameContains(point))
        return;
    m_tracking = true;
    m_lastPoint = point;
    m_cell->highlight(true, cellFrame(), this);
    // The cell may decline to track. m_tracking stays on even then, so highlighting and the
    // release still work.
    m_cellTracks = m_cell->startTrackingAt(point, this);
    if (m_cell->sendActionOnMask() & LeftMouseDownMask)
        sendAction();
    display();
}

void Control::mouseDragged(const Event &event)
{
    if (!m_tracking)
        return;
    const QPointF point = locationInControl(event);
    const bool inside = cellFrameContains(point);
    if (inside != m_cell->isHighlighted())
        m_cell->highlight(inside, cellFrame(), this);
    if (m_cellTracks) {
        // Once the cell answers false it is not asked again during this press, and drags send no
        // more actions.
        m_cellTracks = m_cell->continueTracking(m_lastPoint, point, this);
        if (m_cell->isContinuous() || (m_cell->sendActionOnMask() & LeftMouseDraggedMask))
            sendAction();
    }
    m_lastPoint = point;
    display();
}

void Control::mouseUp(const Event &event)
{
    if (!m_tracking)
        return;
    // Cleared before the cell and the action run, so that isTracking() already answers false to
    // them.
    m_tracking = false;
    const QPointF point = locationInControl(event);
    m_cell->stopTracking(m_lastPoint, point, this, true);
    m_cell->highlight(false, cellFrame(), this);
    const bool inside = cellFrameContains(point);
    // A release outside the cell frame ends the press without reaching mouseUpInside(), which lets
    // the user back out of a click.
    if (inside)
        mouseUpInside(point);
    display();
}

void Control::mouseUpInside(const QPointF &)
{
    if (m_cell->sendActionOnMask() & LeftMouseUpMask)
        sendAction();
}

void Control::drawRect(const QRectF &)
{
    m_cell->drawWithFrame(cellFrame(), this);
}

} // namespace platform
