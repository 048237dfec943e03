/*
 * Passes the cancel function from token to token and runs it when its holder is reset, destroyed
 * or assigned over.
 */
#include "ObserverToken.h"

#include <utility>

namespace platform {

ObserverToken::ObserverToken(std::function<void()> cancel)
    : m_cancel(std::move(cancel))
{ }

ObserverToken::ObserverToken(ObserverToken &&other) noexcept
    : m_cancel(std::exchange(other.m_cancel, {}))
{ }

ObserverToken &ObserverToken::operator=(ObserverToken &&other) noexcept
{
    if (this != &other) {
        reset();
        m_cancel = std::exchange(other.m_cancel, {});
    }
    return *this;
}

ObserverToken::~ObserverToken()
{
    reset();
}

void ObserverToken::reset()
{
    // Emptied before the call, so a cancel that comes back into reset() finds nothing to run.
    if (auto cancel = std::exchange(m_cancel, {}))
        cancel();
}

} // namespace platform
