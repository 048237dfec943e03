#pragma once

#include "ActionTarget.h"
#include "Cell.h"

#include <functional>

namespace platform {

class Control;

// What a control sends when it is used: the control itself as the sender.
using ControlAction = std::function<void(Control *sender)>;

// A cell that carries a target, an action and a tag for its control.
class ActionCell : public Cell
{
public:
    using Cell::Cell;

    ActionTarget *target() const { return m_target.get(); }
    void setTarget(ActionTarget *target) { m_target = TargetRef(target); }
    const ControlAction &action() const { return m_action; }
    void setAction(ControlAction action) { m_action = std::move(action); }
    bool hasAction() const { return bool(m_action); }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

private:
    TargetRef m_target;
    ControlAction m_action;
    int m_tag = 0;
};

} // namespace platform
