#include "KeyedUnarchiver.h"

#include "ArchivePlaceholder.h"
#include "Dates.h"
#include "MappedFile.h"
#include "Parallel.h"
#include "PropertyList.h"
#include "RectString.h"
#include "StackRoom.h"
#include "VariantDigest.h"
#include "VariantHash.h"
#include "WrittenValues.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <unordered_set>

namespace platform {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("KeyedUnarchiver", text);
}

constexpr quint32 kNoNode = std::numeric_limits<quint32>::max();

} // namespace

KeyedUnarchiver::KeyedUnarchiver(const QByteArray &data, const Limits &limits)
    : m_tapeStorage(std::make_shared<PlistTape>())
    , m_tape(*m_tapeStorage)
    , m_limits(limits)
{
    readTape([&](QString *error) {
        return m_tapeStorage->parse(data, error, {limits.maxPlistDepth, limits.maxBytes});
    });
}

KeyedUnarchiver::KeyedUnarchiver(const MappedFile &file, const Limits &limits)
    : m_tapeStorage(std::make_shared<PlistTape>())
    , m_tape(*m_tapeStorage)
    , m_limits(limits)
{
    readTape([&](QString *error) {
        return m_tapeStorage->parse(file, error, {limits.maxPlistDepth, limits.maxBytes});
    });
}

void KeyedUnarchiver::readTape(const std::function<bool(QString *)> &parse)
{
    QString error;
    if (!parse(&error)) {
        fail(tr("not a readable archive: %1").arg(error));
        return;
    }
    readStructure();
}

KeyedUnarchiver::KeyedUnarchiver(const KeyedUnarchiver &parent, WorkerTag)
    : m_tapeStorage(parent.m_tapeStorage)
    , m_tape(*m_tapeStorage)
    , m_limits(parent.m_limits)
    , m_entryDepth(parent.m_entryDepth)
    , m_work(parent.m_work)
    , m_workAllowance(parent.m_workAllowance)
    , m_classes(parent.m_classes)
    , m_localClasses(parent.m_localClasses)
    , m_allowPlaceholders(parent.m_allowPlaceholders)
    , m_parent(&parent)
{ }

KeyedUnarchiver::~KeyedUnarchiver() = default;

QVariant KeyedUnarchiver::unarchiveObjectWithData(const QByteArray &data, QString *error)
{
    KeyedUnarchiver unarchiver(data);
    const QVariant root = unarchiver.decodeObject(QStringLiteral("root"));
    if (error)
        *error = unarchiver.errorString();
    return unarchiver.hasError() ? QVariant() : root;
}

QVariant KeyedUnarchiver::unarchiveObjectWithFile(const QString &path, QString *error)
{
    QByteArray bytes;
    if (!readWholeFile(path, bytes, error))
        return {};
    KeyedUnarchiver unarchiver(bytes);
    bytes = QByteArray(); // not held twice while the objects are made
    const QVariant root = unarchiver.decodeObject(QStringLiteral("root"));
    if (error)
        *error = unarchiver.errorString();
    return unarchiver.hasError() ? QVariant() : root;
}

bool KeyedUnarchiver::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
    return false;
}

void KeyedUnarchiver::failWithError(const QString &message)
{
    fail(message);
}

void KeyedUnarchiver::setClass(const QString &name, CodableRegistry::Factory factory)
{
    m_localClasses.insert(name, std::move(factory));
}

bool KeyedUnarchiver::readStructure()
{
    if (m_tape.size() == 0 || m_tape.node(0).type != PlistTape::Dict)
        return fail(tr("not a keyed archive: the top level is not a dictionary"));
    const qint64 archiver = m_tape.findKeyLatin1(0, "$archiver");
    const qint64 objects = m_tape.findKeyLatin1(0, "$objects");
    const qint64 top = m_tape.findKeyLatin1(0, "$top");
    if (archiver < 0 || objects < 0 || top < 0)
        return fail(tr("not a keyed archive: \"$archiver\", \"$objects\" or \"$top\" is missing"));
    if (!m_tape.stringEquals(m_tape.node(quint32(archiver)), "NSKeyedArchiver", 15))
        return fail(tr("not a keyed archive: unknown archiver"));
    const PlistTape::Node &list = m_tape.node(quint32(objects));
    if (list.type != PlistTape::Array || m_tape.node(quint32(top)).type != PlistTape::Dict)
        return fail(tr("not a keyed archive: \"$objects\" or \"$top\" has the wrong type"));
    // A large archive's entries were found by the parse's pieces, each in its own part of the tape.
    m_objects = m_tapeStorage->takeElementsOf(quint32(objects));
    if (m_objects.size() != list.count) {
        m_objects.clear();
        m_objects.reserve(list.count);
        for (quint32 i = quint32(objects) + 1; i < list.next; i = m_tape.nextSibling(i))
            m_objects.push_back(i);
    }
    m_decodedSlot.assign(m_objects.size(), 0);
    // At most one value per entry is kept: room for all of them is only address space until it is used, and
    // the values kept never move. Without that room they grow as they are kept.
    try {
        m_decodedValues.reserve(m_objects.size());
    } catch (const std::bad_alloc &) { }
    m_state.assign(m_objects.size(), NotDecoded);
    findSharedEntries();
    m_workAllowance = 8 * quint64(m_tape.size()) + (quint64(1) << 20);
    m_frames.push_back({quint32(top), 0});
    return true;
}

// One walk over the parsed archive, in shares: each reference marks its entry as named (1), a second one as
// named again (2).
void KeyedUnarchiver::findSharedEntries()
{
    m_sharedEntry.assign(m_objects.size(), 0);
    const size_t nodes = m_tape.size();
    const size_t shares = nodes >= (1u << 20) ? parallelShares() : 1;
    const size_t entries = m_objects.size();
    runShares(shares, [&](size_t share) {
        for (size_t i = nodes * share / shares; i < nodes * (share + 1) / shares; ++i) {
            const PlistTape::Node &n = m_tape.node(quint32(i));
            if (n.type != PlistTape::Uid || n.u >= entries)
                continue;
            std::atomic_ref<char> marks(m_sharedEntry[size_t(n.u)]);
            if (marks.load(std::memory_order_relaxed) & 2)
                continue;
            if (marks.fetch_or(1, std::memory_order_relaxed) & 1)
                marks.fetch_or(2, std::memory_order_relaxed);
        }
    });
}

bool KeyedUnarchiver::isSharedValueEntry(quint64 uid, const PlistTape::Node &n, const ClassInfo *info) const
{
    const std::vector<char> &shared = m_parent ? m_parent->m_sharedEntry : m_sharedEntry;
    if (uid >= shared.size() || !(shared[uid] & 2))
        return false;
    if (n.type == PlistTape::Data || n.type == PlistTape::Array)
        return true;
    if (n.type != PlistTape::Dict || !info)
        return false;
    switch (info->kind) {
    case ClassKind::Data:
    case ClassKind::Array:
    case ClassKind::Set:
    case ClassKind::CountedSet:
    case ClassKind::Dictionary:
        return true;
    default:
        return false;
    }
}

void KeyedUnarchiver::releaseParsedForm()
{
    if (m_parent)
        return;
    m_parsedFormReleased = true;
    *m_tapeStorage = PlistTape();
    // Nothing is asked for any more: the objects kept for their identity are let go too, in shares (a large
    // library's millions of records are each held here once more).
    inShares(m_decodedValues.size(), [this](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            m_decodedValues[i] = QVariant();
        return true;
    });
    std::vector<QVariant>().swap(m_decodedValues);
}

QStringList KeyedUnarchiver::topLevelKeys() const
{
    QStringList keys;
    if ((hasError() && m_frames.empty()) || m_parsedFormReleased)
        return keys;
    const quint32 top = m_frames.front().node;
    const PlistTape::Node &dict = m_tape.node(top);
    for (quint32 i = top + 1; i < dict.next; i = m_tape.nextSibling(m_tape.nextSibling(i)))
        keys.append(m_tape.string(m_tape.node(i)));
    return keys;
}

// The first key of the dictionary that is the given one, as PlistTape::findKey finds it. The dictionary's keys
// are listed once, with their lengths; an ASCII key is as long in the archive (one more for an escaped '$'),
// so only keys of that length are compared with it.
qint64 KeyedUnarchiver::valueNode(const QString &key) const
{
    if (m_frames.empty() || m_parsedFormReleased)
        return -1;
    const Frame &frame = m_frames.back();
    const PlistTape::Node &dict = m_tape.node(frame.node);
    if (dict.type != PlistTape::Dict)
        return -1;
    if (!frame.keysListed) {
        frame.keysFrom = m_keys.size();
        for (quint32 i = frame.node + 1; i < dict.next;) {
            const PlistTape::Node &n = m_tape.node(i);
            m_keys.push_back({i, n.type == PlistTape::String ? n.count : ~quint32(0)});
            i = m_tape.nextSibling(m_tape.nextSibling(i));
        }
        frame.keysTo = m_keys.size();
        frame.keysListed = true;
    }
    const bool ascii = std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 0x80; });
    const quint32 length = quint32(key.size()) + (key.startsWith(u'$') ? 1 : 0);
    for (size_t k = frame.keysFrom; k < frame.keysTo; ++k) {
        const KeyEntry &entry = m_keys[k];
        if ((!ascii || entry.length == length) && m_tape.keyEquals(m_tape.node(entry.node), key, true))
            return m_tape.nextSibling(entry.node);
    }
    return -1;
}

void KeyedUnarchiver::popFrame()
{
    if (m_frames.back().keysListed)
        m_keys.resize(m_frames.back().keysFrom);
    m_frames.pop_back();
}

bool KeyedUnarchiver::containsValueForKey(const QString &key) const
{
    return valueNode(key) >= 0;
}

bool KeyedUnarchiver::decodeBool(const QString &key)
{
    const qint64 index = valueNode(key);
    if (index < 0)
        return false;
    const PlistTape::Node &n = m_tape.node(quint32(index));
    switch (n.type) {
    case PlistTape::Bool:
        return n.b;
    case PlistTape::Integer:
        return n.i != 0;
    case PlistTape::Real:
        return n.d != 0.0;
    default:
        return false;
    }
}

qint64 KeyedUnarchiver::decodeInt64(const QString &key)
{
    const qint64 index = valueNode(key);
    if (index < 0)
        return 0;
    const PlistTape::Node &n = m_tape.node(quint32(index));
    switch (n.type) {
    case PlistTape::Bool:
        return n.b ? 1 : 0;
    case PlistTape::Integer:
        return n.isUnsigned ? 0 : n.i;
    case PlistTape::Real:
        // Out-of-range and non-finite reals count as absent rather than wrapping.
        if (std::isfinite(n.d) && n.d > -9.2e18 && n.d < 9.2e18)
            return qint64(n.d);
        return 0;
    default:
        return 0;
    }
}

qint32 KeyedUnarchiver::decodeInt32(const QString &key)
{
    const qint64 value = decodeInt64(key);
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(value);
}

double KeyedUnarchiver::decodeDouble(const QString &key)
{
    const qint64 index = valueNode(key);
    if (index < 0)
        return 0.0;
    const PlistTape::Node &n = m_tape.node(quint32(index));
    switch (n.type) {
    case PlistTape::Bool:
        return n.b ? 1.0 : 0.0;
    case PlistTape::Integer:
        return n.isUnsigned ? double(n.u) : double(n.i);
    case PlistTape::Real:
        return n.d;
    default:
        return 0.0;
    }
}

float KeyedUnarchiver::decodeFloat(const QString &key)
{
    return float(decodeDouble(key));
}

QVariant KeyedUnarchiver::decodeObject(const QString &key)
{
    const qint64 index = valueNode(key);
    return index < 0 ? QVariant() : decodeInline(quint32(index));
}

QVariant KeyedUnarchiver::decodeObject()
{
    if (m_frames.empty() || m_parsedFormReleased)
        return {};
    const QString key = QLatin1Char('$') + QString::number(m_frames.back().generatedKeys++);
    const qint64 index = m_tape.findKey(m_frames.back().node, key, false);
    return index < 0 ? QVariant() : decodeInline(quint32(index));
}

QString KeyedUnarchiver::decodeString(const QString &key)
{
    const QVariant v = decodeObject(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QByteArray KeyedUnarchiver::decodeData(const QString &key)
{
    const QVariant v = decodeObject(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QDateTime KeyedUnarchiver::decodeDate(const QString &key)
{
    const QVariant v = decodeObject(key);
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

QRectF KeyedUnarchiver::decodeRect(const QString &key)
{
    // A rectangle's text in the plain form is read straight from the parsed archive, without making a string
    // of it first (a large library holds millions of faces). A string entry holds no object and is noted
    // nowhere, so this is what reading the string gives; any other value goes the common way.
    if (const qint64 index = valueNode(key); index >= 0) {
        const PlistTape::Node *text = &m_tape.node(quint32(index));
        const std::vector<quint32> &objects = m_parent ? m_parent->m_objects : m_objects;
        if (text->type == PlistTape::Uid && text->u > 0 && text->u < objects.size())
            text = &m_tape.node(objects[text->u]);
        QRectF rect;
        if (text->type == PlistTape::String && quickRectFromUtf8(m_tape.bytes(*text), text->count, &rect))
            return rect;
    }
    return rectFromString(decodeString(key));
}

double KeyedUnarchiver::decodeNumber(const QString &key, bool *present)
{
    const QVariant v = decodeObject(key);
    const int type = v.typeId();
    const bool isNumber = type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Double
        || type == QMetaType::Bool;
    if (present)
        *present = isNumber;
    return isNumber ? v.toDouble() : 0.0;
}

QVariantList KeyedUnarchiver::decodeArray(const QString &key, bool *present)
{
    const QVariant v = decodeObject(key);
    const bool ok = v.typeId() == QMetaType::QVariantList;
    if (present)
        *present = ok;
    return ok ? v.toList() : QVariantList();
}

QVariantMap KeyedUnarchiver::decodeDictionary(const QString &key, bool *present)
{
    const QVariant v = decodeObject(key);
    const bool ok = v.typeId() == QMetaType::QVariantMap;
    if (present)
        *present = ok;
    return ok ? v.toMap() : QVariantMap();
}

ArchivedSet KeyedUnarchiver::decodeSet(const QString &key, bool *present)
{
    const QVariant v = decodeObject(key);
    const bool ok = v.metaType() == QMetaType::fromType<ArchivedSet>();
    if (present)
        *present = ok;
    return ok ? v.value<ArchivedSet>() : ArchivedSet();
}

ArchivedCountedSet KeyedUnarchiver::decodeCountedSet(const QString &key, bool *present)
{
    const QVariant v = decodeObject(key);
    const bool ok = v.metaType() == QMetaType::fromType<ArchivedCountedSet>();
    if (present)
        *present = ok;
    return ok ? v.value<ArchivedCountedSet>() : ArchivedCountedSet();
}

QVariantList KeyedUnarchiver::membersOf(QVariant value)
{
    QVariantList list;
    if (value.metaType() == QMetaType::fromType<ArchivedSet>())
        list = std::move(*static_cast<ArchivedSet *>(value.data())).objects;
    else if (value.typeId() == QMetaType::QVariantList)
        list = std::move(*static_cast<QVariantList *>(value.data()));
    return list;
}

bool KeyedUnarchiver::isMembersValue(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<ArchivedSet>() || value.typeId() == QMetaType::QVariantList;
}

size_t KeyedUnarchiver::parallelShares()
{
    return platform::parallelShares();
}

bool KeyedUnarchiver::inShares(size_t count, const std::function<bool(size_t, size_t)> &work)
{
    const size_t shares = count >= size_t(kObjectsCastInShares) ? parallelShares() : 1;
    std::vector<char> answers(shares, 1);
    runShares(shares,
              [&](size_t share) { answers[share] = work(count * share / shares, count * (share + 1) / shares); });
    return std::all_of(answers.begin(), answers.end(), [](char answer) { return answer != 0; });
}

void KeyedUnarchiver::letGoInShares(QVariantList &list)
{
    if (list.size() < kObjectsCastInShares || !list.isDetached())
        return;
    QVariant *const values = list.data();
    inShares(size_t(list.size()), [values](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            values[i] = QVariant();
        return true;
    });
    list.clear();
}

QStringList KeyedUnarchiver::decodeArrayOfStrings(const QString &key)
{
    QStringList strings;
    for (const QVariant &v : decodeArray(key))
        if (v.typeId() == QMetaType::QString)
            strings.append(v.toString());
    return strings;
}

// A value as it stands in an object's dictionary: a UID, or a scalar written in place.
QVariant KeyedUnarchiver::decodeInline(quint32 index)
{
    const PlistTape::Node &n = m_tape.node(index);
    switch (n.type) {
    case PlistTape::Uid:
        return decodeEntry(n.u);
    case PlistTape::Bool:
        return n.b;
    case PlistTape::Integer:
        return n.isUnsigned ? QVariant(n.u) : QVariant(n.i);
    case PlistTape::Real:
        return n.d;
    case PlistTape::String:
        return m_tape.string(n);
    case PlistTape::Data:
        return m_tape.data(n);
    case PlistTape::Date:
        return dateFromSecondsSinceReferenceDate(n.d);
    case PlistTape::Array: {
        if (!roomForAnotherLevel())
            return {};
        QVariantList list;
        list.reserve(n.count);
        for (quint32 i = index + 1; i < n.next; i = m_tape.nextSibling(i))
            list.append(decodeInline(i));
        return list;
    }
    default:
        return {};
    }
}

// Objects are kept once made, for their identity (cycles and shared references resolve to one instance).
// A value entry (a string, a number, a collection) that the archive names more than once is kept from its
// first reference on, and one named once is not kept at all: keeping those would hold a second copy of the
// archive's values while it is read. So every reference to a shared entry gives one value, and the
// collections and data among them are noted as shared (WrittenValues), to be written once again. Every entry
// is marked while it is being made, so one that contains itself is refused, and entries nest no deeper than
// the depth limit.
// The work allowance bounds what an archive whose entries refer to each other many times over can cost.
QVariant KeyedUnarchiver::decodeEntry(quint64 uid)
{
    if (m_parent)
        return decodeEntryInWorker(uid);
    if (uid == 0 || m_parsedFormReleased)
        return {};
    if (uid >= m_objects.size()) {
        fail(tr("a reference (%1) points outside of the archive's %2 objects").arg(uid).arg(m_objects.size()));
        return {};
    }
    switch (m_state[uid]) {
    case Decoded:
        return decoded(uid);
    case InProgress:
        // Only classed objects are registered before they are complete; a collection that contains
        // itself has no value form.
        if (!m_decodedSlot[uid])
            fail(tr("object %1 contains itself").arg(uid));
        return decoded(uid);
    case NotDecoded:
    case DecodedOnce:
        break;
    }
    if (!roomForAnotherLevel())
        return {};
    const quint32 node = m_objects[uid];
    const PlistTape::Node &n = m_tape.node(node);
    m_work += m_tape.nextSibling(node) - node;
    if (m_work > m_workAllowance) {
        fail(tr("the archive's entries refer to each other too many times over"));
        return {};
    }
    const bool shared = m_state[uid] == DecodedOnce || (m_sharedEntry[uid] & 2);
    m_state[uid] = InProgress;
    ++m_entryDepth;
    QVariant value;
    if (n.type == PlistTape::Dict)
        value = decodeClassed(uid, node); // an object registers itself (setDecoded) before its fields are read
    else if (n.type == PlistTape::Uid)
        fail(tr("object %1 is a bare reference").arg(uid));
    else
        value = decodeInline(node);
    --m_entryDepth;
    if (shared && !m_decodedSlot[uid]) {
        setDecoded(uid, value);
        WrittenValues::noteSharedRead(value);
    }
    m_state[uid] = m_decodedSlot[uid] ? Decoded : DecodedOnce;
    return value;
}

QVariant KeyedUnarchiver::decoded(quint64 uid) const
{
    const quint32 slot = m_decodedSlot[uid];
    return slot && slot <= m_decodedValues.size() ? m_decodedValues[slot - 1] : QVariant();
}

void KeyedUnarchiver::setDecoded(quint64 uid, const QVariant &value)
{
    if (m_parsedFormReleased)
        return; // what was kept is gone, and nothing is asked for any more
    quint32 &slot = m_decodedSlot[uid];
    if (!slot && !value.isValid())
        return; // nothing to keep: the entry is made again when it is met again
    if (slot) {
        m_decodedValues[slot - 1] = value;
        return;
    }
    m_decodedValues.push_back(value);
    slot = quint32(m_decodedValues.size());
}

// Entries nest no deeper than the limit, nor deeper than the thread's stack has room for: each level
// recurses, and how much stack a level takes depends on the build and on the classes being made.
bool KeyedUnarchiver::roomForAnotherLevel()
{
    if (m_entryDepth < m_limits.maxDepth && StackRoom::enough())
        return true;
    return fail(tr("objects are nested more than %1 deep").arg(std::min(m_entryDepth, m_limits.maxDepth)));
}

QVariant KeyedUnarchiver::decodeClassed(quint64 uid, quint32 node)
{
    const qint64 classNode = m_tape.findKeyLatin1(node, "$class");
    if (classNode < 0 || m_tape.node(quint32(classNode)).type != PlistTape::Uid) {
        fail(tr("object %1 has no class").arg(uid));
        return {};
    }
    const ClassInfo &info = classInfo(m_tape.node(quint32(classNode)).u);
    if (info.kind == ClassKind::Invalid)
        return {};
    if (int(m_frames.size()) > m_limits.maxDepth) {
        fail(tr("objects are nested more than %1 deep").arg(m_limits.maxDepth));
        return {};
    }
    m_frames.push_back({node, 0});
    QVariant value;
    switch (info.kind) {
    case ClassKind::String:
        value = decodeString(QStringLiteral("NS.string"));
        break;
    case ClassKind::Data:
        value = decodeData(QStringLiteral("NS.data"));
        break;
    case ClassKind::Date: {
        const qint64 time = m_tape.findKeyLatin1(node, "NS.time");
        if (time >= 0
            && (m_tape.node(quint32(time)).type == PlistTape::Real
                || m_tape.node(quint32(time)).type == PlistTape::Integer))
            value = dateFromSecondsSinceReferenceDate(decodeDouble(QStringLiteral("NS.time")));
        break;
    }
    case ClassKind::Array:
        value = decodeMembers(node, "NS.objects");
        break;
    case ClassKind::Set:
        value = QVariant::fromValue(ArchivedSet {decodeMembers(node, "NS.objects")});
        break;
    case ClassKind::CountedSet:
        value = decodeCountedSetEntry(node);
        break;
    case ClassKind::Dictionary:
        value = decodeDictionaryEntry(node);
        break;
    case ClassKind::Registered:
    case ClassKind::Unknown:
        value = decodeCodable(uid, node, info);
        break;
    case ClassKind::Invalid:
        break;
    }
    popFrame();
    return value;
}

QVariant KeyedUnarchiver::decodeCodable(quint64 uid, quint32 node, const ClassInfo &info)
{
    (void)node;
    CodablePtr object = info.kind == ClassKind::Registered
        ? info.factory()
        : std::make_shared<ArchivePlaceholder>(info.name, info.chain);
    if (!object) {
        fail(tr("class %1 could not make an object").arg(info.name));
        return {};
    }
    // Registered before its fields are read, so references back to it find this very object. (A worker's
    // object is registered by the parent once it is complete; a reference back to it sends it there.)
    if (!m_parent)
        setDecoded(uid, QVariant::fromValue(object));
    object->initWithCoder(*this);
    return QVariant::fromValue(object);
}

const KeyedUnarchiver::ClassInfo &KeyedUnarchiver::classInfo(quint64 classUid)
{
    auto it = m_classes.find(classUid);
    if (it == m_classes.end() && m_parent) {
        // A class the parent has not met yet: the parent makes this object.
        static const ClassInfo unknown;
        m_deferred = true;
        return unknown;
    }
    if (it == m_classes.end())
        it = m_classes.emplace(classUid, makeClassInfo(classUid)).first;
    return it->second;
}

KeyedUnarchiver::ClassInfo KeyedUnarchiver::makeClassInfo(quint64 classUid)
{
    ClassInfo info;
    if (classUid == 0 || classUid >= m_objects.size()) {
        fail(tr("a class reference (%1) points outside of the archive's %2 objects")
                 .arg(classUid)
                 .arg(m_objects.size()));
        return info;
    }
    const quint32 node = m_objects[classUid];
    const qint64 nameNode = m_tape.findKeyLatin1(node, "$classname");
    if (nameNode < 0 || m_tape.node(quint32(nameNode)).type != PlistTape::String) {
        fail(tr("entry %1 is used as a class but is not a class description").arg(classUid));
        return info;
    }
    info.name = m_tape.string(m_tape.node(quint32(nameNode)));
    const qint64 chainNode = m_tape.findKeyLatin1(node, "$classes");
    if (chainNode >= 0 && m_tape.node(quint32(chainNode)).type == PlistTape::Array) {
        const PlistTape::Node &chain = m_tape.node(quint32(chainNode));
        for (quint32 i = quint32(chainNode) + 1; i < chain.next; i = m_tape.nextSibling(i))
            if (m_tape.node(i).type == PlistTape::String)
                info.chain.append(m_tape.string(m_tape.node(i)));
    }
    if (info.chain.isEmpty())
        info.chain = {info.name};

    static const QHash<QString, ClassKind> builtins = {
        {QStringLiteral("NSString"), ClassKind::String},
        {QStringLiteral("NSMutableString"), ClassKind::String},
        {QStringLiteral("NSData"), ClassKind::Data},
        {QStringLiteral("NSMutableData"), ClassKind::Data},
        {QStringLiteral("NSDate"), ClassKind::Date},
        {QStringLiteral("NSCalendarDate"), ClassKind::Date},
        {QStringLiteral("NSArray"), ClassKind::Array},
        {QStringLiteral("NSMutableArray"), ClassKind::Array},
        {QStringLiteral("NSSet"), ClassKind::Set},
        {QStringLiteral("NSMutableSet"), ClassKind::Set},
        {QStringLiteral("NSCountedSet"), ClassKind::CountedSet},
        {QStringLiteral("NSDictionary"), ClassKind::Dictionary},
        {QStringLiteral("NSMutableDictionary"), ClassKind::Dictionary},
    };
    if (auto local = m_localClasses.constFind(info.name); local != m_localClasses.constEnd()) {
        info.kind = ClassKind::Registered;
        info.factory = local.value();
    } else if (auto factory = CodableRegistry::factory(info.name)) {
        info.kind = ClassKind::Registered;
        info.factory = std::move(factory);
    } else if (auto builtin = builtins.constFind(info.name); builtin != builtins.constEnd()) {
        info.kind = builtin.value();
    } else if (m_allowPlaceholders) {
        info.kind = ClassKind::Unknown;
        if (!m_unknownClasses.contains(info.name))
            m_unknownClasses.append(info.name);
    } else {
        fail(tr("the archive holds an object of the unknown class %1").arg(info.name.left(80)));
    }
    return info;
}

QVariantList KeyedUnarchiver::decodeMembers(quint32 node, const char *key)
{
    QVariantList members;
    const qint64 list = m_tape.findKeyLatin1(node, key);
    if (list < 0)
        return members;
    const PlistTape::Node &n = m_tape.node(quint32(list));
    if (n.type != PlistTape::Array) {
        fail(tr("the members of a collection are not a list"));
        return members;
    }
    members.reserve(n.count);
    if (decodeMembersInParallel(n, quint32(list), members))
        return members;
    for (quint32 i = quint32(list) + 1; i < n.next; i = m_tape.nextSibling(i))
        members.append(decodeInline(i));
    return members;
}

// A worker's version of decodeEntry(): values are made here, uncached; objects already made are taken from
// the parent; anything that only the parent may make (another object, an entry being made, a damaged
// reference) defers the whole member to the parent.
QVariant KeyedUnarchiver::decodeEntryInWorker(quint64 uid)
{
    if (uid == 0)
        return {};
    const auto defer = [this] {
        m_deferred = true;
        return QVariant();
    };
    const KeyedUnarchiver &parent = *m_parent;
    if (uid >= parent.m_objects.size())
        return defer();
    if (parent.m_state[uid] == Decoded)
        return parent.decoded(uid);
    if (parent.m_state[uid] == InProgress || m_entryDepth >= m_limits.maxDepth || !StackRoom::enough()
        || std::find(m_workerEntries.begin(), m_workerEntries.end(), uid) != m_workerEntries.end())
        return defer();
    const quint32 node = parent.m_objects[uid];
    const PlistTape::Node &n = m_tape.node(node);
    m_work += m_tape.nextSibling(node) - node;
    if (m_work > m_workAllowance || n.type == PlistTape::Uid)
        return defer();
    // A collection or data that other references name too is made by the parent, which keeps it for them all.
    if (n.type == PlistTape::Dict) {
        const qint64 classNode = m_tape.findKeyLatin1(node, "$class");
        if (classNode < 0 || m_tape.node(quint32(classNode)).type != PlistTape::Uid)
            return defer();
        const ClassInfo &info = classInfo(m_tape.node(quint32(classNode)).u);
        if (m_deferred || info.kind == ClassKind::Registered || info.kind == ClassKind::Unknown
            || isSharedValueEntry(uid, n, &info))
            return defer();
    } else if (isSharedValueEntry(uid, n, nullptr)) {
        return defer();
    }
    m_workerEntries.push_back(uid);
    ++m_entryDepth;
    const QVariant value = n.type == PlistTape::Dict ? decodeClassed(uid, node) : decodeInline(node);
    --m_entryDepth;
    m_workerEntries.pop_back();
    return value;
}

// Faults the whole pages of a range of fresh memory in for writing, on the threads of a share, before one
// thread writes the range at once. Each page is touched from this process's own side, by an atomic add of
// nothing that leaves its bytes as they are: on a virtual machine that maps the guest's pages on their first
// touch by the program, a page the kernel has populated (MADV_POPULATE_WRITE) still costs that first touch,
// and touching the pages on several threads at once takes less than half the time of one thread.
void KeyedUnarchiver::populateInShares(void *data, size_t length, size_t shares)
{
    constexpr uintptr_t kPage = 4096;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + length) & ~(kPage - 1);
    if (last <= first + shares * kPage)
        return;
    const size_t pages = (last - first) / kPage;
    runShares(shares, [&](size_t share) {
        const uintptr_t from = first + pages * share / shares * kPage;
        const uintptr_t to = first + pages * (share + 1) / shares * kPage;
        for (uintptr_t page = from; page < to; page += kPage)
            std::atomic_ref<char>(*reinterpret_cast<char *>(page)).fetch_add(0, std::memory_order_relaxed);
    });
}

// Makes the not yet made objects of the parallel classes among a long list's members on several threads,
// then the rest of the list in order on this one.
bool KeyedUnarchiver::decodeMembersInParallel(const PlistTape::Node &list, quint32 listNode, QVariantList &members)
{
    constexpr quint32 kMinimumMembers = 4096;
    if (m_parent || m_parallelClasses.isEmpty() || list.count < kMinimumMembers || m_tape.sharesObjects())
        return false;
    std::vector<quint32> nodes;
    nodes.reserve(list.count);
    for (quint32 i = listNode + 1; i < list.next; i = m_tape.nextSibling(i))
        nodes.push_back(i);
    // The candidates: references to objects not yet made, of a class that may be made on another thread.
    // Each member's class is looked up in shares (reading the tape only), each share noting the classes it
    // meets first; which classes qualify is settled here, in the order the list first names them, and the
    // members are then marked in shares (a member named twice is marked once, by whichever share comes first).
    constexpr quint64 kNoClass = std::numeric_limits<quint64>::max();
    std::vector<quint64> classOf;
    assignFresh(classOf, nodes.size(), kNoClass);
    const size_t scanShares = parallelShares();
    const auto shareOf = [&](size_t share) {
        return std::pair {nodes.size() * share / scanShares, nodes.size() * (share + 1) / scanShares};
    };
    // Sets beside the lists keep the look-ups bounded, however many classes a damaged archive names.
    std::vector<std::vector<quint64>> firstMet(scanShares);
    std::vector<std::unordered_set<quint64>> met(scanShares);
    runShares(scanShares, [&](size_t share) {
        const auto [from, to] = shareOf(share);
        for (size_t k = from; k < to; ++k) {
            const PlistTape::Node &member = m_tape.node(nodes[k]);
            if (member.type != PlistTape::Uid || member.u == 0 || member.u >= m_objects.size())
                continue;
            const quint32 entry = m_objects[member.u];
            if (m_tape.node(entry).type != PlistTape::Dict)
                continue;
            const qint64 classNode = m_tape.findKeyLatin1(entry, "$class");
            if (classNode < 0 || m_tape.node(quint32(classNode)).type != PlistTape::Uid)
                continue;
            const quint64 classUid = m_tape.node(quint32(classNode)).u;
            classOf[k] = classUid;
            if (m_state[member.u] == NotDecoded && met[share].insert(classUid).second)
                firstMet[share].push_back(classUid);
        }
    });
    met.clear();
    std::unordered_set<quint64> parallelClasses;
    std::unordered_set<quint64> settled;
    for (const auto &classes : firstMet)
        for (quint64 classUid : classes) {
            if (!settled.insert(classUid).second)
                continue;
            const ClassInfo &info = classInfo(classUid);
            if (info.kind == ClassKind::Registered && m_parallelClasses.contains(info.name))
                parallelClasses.insert(classUid);
        }
    std::vector<quint64> uids;
    assignFresh(uids, nodes.size(), quint64(0));
    std::vector<std::vector<size_t>> marked(scanShares);
    if (!parallelClasses.empty() && !hasError())
        runShares(scanShares, [&](size_t share) {
            const auto [from, to] = shareOf(share);
            for (size_t k = from; k < to; ++k) {
                const quint64 classUid = classOf[k];
                if (classUid == kNoClass || !parallelClasses.contains(classUid))
                    continue;
                const quint64 uid = m_tape.node(nodes[k]).u;
                State expected = NotDecoded;
                // A second reference in the list is made in order, after.
                if (!std::atomic_ref<State>(m_state[uid]).compare_exchange_strong(expected, InProgress))
                    continue;
                uids[k] = uid;
                marked[share].push_back(k);
            }
        });
    std::vector<size_t> candidates;
    for (const auto &share : marked)
        candidates.insert(candidates.end(), share.begin(), share.end());
    if (candidates.size() < kMinimumMembers || hasError()) {
        for (size_t k : candidates)
            m_state[uids[k]] = NotDecoded;
        return false;
    }

    const size_t threads = parallelShares();
    std::vector<QVariant> made;
    assignFresh(made, candidates.size(), QVariant());
    std::vector<char> complete(candidates.size(), 0);
    std::vector<std::unique_ptr<KeyedUnarchiver>> workers;
    for (size_t w = 0; w < threads; ++w)
        workers.push_back(std::unique_ptr<KeyedUnarchiver>(new KeyedUnarchiver(*this, WorkerTag {})));
    // The candidates go out in small pieces, each worker taking the next as it finishes one: records differ in
    // what they hold, and equal shares leave the other threads waiting for the slowest at the end.
    constexpr size_t kPiece = 2048;
    const size_t pieces = (candidates.size() + kPiece - 1) / kPiece;
    const auto makePiece = [&](size_t piece, size_t w) {
        KeyedUnarchiver &worker = *workers[w];
        for (size_t c = piece * kPiece; c < std::min(candidates.size(), (piece + 1) * kPiece); ++c) {
            const quint64 uid = uids[candidates[c]];
            const quint32 entry = m_objects[uid];
            worker.m_deferred = false;
            worker.m_error.clear();
            worker.m_frames.clear();
            worker.m_keys.clear();
            worker.m_workerEntries.assign(1, uid);
            worker.m_work += m_tape.nextSibling(entry) - entry;
            ++worker.m_entryDepth;
            QVariant value = worker.decodeClassed(uid, entry);
            --worker.m_entryDepth;
            if (!worker.m_deferred && !worker.hasError() && value.isValid()) {
                made[c] = std::move(value);
                complete[c] = 1;
            }
        }
    };
    // Out of memory on a thread of its own (where an exception would end the program), a piece stops: what it
    // did not make is made on this thread, in order.
    runPieces(pieces, [&](size_t piece, size_t w) {
        try {
            makePiece(piece, w);
        } catch (const std::bad_alloc &) { }
    });

    const quint64 start = m_work;
    for (const auto &worker : workers)
        m_work += worker->m_work - start;
    keepMade(candidates, uids, made, complete, threads);
    if (m_work > m_workAllowance)
        fail(tr("the archive's entries refer to each other too many times over"));
    listMembers(nodes, uids, members, threads);
    return true;
}

// Keeps the objects the workers made (for their identity), each share of them on a thread of its own: a share
// owns its candidates' places, and the kept values' places are handed out in the list's order.
void KeyedUnarchiver::keepMade(const std::vector<size_t> &candidates, const std::vector<quint64> &uids,
                               std::vector<QVariant> &made, const std::vector<char> &complete, size_t shares)
{
    const auto shareOf = [&](size_t share) {
        return std::pair {candidates.size() * share / shares, candidates.size() * (share + 1) / shares};
    };
    std::vector<size_t> firstSlot(shares + 1, 0);
    runShares(shares, [&](size_t share) {
        const auto [from, to] = shareOf(share);
        firstSlot[share + 1]
            = size_t(std::count(complete.begin() + qsizetype(from), complete.begin() + qsizetype(to), 1));
    });
    firstSlot[0] = m_decodedValues.size();
    for (size_t share = 0; share < shares; ++share)
        firstSlot[share + 1] += firstSlot[share];
    const size_t kept = firstSlot[shares];
    if (kept > m_decodedValues.capacity())
        m_decodedValues.reserve(kept);
    populateInShares(m_decodedValues.data() + m_decodedValues.size(),
                     (kept - m_decodedValues.size()) * sizeof(QVariant), shares);
    m_decodedValues.resize(kept);
    runShares(shares, [&](size_t share) {
        const auto [from, to] = shareOf(share);
        size_t slot = firstSlot[share];
        for (size_t c = from; c < to; ++c) {
            const quint64 uid = uids[candidates[c]];
            if (complete[c]) {
                m_decodedValues[slot] = std::move(made[c]);
                m_decodedSlot[uid] = quint32(++slot);
                m_state[uid] = Decoded;
            } else {
                m_state[uid] = NotDecoded;
            }
        }
    });
}

// Lists a long list's members in order: those made on the workers in shares, each share its own places, and
// then the rest on this thread, in order.
void KeyedUnarchiver::listMembers(const std::vector<quint32> &nodes, const std::vector<quint64> &uids,
                                  QVariantList &members, size_t shares)
{
    const qsizetype base = members.size();
    members.reserve(base + qsizetype(nodes.size()));
    populateInShares(members.data() + base, nodes.size() * sizeof(QVariant), shares);
    members.resize(base + qsizetype(nodes.size()));
    QVariant *const listed = members.data() + base;
    std::vector<char> ready(nodes.size(), 0);
    runShares(shares, [&](size_t share) {
        for (size_t k = nodes.size() * share / shares; k < nodes.size() * (share + 1) / shares; ++k)
            if (uids[k] && m_state[uids[k]] == Decoded) {
                listed[k] = decoded(uids[k]);
                ready[k] = 1;
            }
    });
    for (size_t k = 0; k < nodes.size(); ++k)
        if (!ready[k])
            listed[k] = decodeInline(nodes[k]);
}

QVariant KeyedUnarchiver::decodeDictionaryEntry(quint32 node)
{
    const QVariantList keys = decodeMembers(node, "NS.keys");
    const QVariantList values = decodeMembers(node, "NS.objects");
    if (keys.size() != values.size()) {
        fail(tr("a dictionary has %1 keys but %2 values").arg(keys.size()).arg(values.size()));
        return {};
    }
    bool stringKeys = true;
    for (const QVariant &k : keys)
        stringKeys = stringKeys && k.typeId() == QMetaType::QString;
    if (!stringKeys)
        return QVariant::fromValue(ArchivedDictionary {keys, values});
    QVariantMap map;
    for (qsizetype i = 0; i < keys.size(); ++i)
        map.insert(keys[i].toString(), values[i]);
    return map;
}

// A counted set is read in each of the keyed layouts that archivers write for it:
// - "NS.count", the number of distinct members, then each member under "NS.object<i>" and its count under
//   "NS.count<i>" (what KeyedArchiver writes, and the original platform's layout);
// - generated keys: "$0" the number of distinct members, then alternately each member and its count under
//   "$1", "$2", "$3", ... (written by GNUstep's archiver);
// - "NS.objects" listing each member once per time it was added, with an optional parallel "NS.counts" list
//   (what this program wrote before).
// Counts are positive and bounded by what the entry can hold, and every member must decode: anything else
// is a malformed archive, never a set that is silently empty or short.
ArchivedCountedSet KeyedUnarchiver::decodeCountedSetMembers()
{
    if (m_frames.empty() || m_parsedFormReleased)
        return {};
    return decodeCountedSetEntry(m_frames.back().node).value<ArchivedCountedSet>();
}

namespace {

// Members are found by a digest of all they hold, so members that agree in much of what they hold are told apart
// without being compared in full: reading a set costs what its members hold, whatever that is.
struct DigestedMember
{
    QVariant value;
    size_t digest;
    bool operator==(const DigestedMember &other) const
    {
        return digest == other.digest && SetEqual<QVariant> {}(value, other.value);
    }
};
struct DigestedMemberHash
{
    size_t operator()(const DigestedMember &member) const { return member.digest; }
};
struct MemberPositions
{
    std::unordered_map<DigestedMember, qsizetype, DigestedMemberHash> positions;
    VariantDigest digest;
    // The digest knows shared values by where they lie: every member read stays alive until the set is read, so
    // that no later value takes the place of one already digested.
    QVariantList read;
};

void addCountedMember(ArchivedCountedSet &set, MemberPositions &members, const QVariant &member, int times)
{
    members.read.append(member);
    auto [it, added]
        = members.positions.try_emplace(DigestedMember {member, members.digest(member)}, set.objects.size());
    if (added) {
        set.objects.append(member);
        set.counts.append(times);
    } else {
        set.counts[it->second]
            = int(std::min<qint64>(qint64(set.counts[it->second]) + times, std::numeric_limits<int>::max()));
    }
}

// An integer value, written in place or as a number entry; nullopt for anything else.
std::optional<qint64> integerValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    if (value.typeId() == QMetaType::ULongLong && value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value.toULongLong());
    return std::nullopt;
}

} // namespace

QVariant KeyedUnarchiver::decodeCountedSetEntry(quint32 node)
{
    ArchivedCountedSet set;
    MemberPositions positions;
    const quint32 pairs = m_tape.node(node).count;
    const auto badCount = [this](const QString &key, const QVariant &value) {
        fail(tr("a counted set has an invalid count under \"%1\" (%2)").arg(key, value.toString().left(40)));
        return QVariant();
    };
    const auto memberCount = [&](const QString &key, const QVariant &value) -> int {
        const std::optional<qint64> n = integerValue(value);
        if (!n || *n < 1 || *n > std::numeric_limits<int>::max()) {
            badCount(key, value);
            return 0;
        }
        return int(*n);
    };
    // Reads the declared number of members and counts; `slot` tells for a key of the entry which member
    // (or count) it holds. The entry's keys are walked once, so a large set costs no more than its size.
    const auto readPairs = [&](qint64 declaredNode, const QString &countKey,
                               const std::function<std::optional<std::pair<qint64, bool>>(const QString &)> &slot) {
        const QVariant declared = decodeInline(quint32(declaredNode));
        const std::optional<qint64> distinct = integerValue(declared);
        if (!distinct || *distinct < 0 || *distinct > std::max<qint64>(0, (qint64(pairs) - 2) / 2))
            return badCount(countKey == QLatin1String("$") ? QStringLiteral("$0") : countKey, declared);
        std::vector<qint64> memberNodes(size_t(*distinct), -1), countNodes(size_t(*distinct), -1);
        const PlistTape::Node &dict = m_tape.node(node);
        for (quint32 k = node + 1; k < dict.next; k = m_tape.nextSibling(m_tape.nextSibling(k))) {
            const auto at = slot(m_tape.string(m_tape.node(k)));
            if (at && at->first < *distinct)
                (at->second ? memberNodes : countNodes)[size_t(at->first)] = m_tape.nextSibling(k);
        }
        for (qint64 i = 0; i < *distinct; ++i) {
            const QVariant member
                = memberNodes[size_t(i)] < 0 ? QVariant() : decodeInline(quint32(memberNodes[size_t(i)]));
            if (hasError())
                return QVariant();
            if (!member.isValid()) {
                fail(tr("member %1 of a counted set is missing").arg(i));
                return QVariant();
            }
            const QVariant count
                = countNodes[size_t(i)] < 0 ? QVariant() : decodeInline(quint32(countNodes[size_t(i)]));
            const int times = memberCount(countKey == QLatin1String("$") ? QLatin1Char('$') + QString::number(2 * i + 2)
                                                                         : countKey + QString::number(i),
                                          count);
            if (times == 0)
                return QVariant();
            addCountedMember(set, positions, member, times);
        }
        return hasError() ? QVariant() : QVariant::fromValue(set);
    };
    // A decimal index without sign or leading zeros.
    const auto index = [](QStringView digits) -> std::optional<qint64> {
        if (digits.isEmpty() || digits.size() > 18 || (digits.size() > 1 && digits[0] == u'0'))
            return std::nullopt;
        qint64 n = 0;
        for (QChar c : digits) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            n = n * 10 + (c.unicode() - u'0');
        }
        return n;
    };

    if (const qint64 count = m_tape.findKeyLatin1(node, "NS.count"); count >= 0) {
        return readPairs(count, QStringLiteral("NS.count"), [&](const QString &key) {
            std::optional<std::pair<qint64, bool>> at;
            if (key.startsWith(QLatin1String("NS.object")))
                if (const auto i = index(QStringView(key).mid(9)))
                    at = std::pair {*i, true};
            if (key.startsWith(QLatin1String("NS.count")))
                if (const auto i = index(QStringView(key).mid(8)))
                    at = std::pair {*i, false};
            return at;
        });
    }
    if (const qint64 count = m_tape.findKey(node, QStringLiteral("$0"), false); count >= 0) {
        return readPairs(count, QStringLiteral("$"), [&](const QString &key) {
            std::optional<std::pair<qint64, bool>> at;
            if (key.startsWith(u'$'))
                if (const auto n = index(QStringView(key).mid(1)); n && *n >= 1)
                    at = std::pair {(*n - 1) / 2, *n % 2 == 1};
            return at;
        });
    }
    if (m_tape.findKeyLatin1(node, "NS.objects") < 0) {
        fail(tr("a counted set has no members in any known layout"));
        return {};
    }
    const QVariantList listed = decodeMembers(node, "NS.objects");
    QVariantList counts;
    const bool withCounts = m_tape.findKeyLatin1(node, "NS.counts") >= 0;
    if (withCounts) {
        counts = decodeMembers(node, "NS.counts");
        if (counts.size() != listed.size()) {
            fail(tr("a counted set lists %1 members but %2 counts").arg(listed.size()).arg(counts.size()));
            return {};
        }
    }
    for (qsizetype i = 0; i < listed.size() && !hasError(); ++i) {
        if (!listed[i].isValid()) {
            fail(tr("member %1 of a counted set is missing").arg(i));
            return {};
        }
        const int times = withCounts ? memberCount(QStringLiteral("NS.counts"), counts[i]) : 1;
        if (times == 0)
            return {};
        addCountedMember(set, positions, listed[i], times);
    }
    return hasError() ? QVariant() : QVariant::fromValue(set);
}

} // namespace platform
