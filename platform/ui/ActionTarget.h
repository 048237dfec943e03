#pragma once

#include <memory>

namespace platform {

class MenuItem;

// The object a control or menu item works for. Actions themselves are closures held by the sender;
// the target is asked whether a menu item that works for it is enabled. Senders keep a TargetRef,
// which turns null when the target goes away.
class ActionTarget
{
public:
    ActionTarget();
    virtual ~ActionTarget();
    ActionTarget(const ActionTarget &) = delete;
    ActionTarget &operator=(const ActionTarget &) = delete;

    // Whether the item may be chosen now; a target that does not care answers yes.
    virtual bool validateMenuItem(MenuItem *item);

private:
    friend class TargetRef;
    std::shared_ptr<ActionTarget *> m_alive;
};

// A non-owning reference to a target that is cleared when the target is destroyed.
class TargetRef
{
public:
    TargetRef() = default;
    TargetRef(ActionTarget *target);
    ActionTarget *get() const;

private:
    std::weak_ptr<ActionTarget *> m_target;
};

} // namespace platform
