#include "AliasFile.h"

#include "PictureFileCheck.h"
#include "PropertyList.h"
#include "ReplaceFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVariantMap>

#include <atomic>
#include <deque>
#include <sys/stat.h>

namespace {

std::atomic<int> searches {0};

const QString kMarkerKey = QStringLiteral("CorvaneAlias");
const QString kPathKey = QStringLiteral("Path");
const QString kDeviceKey = QStringLiteral("Device");
const QString kInodeKey = QStringLiteral("Inode");
const QString kSizeKey = QStringLiteral("Size");
const QString kModificationKey = QStringLiteral("ModificationDate");
const QString kNameKey = QStringLiteral("Name");

std::optional<struct stat> statPath(const QString &path, bool followLinks)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    if ((followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return std::nullopt;
    return st;
}

bool isLink(const QString &path)
{
    const auto st = statPath(path, false);
    return st && S_ISLNK(st->st_mode);
}

qint64 toInteger(const QVariant &value, qint64 fallback)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong ? value.toLongLong()
                                                                                           : fallback;
}

// The target a symbolic link names, made absolute against the link's own folder.
QString linkTarget(const QString &path)
{
    const QString target = QFile::symLinkTarget(path);
    if (target.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteDir().absoluteFilePath(target));
}

// A bounded breadth-first search for the moved target: first a file with the recorded device and inode,
// else one with the recorded name and size. A file system gives the inode of a deleted file to the next file
// it makes, so a file with the inode is taken only when its size and modification time also agree with the record
// (see isRecordedFile) and it is a picture we read; any other file would show, share or film something else.
class TargetSearch
{
public:
    explicit TargetSearch(const AliasFile::Record &record)
        : m_record(record)
    { }

    std::optional<QString> run()
    {
        ++searches;
        QString folder = QFileInfo(m_record.path).absolutePath();
        while (!QFileInfo(folder).isDir() && folder != QLatin1String("/"))
            folder = QFileInfo(folder).absolutePath();
        for (int level = 0; level <= AliasFile::kSearchParentLevels; ++level) {
            if (searchBelow(folder))
                return m_inodeMatch;
            if (folder == QLatin1String("/"))
                break;
            folder = QFileInfo(folder).absolutePath();
        }
        if (!m_nameMatch.isEmpty() && PictureFileCheck::isReadablePicture(m_nameMatch))
            return m_nameMatch;
        return std::nullopt;
    }

private:
    bool searchBelow(const QString &root)
    {
        std::deque<std::pair<QString, int>> queue {{root, 0}};
        while (!queue.empty() && m_budget > 0) {
            const auto [folder, depth] = queue.front();
            queue.pop_front();
            if (m_visited.contains(folder))
                continue;
            m_visited.insert(folder);
            const QStringList names = QDir(folder).entryList(
                QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
            for (const QString &name : names) {
                if (--m_budget <= 0)
                    return false;
                const QString child = folder + QLatin1Char('/') + name;
                const auto st = statPath(child, false);
                if (!st)
                    continue;
                if (S_ISDIR(st->st_mode)) {
                    if (depth < AliasFile::kMaxSearchDepth)
                        queue.emplace_back(child, depth + 1);
                } else if (S_ISREG(st->st_mode) && matches(*st, child, name)) {
                    return true;
                }
            }
        }
        return false;
    }

    bool matches(const struct stat &st, const QString &child, const QString &name)
    {
        if (m_record.inode != 0
            && AliasFile::isRecordedFile(m_record, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                                         qint64(st.st_mtim.tv_sec), name)
            && PictureFileCheck::isReadablePicture(child)) {
            m_inodeMatch = child;
            return true;
        }
        if (m_nameMatch.isEmpty() && name == m_record.name && qint64(st.st_size) == m_record.size)
            m_nameMatch = child;
        return false;
    }

    const AliasFile::Record &m_record;
    QSet<QString> m_visited;
    int m_budget = AliasFile::kMaxSearchEntries;
    QString m_inodeMatch;
    QString m_nameMatch;
};

// One step of a chain: where the alias at path points.
std::optional<QString> resolveOne(const QString &path, AliasFile::Search search)
{
    if (isLink(path)) {
        const QString target = linkTarget(path);
        return target.isEmpty() ? std::nullopt : std::optional<QString>(target);
    }
    const auto record = AliasFile::read(path);
    if (!record || record->path.isEmpty())
        return std::nullopt;
    const auto st = statPath(record->path, true);
    if (st && S_ISREG(st->st_mode) && quint64(st->st_ino) == record->inode && quint64(st->st_dev) == record->device)
        return record->path;
    if (search == AliasFile::Search::MovedTarget)
        if (auto found = TargetSearch(*record).run())
            return found;
    if (st)
        return record->path; // replaced in place (an edited picture): the recorded path still names it
    return std::nullopt;
}

} // namespace

bool AliasFile::write(const QString &aliasPath, const QString &target, QString *error)
{
    if (target.isEmpty() || target.contains(QChar(0))) {
        if (error)
            *error = QCoreApplication::translate("AliasFile", "no target for the alias %1").arg(aliasPath);
        return false;
    }
    const QString absolute = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    QVariantMap map {{kMarkerKey, qint64(1)}, {kPathKey, absolute}, {kNameKey, QFileInfo(absolute).fileName()}};
    if (const auto st = statPath(absolute, true)) {
        map.insert(kDeviceKey, qint64(st->st_dev));
        map.insert(kInodeKey, qint64(st->st_ino));
        map.insert(kSizeKey, qint64(st->st_size));
        map.insert(kModificationKey, QDateTime::fromSecsSinceEpoch(st->st_mtim.tv_sec, Qt::UTC));
    }
    const QByteArray bytes = platform::PropertyList::toXml(map, error);
    return !bytes.isEmpty() && replaceFileAtomically(aliasPath, bytes, error);
}

std::optional<AliasFile::Record> AliasFile::read(const QString &path)
{
    const auto st = statPath(path, false);
    if (!st || !S_ISREG(st->st_mode) || st->st_size > kMaxAliasFileSize || st->st_size < 8)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxAliasFileSize);
    if (!bytes.startsWith("<?xml"))
        return std::nullopt; // a real picture: no need to parse it
    const QVariantMap map = platform::PropertyList::fromData(bytes).toMap();
    if (toInteger(map.value(kMarkerKey), 0) != 1 || map.value(kPathKey).typeId() != QMetaType::QString)
        return std::nullopt;
    Record record;
    record.path = map.value(kPathKey).toString();
    record.device = quint64(toInteger(map.value(kDeviceKey), 0));
    record.inode = quint64(toInteger(map.value(kInodeKey), 0));
    record.size = toInteger(map.value(kSizeKey), -1);
    record.modificationDate = map.value(kModificationKey).toDateTime();
    record.name = map.value(kNameKey).toString();
    if (!QDir::isAbsolutePath(record.path))
        return std::nullopt;
    return record;
}

bool AliasFile::isRecordedFile(const Record &record, quint64 device, quint64 inode, qint64 size,
                               qint64 modificationSeconds, const QString &name)
{
    if (record.inode == 0 || inode != record.inode || device != record.device)
        return false;
    // A move keeps the size and the time, a rename too; a new file that took the inode seldom has both.
    if (record.size >= 0 && record.modificationDate.isValid())
        return size == record.size && modificationSeconds == record.modificationDate.toSecsSinceEpoch();
    return !record.name.isEmpty() && name == record.name;
}

int AliasFile::searchesRun()
{
    return searches.load();
}

bool AliasFile::isAlias(const QString &path)
{
    return isLink(path) || read(path).has_value();
}

std::optional<QString> AliasFile::resolve(const QString &path, Search search)
{
    if (!isAlias(path))
        return std::nullopt;
    QSet<QString> seen;
    QString current = path;
    for (int step = 0; step < kMaxChain; ++step) {
        seen.insert(current);
        const auto next = resolveOne(current, search);
        if (!next || seen.contains(*next))
            return std::nullopt;
        if (!isAlias(*next))
            return statPath(*next, true) ? next : std::nullopt;
        current = *next;
    }
    return std::nullopt;
}
