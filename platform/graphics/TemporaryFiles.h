#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The user's private temporary folder: $XDG_RUNTIME_DIR/corvane when that exists, else
// <system temp>/corvane-<uid>; created with mode 0700 and refused (empty answer) when it exists but
// is not a folder owned by the user with that mode, so nobody else can plant files in it.
QString privateTemporaryDirectory();

// Writes a file through a temporary file and a rename, so the file is either whole or unchanged.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

} // namespace platform
