#include "DirectoryParser.h"

#include "PictureFileCheck.h"

#include <ImageSource.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace {

const QString kThumbsFolder = QStringLiteral("Thumbs");
const QString kLibrarySuffix = QStringLiteral(".vrklib");

struct FileId
{
    dev_t device;
    ino_t inode;
    bool operator==(const FileId &) const = default;
};

size_t qHash(const FileId &id, size_t seed = 0)
{
    return qHashMulti(seed, quint64(id.device), quint64(id.inode));
}

// Walks one folder tree in name order. Symbolic links to folders are not followed and every folder is
// entered once, so neither a link nor a bind mount can make the walk loop.
class TreeWalk
{
public:
    DirectoryParser::Found walk(const QString &root)
    {
        enter(root);
        return m_found;
    }

private:
    void enter(const QString &folder)
    {
        struct stat st;
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
            return;
        const FileId id {st.st_dev, st.st_ino};
        if (m_entered.contains(id))
            return;
        m_entered.insert(id);
        const bool inThumbs = QFileInfo(folder).fileName() == kThumbsFolder;
        for (const QString &name : namesIn(folder, !inThumbs)) {
            const QString child = folder + QLatin1Char('/') + name;
            struct stat cst;
            if (::lstat(QFile::encodeName(child).constData(), &cst) != 0)
                continue;
            if (S_ISDIR(cst.st_mode)) {
                if (!name.endsWith(kLibrarySuffix)) // our own library package holds thumbnails and face images
                    enter(child);
                continue;
            }
            if (inThumbs)
                continue;
            // A link to a folder is left alone: it is not followed, and it is no file that was not imported.
            struct stat target;
            if (S_ISLNK(cst.st_mode) && ::stat(QFile::encodeName(child).constData(), &target) == 0
                && S_ISDIR(target.st_mode))
                continue;
            if (DirectoryParser::hasPictureExtension(name) || PictureFileCheck::looksLikePicture(child))
                m_found.pictures.append(child);
            else if (!name.startsWith(QLatin1Char('.'))) // hidden files are the system's and other programs'
                m_found.others.append(child);
        }
    }

    // The names in the folder, in order. A name that is not UTF-8 cannot be opened through a text path: unless
    // it is hidden, or in a folder whose items are left out anyway, the item is named as the user's file manager
    // shows it (each stray byte as U+FFFD) among those left out.
    QStringList namesIn(const QString &folder, bool namingBadNames)
    {
        QStringList names;
        DIR *dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir)
            return names;
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray raw(entry->d_name);
            if (raw == "." || raw == "..")
                continue;
            const QString name = QFile::decodeName(raw);
            if (QFile::encodeName(name) == raw)
                names.append(name);
            else if (namingBadNames && !raw.startsWith('.'))
                m_found.badNames.append(folder + QLatin1Char('/') + name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

    QSet<FileId> m_entered;
    DirectoryParser::Found m_found;
};

} // namespace

const QStringList &DirectoryParser::imageFileTypes()
{
    static const QStringList types = [] {
        QStringList list;
        for (const QString &lower : platform::ImageSource::pictureFileExtensions())
            list << lower << lower.toUpper();
        return list;
    }();
    return types;
}

bool DirectoryParser::hasPictureExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && imageFileTypes().contains(name.mid(dot + 1), Qt::CaseInsensitive);
}

QString DirectoryParser::badNameReason()
{
    return QCoreApplication::translate("DirectoryParser", "name not UTF-8; rename it");
}

QStringList DirectoryParser::parsePaths(const QStringList &paths)
{
    QStringList found;
    for (const QString &path : paths)
        found += parsePath(path);
    return found;
}

QStringList DirectoryParser::parsePath(const QString &path)
{
    return scanPath(path).pictures;
}

DirectoryParser::Found DirectoryParser::scanPaths(const QStringList &paths)
{
    Found found;
    for (const QString &path : paths) {
        Found one = scanPath(path);
        found.pictures += one.pictures;
        found.others += one.others;
        found.badNames += one.badNames;
    }
    return found;
}

DirectoryParser::Found DirectoryParser::scanPath(const QString &path)
{
    if (QFileInfo(path).isDir()) {
        const QString root = path.endsWith(QLatin1Char('/')) && path.size() > 1 ? path.chopped(1) : path;
        if (root.endsWith(kLibrarySuffix))
            return {};
        return TreeWalk().walk(root);
    }
    if (hasPictureExtension(QFileInfo(path).fileName()))
        return {{path}, {}, {}};
    return {{}, {path}, {}};
}
