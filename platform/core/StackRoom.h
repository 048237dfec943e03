#pragma once

#include <cstddef>

namespace platform {

// How much of the calling thread's stack is still free. The readers recurse into what a file nests; they
// ask enough() before each level, so a file nested without end ends in a clean error instead of a stack
// overflow, whatever the thread's stack size and however large the build's frames are (an
// AddressSanitizer build's are several times those of a plain one).
class StackRoom
{
public:
    // Bytes between the caller's frame and the end of its thread's stack; SIZE_MAX when the system does
    // not tell the thread's stack bounds.
    static size_t left();
    // True while more than the thread's reserve is left: room for one more level of a reader and all it
    // calls, whatever that level does. The reserve is a quarter of the stack, at least 32 KB, at most 1 MB.
    static bool enough();
};

} // namespace platform
