#include "KeyedArchiver.h"

#include "ArchiveChunkSupply.h"
#include "ArchivePieces.h"

#include "Codable.h"
#include "Dates.h"
#include "PlistXmlWriter.h"
#include "PropertyList.h"
#include "RectString.h"
#include "StackRoom.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

constexpr int kEntryDepth = 2;
constexpr int kFieldDepth = 3;
constexpr int kTopFieldDepth = 2;

QString tr(const char *text)
{
    return QCoreApplication::translate("KeyedArchiver", text);
}

bool sameText(const QString &a, const QString &b)
{
    return a.size() == b.size()
        && (a.isEmpty() || std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
}

} // namespace

KeyedArchiver::KeyedArchiver()
    : m_chunkSupply(std::make_unique<ArchiveChunkSupply>())
{
    m_archive.m_spans.reserve(1024);
    // Entry 0, "$null", is the same in every archive: it goes out with the head, and an archiver that writes
    // nothing else takes no memory for entries.
    newEntry();
    m_frames.push_back({kTop, 0});
}

KeyedArchiver::~KeyedArchiver() = default;

EncodedArchive KeyedArchiver::encodedArchiveWithRootObject(const QVariant &root, QString *error)
{
    KeyedArchiver archiver;
    archiver.encodeObject(root, QString::fromLatin1(kRootKey));
    EncodedArchive archive = archiver.finishEncodedArchive();
    if (error)
        *error = archiver.errorString();
    return archive;
}

QByteArray KeyedArchiver::archivedDataWithRootObject(const QVariant &root, QString *error)
{
    KeyedArchiver archiver;
    archiver.encodeObject(root, QString::fromLatin1(kRootKey));
    const QByteArray data = archiver.finishEncoding();
    if (error)
        *error = archiver.errorString();
    return data;
}

bool KeyedArchiver::archiveRootObjectToFile(const QVariant &root, const QString &path, QString *error)
{
    KeyedArchiver archiver;
    archiver.encodeObject(root, QString::fromLatin1(kRootKey));
    QSaveFile file(path);
    bool ok = false;
    QString reason;
    if (!archiver.hasError() && file.open(QIODevice::WriteOnly)) {
        const EncodedArchive archive = archiver.finishEncodedArchive();
        // Through the file's descriptor: a large archive then goes to the disk without the kernel's cache.
        if (archive.isNull()) {
            file.cancelWriting();
        } else if (archive.writeTo(file.handle())) {
            ok = file.commit();
        } else {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            file.cancelWriting();
        }
    }
    if (error)
        *error = archiver.hasError() ? archiver.errorString()
            : ok                     ? QString()
                 : tr("cannot write %1: %2").arg(path, reason.isEmpty() ? file.errorString() : reason);
    return ok;
}

void KeyedArchiver::failWithError(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
}

std::string &KeyedArchiver::out()
{
    return m_frames.size() == 1 ? m_top : m_scratch[m_frames.size() - 2];
}

void KeyedArchiver::writeRawKey(const QString &key)
{
    PlistXmlWriter w(out());
    w.setDepth(m_frames.back().entry == kTop ? kTopFieldDepth : kFieldDepth);
    w.key(key);
}

void KeyedArchiver::writeKey(const QString &key)
{
    if (m_finished) {
        failWithError(tr("a value was encoded after the archive was finished"));
        return;
    }
    // Every record writes the same few keys: each one's line is made once (escaped, in UTF-8) and copied. The
    // keys a record's fields use lie in the same memory every time (literals): the last lines found are kept by
    // where their key lies, so that most keys are compared, not hashed.
    RecentKey &recent = m_recentKeys[(quintptr(key.constData()) >> 4) % m_recentKeys.size()];
    if (recent.line.empty() || !sameText(recent.key, key)) {
        auto line = m_keyLines.constFind(key);
        if (line == m_keyLines.constEnd()) {
            std::string text;
            PlistXmlWriter w(text);
            // "$" keys belong to the archive's own structure; a caller's key beginning with "$" gets one more.
            w.key(key.startsWith(u'$') ? QLatin1Char('$') + key : key);
            line = m_keyLines.insert(key, std::move(text));
        }
        // A copy of its own: the caller's key may lie in memory that is not the key's for long.
        recent.key = QString(key.constData(), key.size());
        recent.line = line.value();
    }
    std::string &buffer = out();
    buffer.append(size_t(m_frames.back().entry == kTop ? kTopFieldDepth : kFieldDepth), '\t');
    buffer.append(recent.line);
}

QString KeyedArchiver::nextGeneratedKey()
{
    return QLatin1Char('$') + QString::number(m_frames.back().generatedKeys++);
}

void KeyedArchiver::writeUidField(quint64 uid)
{
    PlistXmlWriter w(out());
    if (m_frames.back().entry == kTop) {
        // The top level goes into the archive's tail as it is.
        w.setDepth(kTopFieldDepth);
        w.uid(uid);
        return;
    }
    w.setDepth(kFieldDepth);
    putUid(w, uid);
}

void KeyedArchiver::putUid(PlistXmlWriter &writer, quint64 uid)
{
    // Entries hold their references as tokens, spelt out as the archive is written. A piece's tokens hold its own
    // numbers, which become the whole archive's once every piece is done (ArchivePieces), and the lines' length
    // is counted then.
    if (m_piece) {
        writer.uidToken(quint32(uid));
        return;
    }
    if (uid > 0xFFFFFFFFu || writer.depth() > 255) {
        writer.uid(uid);
        return;
    }
    writer.uidToken(quint32(uid));
    m_entryBytes += qint64(PlistXmlWriter::uidLength(writer.depth(), uid) - PlistXmlWriter::kUidTokenBytes);
}

void KeyedArchiver::encodeBool(bool value, const QString &key)
{
    writeKey(key);
    PlistXmlWriter w(out());
    w.setDepth(m_frames.back().entry == kTop ? kTopFieldDepth : kFieldDepth);
    w.boolean(value);
}

void KeyedArchiver::encodeInt32(qint32 value, const QString &key)
{
    encodeInt64(value, key);
}

void KeyedArchiver::encodeInt64(qint64 value, const QString &key)
{
    writeKey(key);
    PlistXmlWriter w(out());
    w.setDepth(m_frames.back().entry == kTop ? kTopFieldDepth : kFieldDepth);
    w.integer(value);
}

void KeyedArchiver::encodeInt64(qint64 value)
{
    writeRawKey(nextGeneratedKey());
    PlistXmlWriter w(out());
    w.setDepth(m_frames.back().entry == kTop ? kTopFieldDepth : kFieldDepth);
    w.integer(value);
}

void KeyedArchiver::encodeFloat(float value, const QString &key)
{
    encodeDouble(double(value), key);
}

void KeyedArchiver::encodeDouble(double value, const QString &key)
{
    writeKey(key);
    PlistXmlWriter w(out());
    w.setDepth(m_frames.back().entry == kTop ? kTopFieldDepth : kFieldDepth);
    w.real(value);
}

void KeyedArchiver::encodeObject(const QVariant &value, const QString &key)
{
    // The value's entries are made first, so that the key and its UID stay together in this object.
    const quint64 uid = encodeValue(value);
    writeKey(key);
    writeUidField(uid);
}

void KeyedArchiver::encodeObject(const QVariant &value)
{
    const QString key = nextGeneratedKey();
    const quint64 uid = encodeValue(value);
    writeRawKey(key);
    writeUidField(uid);
}

void KeyedArchiver::encodeDate(const QDateTime &value, const QString &key)
{
    encodeObject(value.isValid() ? QVariant(value) : QVariant(), key);
}

void KeyedArchiver::encodeRect(const QRectF &rect, const QString &key)
{
    encodeObject(stringFromRect(rect), key);
}

quint64 KeyedArchiver::newEntry()
{
    m_archive.m_spans.push_back({0, 0, 0});
    return m_archive.m_spans.size() - 1;
}

std::string &KeyedArchiver::scalarBuffer()
{
    m_scalar.clear();
    return m_scalar;
}

// Finished entries are copied into large chunks that never move, so that building an archive of any size
// copies each entry's text once more at most. The chunks ask for huge pages (ArchiveChunkSupply): on the
// virtual machines we run on, a fresh ordinary page cost more than the text written into it.
void KeyedArchiver::commit(quint64 uid, const std::string &text)
{
    if (text.size() > 0xFFFFFFFFu) {
        failWithError(tr("an entry of the archive is larger than 4 GB"));
        return;
    }
    auto &chunks = m_archive.m_chunks;
    if (chunks.empty() || chunks.back().capacity - chunks.back().size < text.size())
        chunks.push_back(m_chunkSupply->take(text.size()));
    EncodedArchive::Chunk &chunk = chunks.back();
    m_archive.m_spans[uid] = {quint32(chunks.size() - 1), quint32(chunk.size), quint32(text.size())};
    std::memcpy(chunk.data.get() + chunk.size, text.data(), text.size());
    chunk.size += text.size();
    m_entryBytes += qint64(text.size());
}

quint64 KeyedArchiver::encodeValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::QString:
        return encodeString(value.toString());
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return encodeNumberEntry(value);
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? encodeDateEntry(value.toDateTime()) : 0;
    default:
        break;
    }
    const std::optional<WrittenValues::Identity> identity = WrittenValues::identity(value);
    if (!identity)
        return encodeValueEntry(value);
    if (m_piece) {
        // Which entry a value met elsewhere has is known only to the whole archive.
        m_piece->unsupported = true;
        return 0;
    }
    if (const quint64 written = m_writtenValues.find(*identity))
        return written;
    const quint64 uid = encodeValueEntry(value);
    m_writtenValues.remember(*identity, value, uid);
    return uid;
}

quint64 KeyedArchiver::encodeValueEntry(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const quint64 uid = newEntry();
        PlistXmlWriter w(scalarBuffer());
        w.setDepth(kEntryDepth);
        w.data(value.toByteArray());
        commit(uid, m_scalar);
        return uid;
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        return encodeCollection("NSMutableArray", value.toList());
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = value.toMap();
        QVariantList keys, values;
        keys.reserve(map.size());
        values.reserve(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            keys.append(it.key());
            values.append(it.value());
        }
        return encodeDictionary(keys, values);
    }
    default:
        break;
    }
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<CodablePtr>())
        return encodeCodable(value.value<CodablePtr>());
    if (type == QMetaType::fromType<ArchivedSet>())
        return encodeCollection("NSMutableSet", value.value<ArchivedSet>().objects);
    if (type == QMetaType::fromType<ArchivedCountedSet>())
        return encodeCountedSetEntry(value.value<ArchivedCountedSet>());
    if (type == QMetaType::fromType<ArchivedDictionary>()) {
        const ArchivedDictionary dict = value.value<ArchivedDictionary>();
        return encodeDictionary(dict.keys, dict.values);
    }
    failWithError(tr("a value of type %1 cannot be archived").arg(QString::fromLatin1(type.name())));
    return 0;
}

quint64 KeyedArchiver::encodeString(const QString &value)
{
    auto it = m_stringUids.constFind(value);
    if (it != m_stringUids.constEnd())
        return it.value();
    const quint64 uid = newEntry();
    PlistXmlWriter w(scalarBuffer());
    w.setDepth(kEntryDepth);
    w.string(value);
    commit(uid, m_scalar);
    m_stringUids.insert(value, uid);
    noteShared(uid, SharedKind::String, 0, value);
    return uid;
}

// Numbers are shared by value, as the platform shares its small number objects.
quint64 KeyedArchiver::encodeNumberEntry(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::Bool) {
        quint64 &slot = m_boolUids[value.toBool() ? 1 : 0];
        if (!slot) {
            slot = newEntry();
            PlistXmlWriter w(scalarBuffer());
            w.setDepth(kEntryDepth);
            w.boolean(value.toBool());
            commit(slot, m_scalar);
            noteShared(slot, SharedKind::Bool, value.toBool() ? 1 : 0);
        }
        return slot;
    }
    const bool isReal = type == QMetaType::Double || type == QMetaType::Float;
    const bool isUnsigned = type == QMetaType::ULongLong || type == QMetaType::ULong;
    quint64 bits;
    if (isReal) {
        const double d = value.toDouble();
        std::memcpy(&bits, &d, sizeof bits);
    } else {
        bits = isUnsigned ? value.toULongLong() : quint64(value.toLongLong());
    }
    auto &table = isReal ? m_realUids : m_integerUids;
    if (!isUnsigned)
        if (const auto it = table.constFind(bits); it != table.cend())
            return it.value();
    const quint64 uid = newEntry();
    PlistXmlWriter w(scalarBuffer());
    w.setDepth(kEntryDepth);
    if (isReal)
        w.real(value.toDouble());
    else if (isUnsigned)
        w.unsignedInteger(value.toULongLong());
    else
        w.integer(value.toLongLong());
    commit(uid, m_scalar);
    if (!isUnsigned) {
        table.insert(bits, uid);
        noteShared(uid, isReal ? SharedKind::Real : SharedKind::Integer, bits);
    }
    return uid;
}

bool KeyedArchiver::enterObject(quint64 uid)
{
    // The writer recurses once per level: the thread's stack bounds the depth as well as the limit.
    if (int(m_frames.size()) > m_maxDepth || !StackRoom::enough()) {
        failWithError(tr("objects are nested more than %1 deep").arg(std::min<qsizetype>(m_maxDepth, m_frames.size())));
        return false;
    }
    m_frames.push_back({size_t(uid), 0});
    // Each nesting level builds its object in a buffer of its own, reused from object to object; the
    // finished text goes to the arena in one piece.
    if (m_scratch.size() < m_frames.size() - 1)
        m_scratch.emplace_back();
    std::string &buffer = out();
    buffer.clear();
    PlistXmlWriter w(buffer);
    w.setDepth(kEntryDepth);
    w.beginDict();
    return true;
}

void KeyedArchiver::leaveObject(quint64 classUid)
{
    {
        PlistXmlWriter w(out());
        w.setDepth(kFieldDepth);
        w.keyLatin1("$class");
        putUid(w, classUid);
        w.setDepth(kEntryDepth + 1);
        w.endDict();
    }
    commit(m_frames.back().entry, out());
    m_frames.pop_back();
}

quint64 KeyedArchiver::encodeCodable(const CodablePtr &object)
{
    if (!object)
        return 0;
    if (m_piece) {
        // Which entry an object has is known only to the whole archive.
        m_piece->unsupported = true;
        return 0;
    }
    if (const auto it = m_objectUids.constFind(object.get()); it != m_objectUids.cend())
        return it.value();
    if (const std::optional<quint64> listed = listedUid(object.get()))
        return *listed;
    const quint64 uid = newEntry();
    // Known before its fields are written, so a cycle back to this object refers to this entry.
    m_objectUids.insert(object.get(), uid);
    m_keepAlive.push_back(object);
    return writeObject(*object, uid);
}

quint64 KeyedArchiver::writeObject(const Codable &object, quint64 uid)
{
    if (!enterObject(uid))
        return 0;
    object.encodeWithCoder(*this);
    // The class entry is made once per class name: its chain is asked for only then. Class names are literals,
    // and the last ones found are kept by where they lie, as keys are.
    const QString name = object.className();
    RecentClass &recent = m_recentClasses[(quintptr(name.constData()) >> 4) % m_recentClasses.size()];
    if (recent.uid == 0 || !sameText(recent.name, name)) {
        const auto known = m_classUids.constFind(name);
        recent.uid = known != m_classUids.constEnd() ? known.value() : classUid(name, object.classChain());
        recent.name = QString(name.constData(), name.size());
    }
    leaveObject(recent.uid);
    return uid;
}

std::optional<quint64> KeyedArchiver::listedUid(const Codable *object) const
{
    for (const std::vector<ListedObject> &listed : m_listedObjects) {
        const auto it = std::lower_bound(listed.cbegin(), listed.cend(), ListedObject {object, 0, 0});
        if (it != listed.cend() && it->object == object)
            return it->uid;
    }
    return std::nullopt;
}

void KeyedArchiver::beginPiece(const KeyedArchiver &whole)
{
    m_piece = std::make_unique<PieceState>();
    m_piece->whole = &whole;
    m_chunkSupply = std::make_unique<ArchiveChunkSupply>(false);
    m_maxDepth = whole.m_maxDepth;
    // The members stand at the depth the list's own members stand at in the whole archive.
    m_frames = whole.m_frames;
    m_scratch.resize(m_frames.size() - 1);
}

void KeyedArchiver::noteShared(quint64 uid, SharedKind kind, quint64 bits, const QString &text)
{
    if (!m_piece)
        return;
    if (kind == SharedKind::String || kind == SharedKind::Class) {
        bits = m_piece->texts.size();
        m_piece->texts.push_back(text);
    }
    m_piece->shared.push_back({quint32(uid), kind, bits});
}

quint64 KeyedArchiver::encodePieceMember(const Codable *object)
{
    if (!object)
        return 0;
    if (const auto it = m_objectUids.constFind(object); it != m_objectUids.cend())
        return it.value();
    const KeyedArchiver &whole = *m_piece->whole;
    if (whole.m_objectUids.contains(object) || whole.listedUid(object)) {
        m_piece->unsupported = true; // written before: only the whole archive knows its entry
        return 0;
    }
    const quint64 uid = newEntry();
    m_objectUids.insert(object, uid);
    return writeObject(*object, uid);
}

void KeyedArchiver::encodeObjectList(const ObjectList &list, const QString &key)
{
    const quint64 uid = encodeObjectListEntry(list);
    writeKey(key);
    writeUidField(uid);
}

quint64 KeyedArchiver::encodeObjectListEntry(const ObjectList &list)
{
    const quint64 uid = newEntry();
    if (!enterObject(uid))
        return 0;
    std::optional<std::vector<quint64>> members;
    if (m_inPieces && !hasError() && !m_finished)
        members = ArchivePieces(*this, list).encode();
    if (members) {
        m_keptLists.push_back(list.kept);
    } else {
        // On this thread, as encodeObject() writes the list.
        members.emplace();
        members->reserve(size_t(list.count));
        for (const QVariant &v : list.variants())
            members->push_back(encodeValue(v));
    }
    PlistXmlWriter w(out());
    w.setDepth(kFieldDepth);
    w.keyLatin1("NS.objects");
    if (members->empty()) {
        w.emptyArray();
    } else {
        out().reserve(out().size() + members->size() * PlistXmlWriter::kUidTokenBytes + 64);
        w.beginArray();
        for (quint64 member : *members)
            putUid(w, member);
        w.endArray();
    }
    leaveObject(builtinClassUid("NSMutableArray"));
    return uid;
}

quint64 KeyedArchiver::encodeCollection(const char *className, const QVariantList &objects)
{
    // A long array of objects (a list of records) is encoded on several threads.
    if (m_inPieces && !m_piece && std::strcmp(className, "NSMutableArray") == 0
        && ArchivePieces::worthPieces(objects.size())
        && std::all_of(objects.cbegin(), objects.cend(),
                       [](const QVariant &v) { return v.metaType() == QMetaType::fromType<CodablePtr>(); })) {
        const auto kept = std::make_shared<const QVariantList>(objects);
        return encodeObjectListEntry(
            ObjectList {objects.size(),
                        [kept](qsizetype i) { return static_cast<const CodablePtr *>((*kept)[i].constData())->get(); },
                        [kept] { return *kept; }, kept});
    }
    const quint64 uid = newEntry();
    std::vector<quint64> members;
    members.reserve(size_t(objects.size()));
    if (!enterObject(uid))
        return 0;
    for (const QVariant &v : objects)
        members.push_back(encodeValue(v));
    PlistXmlWriter w(out());
    w.setDepth(kFieldDepth);
    w.keyLatin1("NS.objects");
    if (members.empty()) {
        w.emptyArray();
    } else {
        w.beginArray();
        for (quint64 member : members)
            putUid(w, member);
        w.endArray();
    }
    leaveObject(builtinClassUid(className));
    return uid;
}

quint64 KeyedArchiver::encodeDictionary(const QVariantList &keys, const QVariantList &values)
{
    const quint64 uid = newEntry();
    if (!enterObject(uid))
        return 0;
    std::vector<quint64> keyUids, valueUids;
    for (const QVariant &k : keys)
        keyUids.push_back(encodeValue(k));
    for (const QVariant &v : values)
        valueUids.push_back(encodeValue(v));
    PlistXmlWriter w(out());
    w.setDepth(kFieldDepth);
    for (const auto *list : {&keyUids, &valueUids}) {
        w.keyLatin1(list == &keyUids ? "NS.keys" : "NS.objects");
        if (list->empty()) {
            w.emptyArray();
            continue;
        }
        w.beginArray();
        for (quint64 member : *list)
            putUid(w, member);
        w.endArray();
    }
    leaveObject(builtinClassUid("NSMutableDictionary"));
    return uid;
}

// The counted set's keyed layout, as the original platform writes it: "NS.count" the number of distinct
// members, then each member under "NS.object<i>" and its count under "NS.count<i>". KeyedUnarchiver also
// reads the layouts other archivers write (see KeyedUnarchiver.cpp).
quint64 KeyedArchiver::encodeCountedSetEntry(const ArchivedCountedSet &set)
{
    const quint64 uid = newEntry();
    if (!enterObject(uid))
        return 0;
    encodeCountedSetMembers(set);
    leaveObject(builtinClassUid("NSCountedSet"));
    return uid;
}

void KeyedArchiver::encodeCountedSetMembers(const ArchivedCountedSet &set)
{
    // A member without a value or a count of at least one is not in the set.
    std::vector<qsizetype> kept;
    for (qsizetype i = 0; i < set.objects.size(); ++i)
        if (!set.objects[i].isNull() && set.objects[i].isValid() && i < set.counts.size() && set.counts[i] > 0)
            kept.push_back(i);
    encodeInt64(qint64(kept.size()), QStringLiteral("NS.count"));
    for (size_t n = 0; n < kept.size(); ++n) {
        encodeObject(set.objects[kept[n]], QStringLiteral("NS.object%1").arg(n));
        encodeInt64(set.counts[kept[n]], QStringLiteral("NS.count%1").arg(n));
    }
}

quint64 KeyedArchiver::encodeDateEntry(const QDateTime &date)
{
    const quint64 uid = newEntry();
    if (!enterObject(uid))
        return 0;
    PlistXmlWriter w(out());
    w.setDepth(kFieldDepth);
    w.keyLatin1("NS.time");
    w.real(secondsSinceReferenceDate(date));
    leaveObject(builtinClassUid("NSDate"));
    return uid;
}

quint64 KeyedArchiver::builtinClassUid(const char *name)
{
    // Named by literals, which never change: known by their address.
    for (const auto &[known, uid] : m_builtinClasses)
        if (known == name)
            return uid;
    const quint64 uid = builtinClassUidFor(name);
    if (uid != 0)
        m_builtinClasses.emplace_back(name, uid);
    return uid;
}

quint64 KeyedArchiver::builtinClassUidFor(const char *name)
{
    static const QHash<QString, QStringList> chains = {
        {QStringLiteral("NSMutableArray"), {"NSMutableArray", "NSArray", "NSObject"}},
        {QStringLiteral("NSMutableSet"), {"NSMutableSet", "NSSet", "NSObject"}},
        {QStringLiteral("NSCountedSet"), {"NSCountedSet", "NSMutableSet", "NSSet", "NSObject"}},
        {QStringLiteral("NSMutableDictionary"), {"NSMutableDictionary", "NSDictionary", "NSObject"}},
        {QStringLiteral("NSDate"), {"NSDate", "NSObject"}},
    };
    const QString className = QString::fromLatin1(name);
    return classUid(className, chains.value(className, {className, QStringLiteral("NSObject")}));
}

quint64 KeyedArchiver::classUid(const QString &name, const QStringList &chain)
{
    auto it = m_classUids.constFind(name);
    if (it != m_classUids.constEnd())
        return it.value();
    const quint64 uid = newEntry();
    PlistXmlWriter w(scalarBuffer());
    w.setDepth(kEntryDepth);
    w.beginDict();
    w.keyLatin1("$classes");
    w.beginArray();
    for (const QString &c : chain.isEmpty() ? QStringList {name} : chain)
        w.string(c);
    w.endArray();
    w.keyLatin1("$classname");
    w.string(name);
    w.endDict();
    commit(uid, m_scalar);
    m_classUids.insert(name, uid);
    noteShared(uid, SharedKind::Class, 0, name);
    return uid;
}

namespace {

const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                     "\t<key>$archiver</key>\n\t<string>NSKeyedArchiver</string>\n"
                     "\t<key>$objects</key>\n\t<array>\n\t\t<string>$null</string>\n";
const char kMiddle[] = "\t</array>\n\t<key>$top</key>\n\t<dict>\n";
const char kTail[] = "\t</dict>\n\t<key>$version</key>\n\t<integer>100000</integer>\n</dict>\n</plist>\n";

} // namespace

qint64 KeyedArchiver::totalBytes() const
{
    return qint64(std::strlen(kHead) + std::strlen(kMiddle) + std::strlen(kTail) + m_top.size()) + m_entryBytes;
}

bool KeyedArchiver::finish()
{
    if (m_finished)
        failWithError(tr("the archive was finished twice"));
    m_finished = true;
    // Refused before anything is written: an archive the readers would refuse could never be opened again.
    if (!hasError() && totalBytes() > m_maxBytes) {
        failWithError(tr("the archive would take %1 GB, more than the %2 GB that can be read back")
                          .arg(QString::number(double(totalBytes()) / 1e9, 'f', 2),
                               QString::number(double(m_maxBytes) / 1e9, 'f', 2)));
        releaseBuffers();
    }
    return !hasError();
}

EncodedArchive KeyedArchiver::finishEncodedArchive()
{
    if (!finish())
        return {};
    EncodedArchive archive = std::move(m_archive);
    archive.m_head = kHead;
    archive.m_tail = kMiddle + m_top + kTail;
    archive.m_size = totalBytes();
    releaseBuffers();
    return archive;
}

QByteArray KeyedArchiver::finishEncoding()
{
    return finishEncodedArchive().takeByteArray();
}

bool KeyedArchiver::finishEncoding(QIODevice &device)
{
    const EncodedArchive archive = finishEncodedArchive();
    if (archive.isNull())
        return false;
    if (!archive.writeTo(device)) {
        failWithError(tr("the archive could not be written: %1").arg(device.errorString()));
        return false;
    }
    return true;
}

void KeyedArchiver::releaseBuffers()
{
    m_archive = EncodedArchive();
    m_entryBytes = 0;
    std::string().swap(m_top);
}

} // namespace platform
