#pragma once

#include <QtGlobal>

namespace platform {

// The largest property list the readers take, and so the largest archive the writer writes: every archive
// written must open again. A library of a million photos is about 4 GB, so this is far above any library;
// what a hostile file may cost is bounded by its size and content instead (nesting, node and work limits).
// The parsed form indexes its values with 32 bits, and our writer spends at least ten bytes of text on each
// value, so an archive within this size always has fewer values than that index can count.
inline constexpr qint64 kMaximumPropertyListBytes = qint64(32) << 30;

} // namespace platform
