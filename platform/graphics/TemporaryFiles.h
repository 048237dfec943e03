#pragma once

#include <QString>

namespace platform {

// The user's private temporary folder: $XDG_RUNTIME_DIR/corvane when that exists, else
// <system temp>/corvane-<uid>; created with mode 0700 and refused (empty answer) when it exists but
// is not a folder owned by the user with that mode, so nobody else can plant files in it.
QString privateTemporaryDirectory();

} // namespace platform
