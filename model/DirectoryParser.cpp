#include "DirectoryParser.h"

#include "PictureFileCheck.h"

#include <ImageSource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>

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

std::optional<FileId> idOf(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId {st.st_dev, st.st_ino};
}

// How often a search asks whether to go on: after this many items read.
constexpr int ItemsBetweenQuestions = 64;

// Walks one folder tree in name order. Symbolic links to folders are not followed and every folder is
// entered once, so neither a link nor a bind mount can make the walk loop.
class TreeWalk
{
public:
    explicit TreeWalk(const DirectoryParser::Search &search)
        : m_going(search.going)
        , m_leftOut(idOf(search.leftOut))
    { }

    DirectoryParser::Found walk(const QString &root)
    {
        enter(root);
        m_found.stopped = m_stopped;
        return m_found;
    }

private:
    // Whether to go on, asked every few items.
    bool going()
    {
        if (m_stopped)
            return false;
        if (m_going && ++m_items % ItemsBetweenQuestions == 0 && !m_going(m_files))
            m_stopped = true;
        return !m_stopped;
    }

    void enter(const QString &folder)
    {
        struct stat st;
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
            return;
        const FileId id {st.st_dev, st.st_ino};
        if (m_entered.contains(id) || (m_leftOut && id == *m_leftOut))
            return;
        m_entered.insert(id);
        const bool inThumbs = QFileInfo(folder).fileName() == kThumbsFolder;
        for (const QString &name : namesIn(folder, !inThumbs)) {
            if (!going())
                return;
            const QString child = folder + QLatin1Char('/') + name;
            struct stat cst;
            if (::lstat(QFile::encodeName(child).constData(), &cst) != 0)
                continue;
            if (S_ISDIR(cst.st_mode)) {
                if (!name.endsWith(kLibrarySuffix)) // our own library package holds thumbnails and face images
                    enter(child);
                continue;
            }
            ++m_files;
            if (inThumbs)
                continue;
            // A link to a folder is left alone: it is not followed, and it is no file that was not imported.
            struct stat target;
            if (S_ISLNK(cst.st_mode) && ::stat(QFile::encodeName(child).constData(), &target) == 0
                && S_ISDIR(target.st_mode))
                continue;
            if (DirectoryParser::hasPictureExtension(name) || PictureFileCheck::looksLikePicture(child))
                m_found.pictures.append(child);
            else if (!name.startsWith(QLatin1Char('.')) // hidden files are the system's and other programs'
                                                        // an XMP sidecar is read with its picture
                     && !name.endsWith(QLatin1String(".xmp"), Qt::CaseInsensitive))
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
            if (!going())
                break;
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

    std::function<bool(qint64)> m_going;
    std::optional<FileId> m_leftOut;
    QSet<FileId> m_entered;
    DirectoryParser::Found m_found;
    qint64 m_items = 0;
    qint64 m_files = 0;
    bool m_stopped = false;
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

DirectoryParser::Found DirectoryParser::scanPath(const QString &path, const Search &search)
{
    if (QFileInfo(path).isDir()) {
        const QString root = path.endsWith(QLatin1Char('/')) && path.size() > 1 ? path.chopped(1) : path;
        if (root.endsWith(kLibrarySuffix))
            return {};
        return TreeWalk(search).walk(root);
    }
    if (!QFileInfo::exists(path) && namesFileNotUtf8(path))
        return {{}, {}, {path}};
    if (hasPictureExtension(QFileInfo(path).fileName()))
        return {{path}, {}, {}};
    return {{}, {path}, {}};
}

bool DirectoryParser::namesFileNotUtf8(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!name.contains(QChar(QChar::ReplacementCharacter)))
        return false;
    DIR *dir = ::opendir(QFile::encodeName(info.path()).constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        const QString decoded = QFile::decodeName(raw);
        if (decoded == name && QFile::encodeName(decoded) != raw) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool DirectoryParser::isWithin(const QString &path, const QString &folder)
{
    const std::optional<FileId> target = idOf(folder);
    if (!target)
        return false;
    // Up the path as it is written: a bind mount of the folder has the folder's device and inode.
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        if (idOf(current) == target)
            return true;
        const QString parent = QFileInfo(current).path();
        if (parent == current || current == QLatin1String("/"))
            break;
        current = parent;
    }
    // And up the path the links lead to.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && canonical != QDir::cleanPath(QFileInfo(path).absoluteFilePath())
        && isWithin(canonical, folder);
}
