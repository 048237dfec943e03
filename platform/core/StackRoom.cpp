#include "StackRoom.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform {

namespace {

constexpr size_t kMinimumReserve = size_t(32) << 10;
constexpr size_t kMaximumReserve = size_t(1) << 20;

// The lowest address of the thread's stack (stacks grow down on every machine we build for) and the
// part of it kept free, looked up once per thread.
struct StackBounds
{
    uintptr_t low = 0;
    size_t reserve = 0;
    bool known = false;
    bool lookedUp = false;
};

thread_local StackBounds t_bounds;

const StackBounds &bounds()
{
    StackBounds &b = t_bounds;
    if (b.lookedUp)
        return b;
    b.lookedUp = true;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return b;
    void *address = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address && size) {
        b.low = reinterpret_cast<uintptr_t>(address);
        b.reserve = std::clamp(size / 4, kMinimumReserve, kMaximumReserve);
        b.known = true;
    }
    pthread_attr_destroy(&attributes);
    return b;
}

} // namespace

size_t StackRoom::left()
{
    const StackBounds &b = bounds();
    if (!b.known)
        return std::numeric_limits<size_t>::max();
    // The frame's own address: under AddressSanitizer a local variable may live on a separate fake stack.
    const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return frame > b.low ? frame - b.low : 0;
}

bool StackRoom::enough()
{
    return left() > bounds().reserve;
}

} // namespace platform
