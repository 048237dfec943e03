/*
 * Each target owns a shared cell holding its address; TargetRef watches it weakly, so get() gives
 * null once the target is destroyed.
 */
#include "ActionTarget.h"

namespace platform {

ActionTarget::ActionTarget()
    : m_alive(std::make_shared<ActionTarget *>(this))
{ }

ActionTarget::~ActionTarget() = default;

bool ActionTarget::validateMenuItem(MenuItem *)
{
    return true;
}

TargetRef::TargetRef(ActionTarget *target)
{
    if (target)
        m_target = target->m_alive;
}

ActionTarget *TargetRef::get() const
{
    const auto alive = m_target.lock();
    return alive ? *alive : nullptr;
}

} // namespace platform
