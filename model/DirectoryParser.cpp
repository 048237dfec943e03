#include "DirectoryParser.h"

#include <ImageSource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace {

const QString kThumbsFolder = QStringLiteral("Thumbs");
const QString kLibrarySuffix = QStringLiteral(".vrklib");

bool isPictureName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && DirectoryParser::imageFileTypes().contains(name.mid(dot + 1));
}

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
    QStringList walk(const QString &root)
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
        const QStringList names
            = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString &name : names) {
            const QString child = folder + QLatin1Char('/') + name;
            if (!inThumbs && isPictureName(name))
                m_found.append(child);
            struct stat cst;
            if (::lstat(QFile::encodeName(child).constData(), &cst) != 0 || !S_ISDIR(cst.st_mode))
                continue;
            if (name.endsWith(kLibrarySuffix))
                continue; // our own library package holds thumbnails and face images
            enter(child);
        }
    }

    QSet<FileId> m_entered;
    QStringList m_found;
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

QStringList DirectoryParser::parsePaths(const QStringList &paths)
{
    QStringList found;
    for (const QString &path : paths)
        found += parsePath(path);
    return found;
}

QStringList DirectoryParser::parsePath(const QString &path)
{
    if (QFileInfo(path).isDir()) {
        const QString root = path.endsWith(QLatin1Char('/')) && path.size() > 1 ? path.chopped(1) : path;
        if (root.endsWith(kLibrarySuffix))
            return {};
        return TreeWalk().walk(root);
    }
    return isPictureName(QFileInfo(path).fileName()) ? QStringList {path} : QStringList {};
}
