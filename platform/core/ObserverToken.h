#pragma once

#include <functional>

namespace platform {

// The registration of one observer (of a key, of a notification). Destroying or resetting the token
// unregisters the observer; after that it is never called again, also when the token is dropped in the
// middle of a notice that is being delivered. Tokens move but do not copy.
class ObserverToken
{
public:
    ObserverToken() = default;
    explicit ObserverToken(std::function<void()> cancel);
    ObserverToken(ObserverToken &&other) noexcept;
    ObserverToken &operator=(ObserverToken &&other) noexcept;
    ObserverToken(const ObserverToken &) = delete;
    ObserverToken &operator=(const ObserverToken &) = delete;
    ~ObserverToken();

    // Unregisters now; a second call does nothing.
    void reset();
    bool isActive() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

} // namespace platform
