#pragma once

#include "ActionCell.h"
#include "Event.h"
#include "View.h"

#include <memory>

namespace platform {

// A view that hosts a cell: it draws the cell in its cell frame, feeds it the mouse, keeps its value
// through it and sends the cell's action to whoever it was given to.
//
// Enabling is the control's own flag (through the cell), not Qt's: a disabled control still gets its
// events, so that subclasses can react to a press on a disabled control as they need to.
class Control : public View
{
    Q_OBJECT

public:
    explicit Control(const QRectF &frame = QRectF(), std::unique_ptr<Cell> cell = nullptr);
    ~Control() override;

    Cell *cell() const { return m_cell.get(); }
    // Replaces the cell; the control owns it from now on.
    void setCell(std::unique_ptr<Cell> cell);

    // --- Value, through the cell
    QVariant objectValue() const { return m_cell->objectValue(); }
    void setObjectValue(const QVariant &value) { m_cell->setObjectValue(value); }
    QString stringValue() const { return m_cell->stringValue(); }
    void setStringValue(const QString &text) { m_cell->setStringValue(text); }
    int intValue() const { return m_cell->intValue(); }
    void setIntValue(int value) { m_cell->setIntValue(value); }
    qint64 integerValue() const { return m_cell->integerValue(); }
    void setIntegerValue(qint64 value) { m_cell->setIntegerValue(value); }
    double doubleValue() const { return m_cell->doubleValue(); }
    void setDoubleValue(double value) { m_cell->setDoubleValue(value); }
    float floatValue() const { return m_cell->floatValue(); }
    void setFloatValue(float value) { m_cell->setFloatValue(value); }

    // --- Look and flags, through the cell
    bool isEnabled() const { return m_cell->isEnabled(); }
    void setEnabled(bool enabled) { m_cell->setEnabled(enabled); }
    bool isHighlighted() const { return m_cell->isHighlighted(); }
    void setHighlighted(bool highlighted) { m_cell->setHighlighted(highlighted); }
    Font font() const { return m_cell->font(); }
    void setFont(const Font &font) { m_cell->setFont(font); }
    TextAlignment alignment() const { return m_cell->alignment(); }
    void setAlignment(TextAlignment alignment) { m_cell->setAlignment(alignment); }
    bool isContinuous() const { return m_cell->isContinuous(); }
    void setContinuous(bool continuous) { m_cell->setContinuous(continuous); }
    unsigned sendActionOn(unsigned mask) { return m_cell->sendActionOn(mask); }

    // --- Target and action (kept by an action cell; a plain cell has none)
    ActionTarget *target() const;
    void setTarget(ActionTarget *target);
    ControlAction action() const;
    void setAction(ControlAction action);
    int tag() const;
    void setTag(int tag);
    // Sends the action with this control as the sender; answers whether there was one to send.
    bool sendAction();
    // As if the user clicked: highlights briefly, takes the next state where the cell has states and
    // sends the action. Does nothing while disabled.
    virtual void performClick();

    // --- Size
    virtual void sizeToFit();
    // Where the cell draws and tracks; the bounds unless a subclass lays it out otherwise.
    virtual QRectF cellFrame() const { return bounds(); }

    // --- Keys. A control whose key equivalent matches the event acts on it and answers true.
    virtual bool performKeyEquivalent(const Event &event);
    // Offers a key event to every control of a view tree, front to back; answers whether one took it.
    static bool performKeyEquivalentInTree(View *root, const Event &event);

    // --- Mouse: the cell's tracking as a state machine.
    void mouseDown(const Event &event) override;
    void mouseDragged(const Event &event) override;
    void mouseUp(const Event &event) override;
    bool isTracking() const { return m_tracking; }

protected:
    void drawRect(const QRectF &dirtyRect) override;
    // A release inside the cell frame after a press inside it; the default takes the cell's next state
    // where it shows one and sends the action when the cell sends on mouse-up.
    virtual void mouseUpInside(const QPointF &point);
    QPointF locationInControl(const Event &event) const
    {
        return convertPointFromView(event.locationInWindow(), nullptr);
    }
    bool cellFrameContains(const QPointF &point) const { return mouseInRect(point, cellFrame(), isFlipped()); }

private:
    ActionCell *actionCell() const { return dynamic_cast<ActionCell *>(m_cell.get()); }

    std::unique_ptr<Cell> m_cell;
    bool m_tracking = false;
    bool m_cellTracks = false;
    QPointF m_lastPoint;
    ControlAction m_action; // for controls whose cell is not an action cell
    TargetRef m_target;
    int m_tag = 0;
};

} // namespace platform
