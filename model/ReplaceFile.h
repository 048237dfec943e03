#pragma once

#include <QByteArray>
#include <QString>

namespace platform {
class EncodedArchive;
}

// Writes bytes to a new file beside path, flushes it to disk and renames it over path, so that path is
// either what it was or the complete new file. Whatever stood at path is replaced, a symbolic link
// included: its target is never written. The new file gets the permission bits `mode` (0600 for files that
// hold other people's details). False (with a reason) when any step fails; path is then untouched.
bool replaceFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                           unsigned mode = 0644);
// The same for an archive as the archiver left it in memory: written from there, never copied into one
// buffer first.
bool replaceFileAtomically(const QString &path, const platform::EncodedArchive &archive, QString *error = nullptr,
                           unsigned mode = 0644);
