#include "FaceDescriptorStore.h"

#include "Box.h"
#include "KeptCopy.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "ReplaceFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr char Magic[8] = {'C', 'V', 'F', 'A', 'C', 'E', 'S', '\0'};
constexpr qsizetype DigestSize = 32;
constexpr qsizetype EntrySize = 6 * 8 + 4 + qsizetype(sizeof(FaceDescriptor));
constexpr quint32 MostModelName = 4096;

template<class T> void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// Reads the file front to back; every read past the end fails the reader.
class Reader
{
public:
    Reader(const char *data, qsizetype size) : m_data(data), m_size(size) { }
    template<class T> T take()
    {
        if (m_size - m_at < qsizetype(sizeof(T))) {
            m_failed = true;
            return T();
        }
        const T value = qFromLittleEndian<T>(m_data + m_at);
        m_at += sizeof(T);
        return value;
    }
    QByteArray bytes(qsizetype count)
    {
        if (count < 0 || m_size - m_at < count) {
            m_failed = true;
            return {};
        }
        m_at += count;
        return QByteArray(m_data + m_at - count, count);
    }
    qsizetype left() const { return m_size - m_at; }
    bool failed() const { return m_failed; }

private:
    const char *m_data;
    qsizetype m_size;
    qsizetype m_at = 0;
    bool m_failed = false;
};

} // namespace

FaceDescriptorStore &FaceDescriptorStore::shared()
{
    static FaceDescriptorStore store;
    return store;
}

QString FaceDescriptorStore::filePath(const QString &libraryDir)
{
    return QDir(libraryDir).absoluteFilePath(QLatin1String(FileName));
}

QByteArray FaceDescriptorStore::encode(const QByteArray &model, const std::vector<Entry> &entries)
{
    QByteArray out;
    out.reserve(64 + model.size() + qsizetype(entries.size()) * EntrySize + DigestSize);
    out.append(Magic, sizeof(Magic));
    put<quint32>(out, Version);
    put<quint32>(out, quint32(std::tuple_size_v<FaceDescriptor>));
    put<quint32>(out, quint32(model.size()));
    out.append(model);
    put<quint64>(out, quint64(entries.size()));
    for (const Entry &entry : entries) {
        for (double value : {entry.face.boxId, entry.face.photoId, entry.face.rect.x(), entry.face.rect.y(),
                             entry.face.rect.width(), entry.face.rect.height()})
            put<double>(out, value);
        put<qint32>(out, qint32(entry.face.rotation));
        for (float value : entry.descriptor)
            put<float>(out, value);
    }
    out.append(QCryptographicHash::hash(out, QCryptographicHash::Sha256));
    return out;
}

std::optional<std::vector<FaceDescriptorStore::Entry>>
FaceDescriptorStore::decode(const QByteArray &bytes, const QByteArray &model, QString *reason, bool *otherModel)
{
    const auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (otherModel)
        *otherModel = false;
    if (bytes.size() < qsizetype(sizeof(Magic)) || std::memcmp(bytes.constData(), Magic, sizeof(Magic)) != 0)
        return refuse(QStringLiteral("it is not a face descriptor file"));
    Reader header(bytes.constData() + sizeof(Magic), bytes.size() - qsizetype(sizeof(Magic)));
    const quint32 version = header.take<quint32>();
    if (header.failed())
        return refuse(QStringLiteral("it is cut short"));
    if (version != Version)
        return refuse(QStringLiteral("it is of version %1, not %2").arg(version).arg(Version));
    if (bytes.size() < qsizetype(sizeof(Magic)) + DigestSize)
        return refuse(QStringLiteral("it is cut short"));
    const QByteArray body = bytes.left(bytes.size() - DigestSize);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != bytes.right(DigestSize))
        return refuse(QStringLiteral("it is damaged or cut short: its checksum does not match"));

    Reader in(body.constData() + sizeof(Magic), body.size() - qsizetype(sizeof(Magic)));
    in.take<quint32>();
    const quint32 numbers = in.take<quint32>();
    const quint32 nameLength = in.take<quint32>();
    if (in.failed() || numbers != std::tuple_size_v<FaceDescriptor> || nameLength > MostModelName)
        return refuse(QStringLiteral("its header is not one this program writes"));
    const QByteArray name = in.bytes(nameLength);
    const quint64 count = in.take<quint64>();
    if (in.failed() || count != quint64(in.left() / EntrySize) || in.left() % EntrySize != 0)
        return refuse(QStringLiteral("its number of faces does not match its length"));
    if (name != model) {
        if (otherModel)
            *otherModel = true;
        return refuse(QStringLiteral("its descriptors were made by another model (%1)").arg(QString::fromLatin1(name)));
    }
    std::vector<Entry> entries(count);
    for (Entry &entry : entries) {
        double values[6];
        for (double &value : values)
            value = in.take<double>();
        entry.face = {values[0], values[1], QRectF(values[2], values[3], values[4], values[5]), in.take<qint32>()};
        for (float &value : entry.descriptor)
            value = in.take<float>();
    }
    if (in.failed())
        return refuse(QStringLiteral("it is cut short"));
    return entries;
}

FaceDescriptorStore::LoadOutcome FaceDescriptorStore::load(const QString &libraryDir, const QByteArray &model)
{
    {
        std::lock_guard hold(m_lock);
        m_entries.clear();
        m_model = model;
        m_libraryDir = libraryDir;
        m_changed = false;
    }
    LoadOutcome outcome;
    const QString path = filePath(libraryDir);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return outcome;
    QFile file(path);
    // Only a plain file is read: anything else at its name is kept aside like a damaged file.
    const bool plain = QFileInfo(path).isFile() && !QFileInfo(path).isSymLink();
    QByteArray bytes;
    if (plain && file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            outcome.result = LoadResult::Unreadable;
            outcome.reason = file.errorString();
            return outcome; // a read error is no damage: the file stays, and is written over at the next save
        }
    } else if (plain) {
        outcome.result = LoadResult::Unreadable;
        outcome.reason = file.errorString();
        return outcome;
    }
    bool otherModel = false;
    const auto entries = plain ? decode(bytes, model, &outcome.reason, &otherModel) : std::nullopt;
    if (!plain)
        outcome.reason = QStringLiteral("it is not a plain file");
    if (entries) {
        std::lock_guard hold(m_lock);
        for (const Entry &entry : *entries)
            m_entries.insert(entry.face.boxId, entry);
        outcome.result = LoadResult::Loaded;
        return outcome;
    }
    std::lock_guard hold(m_lock);
    m_changed = true; // written again at the next save
    if (otherModel) {
        outcome.result = LoadResult::OtherModel;
        return outcome;
    }
    outcome.result = LoadResult::KeptAside;
    outcome.keptAs = KeptCopy::moveAside(path, path + QStringLiteral(".unreadable"));
    qWarning("Corvane: %s: %s; %s", qPrintable(path), qPrintable(outcome.reason),
             outcome.keptAs.isEmpty() ? "it could not be kept aside and will be written over"
                                      : qPrintable(QStringLiteral("kept as %1; the faces are described again")
                                                       .arg(outcome.keptAs)));
    return outcome;
}

void FaceDescriptorStore::open(const QString &libraryDir, const QByteArray &model)
{
    {
        std::lock_guard hold(m_lock);
        if (m_libraryDir == libraryDir && m_model == model)
            return;
    }
    load(libraryDir, model);
}

QString FaceDescriptorStore::libraryDir() const
{
    std::lock_guard hold(m_lock);
    return m_libraryDir;
}

bool FaceDescriptorStore::saveIfChanged(const QString &libraryDir, QString *error)
{
    std::vector<Entry> list;
    QByteArray model;
    {
        std::lock_guard hold(m_lock);
        if (!m_changed || m_libraryDir != libraryDir)
            return true;
        m_changed = false;
        model = m_model;
        list.reserve(size_t(m_entries.size()));
        for (const Entry &entry : m_entries)
            list.push_back(entry);
    }
    // In the order of the boxes, so that the same store gives the same file.
    std::sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) { return a.face.boxId < b.face.boxId; });
    if (replaceFileAtomically(filePath(libraryDir), encode(model, list), error))
        return true;
    std::lock_guard hold(m_lock);
    m_changed = true;
    return false;
}

void FaceDescriptorStore::clear()
{
    std::lock_guard hold(m_lock);
    m_entries.clear();
    m_model.clear();
    m_libraryDir.clear();
    m_changed = false;
}

QByteArray FaceDescriptorStore::model() const
{
    std::lock_guard hold(m_lock);
    return m_model;
}

void FaceDescriptorStore::setModel(const QByteArray &model)
{
    std::lock_guard hold(m_lock);
    if (model == m_model)
        return;
    m_model = model;
    m_entries.clear();
    m_changed = true;
}

std::optional<FaceDescriptor> FaceDescriptorStore::descriptor(const Face &face) const
{
    std::lock_guard hold(m_lock);
    const auto it = m_entries.constFind(face.boxId);
    if (it == m_entries.cend() || !(it->face == face))
        return std::nullopt;
    return it->descriptor;
}

void FaceDescriptorStore::insert(const Face &face, const FaceDescriptor &descriptor)
{
    std::lock_guard hold(m_lock);
    m_entries.insert(face.boxId, {face, descriptor});
    m_changed = true;
}

bool FaceDescriptorStore::keepOnly(const QSet<double> &boxIds)
{
    std::lock_guard hold(m_lock);
    const qsizetype dropped = m_entries.removeIf([&](const auto &it) { return !boxIds.contains(it.key()); });
    m_changed = m_changed || dropped > 0;
    return dropped > 0;
}

std::vector<FaceDescriptorStore::Entry> FaceDescriptorStore::entries() const
{
    std::lock_guard hold(m_lock);
    std::vector<Entry> list;
    for (const Entry &entry : m_entries)
        list.push_back(entry);
    std::sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) { return a.face.boxId < b.face.boxId; });
    return list;
}

qsizetype FaceDescriptorStore::count() const
{
    std::lock_guard hold(m_lock);
    return m_entries.size();
}

bool FaceDescriptorStore::changed() const
{
    std::lock_guard hold(m_lock);
    return m_changed;
}

std::optional<FaceDescriptorStore::Face> FaceDescriptorStore::faceOf(const BoxPtr &box)
{
    if (!box || box->trash() || !box->hasFaceScaleRect())
        return std::nullopt;
    const PhotoPtr photo = box->photo();
    if (!photo || photo->trash())
        return std::nullopt;
    return FaceDescriptorStore::Face {box->boxId(), photo->objectId(), box->faceScaleRect(), photo->rotation()};
}

void FaceDescriptorStore::readFaces(const ObjectManager &library, const QList<BoxPtr> &boxes, qsizetype from,
                                    qsizetype to, LibraryFaces &into)
{
    for (qsizetype i = std::max<qsizetype>(0, from); i < std::min(to, boxes.size()); ++i) {
        const BoxPtr &box = boxes[i];
        if (!box || !library.boxes().containsObject(box))
            continue; // removed since the list was taken
        into.boxIds.insert(box->boxId());
        if (const std::optional<Face> face = faceOf(box))
            into.faces.push_back(*face);
    }
}

std::vector<FaceDescriptorStore::Face> FaceDescriptorStore::undescribedFaces(const ObjectManager &library) const
{
    std::vector<Face> faces;
    std::lock_guard hold(m_lock);
    for (const BoxPtr &box : library.boxes()) {
        const std::optional<Face> face = faceOf(box);
        if (!face)
            continue;
        const auto it = m_entries.constFind(face->boxId);
        if (it == m_entries.cend() || !(it->face == *face))
            faces.push_back(*face);
    }
    return faces;
}

std::vector<FaceDescriptorStore::Face> FaceDescriptorStore::refresh(const ObjectManager &library)
{
    LibraryFaces read;
    const QList<BoxPtr> boxes = library.boxes().allObjects();
    readFaces(library, boxes, 0, boxes.size(), read);
    return refresh(read);
}

std::vector<FaceDescriptorStore::Face> FaceDescriptorStore::refresh(const LibraryFaces &library)
{
    keepOnly(library.boxIds);
    std::vector<Face> faces;
    std::lock_guard hold(m_lock);
    for (const Face &face : library.faces) {
        const auto it = m_entries.constFind(face.boxId);
        if (it == m_entries.cend() || !(it->face == face))
            faces.push_back(face);
    }
    return faces;
}
