#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The library's links to the user's picture files. An alias file is a small XML property list of our own
// that records where the target was and what it was (device, inode, size, modification time, name), so the
// target is found again after it was renamed or moved nearby. A symbolic link is accepted as an alias when
// reading. Nothing is ever written through an alias: writing replaces the alias file itself.
class AliasFile
{
public:
    struct Record
    {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        QDateTime modificationDate;
        QString name;
    };

    // Replaces whatever is at aliasPath (a file, an alias or a symbolic link, never its target) by an alias
    // to target, through a temporary file renamed into place. False (with a reason) when the target cannot be
    // described or the file cannot be written; the old alias then stays.
    static bool write(const QString &aliasPath, const QString &target, QString *error = nullptr);

    // The record of our own alias file at path; nothing for any other file (decided by content, never by
    // the name: an alias sits at "ID.jpg" beside real JPEG thumbnails).
    static std::optional<Record> read(const QString &path);

    // Whether path is one of our alias files or a symbolic link.
    static bool isAlias(const QString &path);

    // Whether a target that is not where the alias recorded it is searched for.
    enum class Search { MovedTarget, None };

    // The final target of the alias at path, following chains of aliases and symbolic links; nothing when
    // path is no alias or the target cannot be found. A moved target is searched for, within bounds, unless
    // Search::None: then only the recorded path is taken.
    static std::optional<QString> resolve(const QString &path, Search search = Search::MovedTarget);

    // Whether the file described by st is the one the record describes, though it may have been moved or renamed:
    // its device and inode, and its size and modification time (a file system hands a deleted file's inode to a
    // later file). An alias that recorded no size or time asks the name instead.
    static bool isRecordedFile(const Record &record, quint64 device, quint64 inode, qint64 size,
                               qint64 modificationSeconds, const QString &name);

    // How many searches for a moved target have run in this process.
    static int searchesRun();

    // Limits of the search for a moved target, per resolution.
    static constexpr int kMaxChain = 32;
    static constexpr int kMaxSearchEntries = 20000;
    static constexpr int kMaxSearchDepth = 4;
    static constexpr int kSearchParentLevels = 2;
    static constexpr qint64 kMaxAliasFileSize = 64 * 1024;
};
