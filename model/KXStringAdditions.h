#pragma once

#include <QString>

// Paths that may be alias files (see AliasFile.h). Safe to call from any thread; nothing is cached, so a
// target that comes back is found again.

// The target path when path is an alias that resolves, otherwise a copy of path.
QString resolveAlias(const QString &path);
// Whether path names an alias file (ours or a symbolic link).
bool isAlias(const QString &path);
// Whether path names an alias that resolves to an existing target.
bool isValidAlias(const QString &path);
// Whether path names an existing item that is either no alias or an alias that resolves.
bool isValidFileOrAlias(const QString &path);
