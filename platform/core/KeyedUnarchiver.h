#pragma once

#include "ArchiveValues.h"
#include "Codable.h"
#include "CountedSet.h"
#include "PlistTape.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <unordered_map>
#include <vector>

namespace platform {

class MappedFile;

struct UnarchiverLimits
{
    // Objects inside objects. The room left on the thread's stack bounds the depth first in practice; an
    // old-layout library, whose records hold each other, nests a few levels per person and event.
    int maxDepth = 20000;
    int maxPlistDepth = 256; // containers inside the file itself
    qint64 maxBytes = kMaximumPropertyListBytes;
};

// Reads a keyed archive (XML or binary) written in the platform keyed archiver's layout; see KeyedArchiver.h.
//
// Everything in an archive is treated as outside input:
// - only registered classes are made (CodableRegistry or setClass()); an unknown class becomes an
//   ArchivePlaceholder that keeps its fields and writes itself back unchanged (see unknownClassNames());
// - every getter checks the stored type: a value of the wrong kind counts as absent (0, false, empty, null);
// - references are bounds-checked, and objects nested deeper than the limit, or than the reading thread's
//   stack has room for (see StackRoom.h), are refused;
// - a structural fault (a damaged file, a reference out of range, a class entry that is not one) is an
//   error: hasError() and errorString() tell the caller, and nothing crashes.
//
// Objects are registered before their initWithCoder() runs, so cycles resolve to the same instances.
class KeyedUnarchiver
{
public:
    using Limits = UnarchiverLimits;

    explicit KeyedUnarchiver(const QByteArray &data, const Limits &limits = {});
    // Reads a mapped file, giving its text up as it is parsed; the file may be closed once this returns.
    explicit KeyedUnarchiver(const MappedFile &file, const Limits &limits = {});
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver &) = delete;
    KeyedUnarchiver &operator=(const KeyedUnarchiver &) = delete;

    // The value under "root" (the common case); invalid with error set on failure.
    static QVariant unarchiveObjectWithData(const QByteArray &data, QString *error = nullptr);
    static QVariant unarchiveObjectWithFile(const QString &path, QString *error = nullptr);
    template<class T> static std::shared_ptr<T> unarchiveObjectOfClass(const QByteArray &data, QString *error = nullptr)
    {
        return objectFromVariant<T>(unarchiveObjectWithData(data, error));
    }

    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // Lets an object report that its fields make no sense; the first error is kept.
    void failWithError(const QString &message);

    // Makes the class under this name with the factory, for this unarchiver only.
    void setClass(const QString &name, CodableRegistry::Factory factory);
    // When off, an unknown class is an error instead of a placeholder. On by default.
    void setAllowsPlaceholders(bool allow) { m_allowPlaceholders = allow; }
    // The names of the classes that were read into placeholders.
    QStringList unknownClassNames() const { return m_unknownClasses; }
    // Lets a long list of objects of these classes be made on several threads at once. Only for classes whose
    // initWithCoder() reads its own fields and touches nothing shared: an object that refers to another
    // object of the archive, or meets anything unusual, is made again on the calling thread, in order, so
    // identity, errors and results are those of a plain read.
    void setClassesDecodedInParallel(const QStringList &names) { m_parallelClasses = names; }

    // Lets the parsed archive go while the object being decoded is still being made, once it has read all it
    // needs: a large archive's parsed form then does not stay beside what is made from it. Every value asked
    // for afterwards, by any object, is absent. Not for an object made on another thread.
    void releaseParsedForm();

    // The keys of the archive's top level ("root" for most archives).
    QStringList topLevelKeys() const;

    // Getters read from the object being decoded, or from the top level outside of initWithCoder().
    bool containsValueForKey(const QString &key) const;
    bool decodeBool(const QString &key);
    qint32 decodeInt32(const QString &key);
    qint64 decodeInt64(const QString &key);
    float decodeFloat(const QString &key);
    double decodeDouble(const QString &key);

    // The value as ArchiveValues.h describes it; invalid when absent or nil.
    QVariant decodeObject(const QString &key);
    // The next value encoded without a key ("$0", "$1", ...).
    QVariant decodeObject();

    // Typed getters: a stored value of another kind counts as absent.
    QString decodeString(const QString &key);
    QByteArray decodeData(const QString &key);
    QDateTime decodeDate(const QString &key);
    QRectF decodeRect(const QString &key);
    // A number (qint64, double or bool) as a double; present is false when absent or not a number.
    double decodeNumber(const QString &key, bool *present = nullptr);
    QVariantList decodeArray(const QString &key, bool *present = nullptr);
    QVariantMap decodeDictionary(const QString &key, bool *present = nullptr);
    ArchivedSet decodeSet(const QString &key, bool *present = nullptr);
    ArchivedCountedSet decodeCountedSet(const QString &key, bool *present = nullptr);

    // The members of the object being decoded read in the counted set's own layout (for classes that
    // archive themselves as counted sets).
    ArchivedCountedSet decodeCountedSetMembers();

    template<class T = Codable> std::shared_ptr<T> decodeObjectOfClass(const QString &key)
    {
        return objectFromVariant<T>(decodeObject(key));
    }
    // What decodeArrayOfObjects() left out: a value under the key that is no array or set (lists), and
    // members that are no objects of the class (members). Added to, so one count can follow several keys.
    struct Unread
    {
        qsizetype lists = 0;
        qsizetype members = 0;
        QStringList listKeys; // the keys of those lists
        bool any() const { return lists > 0 || members > 0; }
    };

    // The members of an array (or set) that are objects of the class; others are left out, and counted in
    // *unread when it is given. A long list is gone through in shares, on several threads.
    template<class T> QList<std::shared_ptr<T>> decodeArrayOfObjects(const QString &key, Unread *unread = nullptr)
    {
        QList<std::shared_ptr<T>> result;
        QVariant value = decodeObject(key);
        if (unread && !isMembersValue(value) && containsValueForKey(key)) {
            ++unread->lists;
            unread->listKeys << key;
        }
        QVariantList list = membersOf(std::move(value));
        if (list.size() < kObjectsCastInShares) {
            result.reserve(list.size());
            for (const QVariant &v : std::as_const(list))
                if (auto object = objectFromVariant<T>(v))
                    result.append(object);
            if (unread)
                unread->members += list.size() - result.size();
            return result;
        }
        result.reserve(list.size());
        populateInShares(result.data(), size_t(list.size()) * sizeof(std::shared_ptr<T>), parallelShares());
        result.resize(list.size());
        std::shared_ptr<T> *const objects = result.data();
        const QVariant *const members = list.constData();
        const bool allOfClass = inShares(size_t(list.size()), [&](size_t from, size_t to) {
            bool all = true;
            for (size_t i = from; i < to; ++i)
                all = bool(objects[i] = objectFromVariant<T>(members[i])) && all;
            return all;
        });
        const qsizetype listed = list.size();
        letGoInShares(list);
        if (!allOfClass)
            result.removeIf([](const std::shared_ptr<T> &object) { return !object; });
        if (unread)
            unread->members += listed - result.size();
        return result;
    }
    QStringList decodeArrayOfStrings(const QString &key);

    // Entries of an ArchivedCountedSet of strings or objects of a class, as a counted set.
    template<class T, class H = SetHash<T>, class E = SetEqual<T>>
    static CountedSet<T, H, E> toCountedSet(const ArchivedCountedSet &archived)
    {
        CountedSet<T, H, E> set;
        for (qsizetype i = 0; i < archived.objects.size() && i < archived.counts.size(); ++i) {
            if constexpr (std::is_same_v<T, QString>) {
                if (archived.objects[i].typeId() == QMetaType::QString)
                    set.addObject(archived.objects[i].toString(), archived.counts[i]);
            } else {
                if (auto object = objectFromVariant<typename T::element_type>(archived.objects[i]))
                    set.addObject(object, archived.counts[i]);
            }
        }
        return set;
    }

private:
    friend class ArchivePlaceholder;

    static constexpr qsizetype kObjectsCastInShares = 4096;
    // The members of an array or set value; empty for anything else.
    static QVariantList membersOf(QVariant value);
    static bool isMembersValue(const QVariant &value);
    // Runs work(from, to) over shares of [0, count) on several threads; true when every share answered true.
    static bool inShares(size_t count, const std::function<bool(size_t, size_t)> &work);
    // Lets go of a list's values in shares, when the list is this caller's alone.
    static void letGoInShares(QVariantList &list);
    static size_t parallelShares();
    static void populateInShares(void *data, size_t length, size_t shares);
    // Fills a vector with count values, its fresh memory faulted in on several threads first.
    template<class V> static void assignFresh(std::vector<V> &values, size_t count, const V &value)
    {
        values.reserve(count);
        populateInShares(values.data(), count * sizeof(V), parallelShares());
        values.assign(count, value);
    }

    enum class ClassKind { Invalid, String, Data, Date, Array, Set, CountedSet, Dictionary, Registered, Unknown };
    struct ClassInfo
    {
        ClassKind kind = ClassKind::Invalid;
        QString name;
        QStringList chain;
        CodableRegistry::Factory factory;
    };
    struct Frame
    {
        quint32 node;
        int generatedKeys;
        // Where the dictionary's keys are listed in m_keys, once a field was asked for.
        mutable bool keysListed = false;
        mutable size_t keysFrom = 0;
        mutable size_t keysTo = 0;
    };
    // A key of a frame's dictionary: its node and its length (~0 for a node that is no text).
    struct KeyEntry
    {
        quint32 node;
        quint32 length;
    };
    enum State : quint8 { NotDecoded, InProgress, DecodedOnce, Decoded };

    bool fail(const QString &message);
    void readTape(const std::function<bool(QString *)> &parse);
    bool readStructure();
    void findSharedEntries();
    // Whether the entry is a value (a collection or data) that several references name.
    bool isSharedValueEntry(quint64 uid, const PlistTape::Node &n, const ClassInfo *info) const;
    bool roomForAnotherLevel();
    QVariant decoded(quint64 uid) const;
    void setDecoded(quint64 uid, const QVariant &value);
    qint64 valueNode(const QString &key) const;
    QVariant decodeInline(quint32 node);
    QVariant decodeEntry(quint64 uid);
    QVariant decodeClassed(quint64 uid, quint32 node);
    const ClassInfo &classInfo(quint64 classUid);
    ClassInfo makeClassInfo(quint64 classUid);
    QVariantList decodeMembers(quint32 node, const char *key);
    QVariant decodeDictionaryEntry(quint32 node);
    QVariant decodeCountedSetEntry(quint32 node);
    QVariant decodeCodable(quint64 uid, quint32 node, const ClassInfo &info);
    bool decodeMembersInParallel(const PlistTape::Node &list, quint32 listNode, QVariantList &members);
    void keepMade(const std::vector<size_t> &candidates, const std::vector<quint64> &uids, std::vector<QVariant> &made,
                  const std::vector<char> &complete, size_t shares);
    void listMembers(const std::vector<quint32> &nodes, const std::vector<quint64> &uids, QVariantList &members,
                     size_t shares);
    QVariant decodeEntryInWorker(quint64 uid);

    // A helper that makes some of a list's objects on another thread; it shares the parent's tape and
    // reads, never writes, the parent's state.
    struct WorkerTag
    {
    };
    KeyedUnarchiver(const KeyedUnarchiver &parent, WorkerTag);

    std::shared_ptr<PlistTape> m_tapeStorage;
    const PlistTape &m_tape;
    Limits m_limits;
    std::vector<quint32> m_objects;
    // What entries were made into: only objects (for their identity) and values read more than once keep
    // theirs, so a large archive's entries cost an index each, not a value each.
    std::vector<quint32> m_decodedSlot; // 0: nothing kept, else 1 + the value's place in m_decodedValues
    std::vector<QVariant> m_decodedValues;
    std::vector<State> m_state;
    // Entries that more than one reference of the archive names: a value of such an entry is made once and
    // kept from its first reference on, so that all who name it hold one value, as the archive holds it.
    std::vector<char> m_sharedEntry;
    int m_entryDepth = 0; // entries being made, one inside the other
    quint64 m_work = 0; // tape nodes walked for value entries
    quint64 m_workAllowance = 0;
    std::unordered_map<quint64, ClassInfo> m_classes;
    QHash<QString, CodableRegistry::Factory> m_localClasses;
    std::vector<Frame> m_frames;
    // The keys of the frames' dictionaries, the innermost last: an object's fields are found by a short scan
    // of its keys' lengths instead of a walk over its dictionary for every field.
    mutable std::vector<KeyEntry> m_keys;
    void popFrame();
    QStringList m_unknownClasses;
    QString m_error;
    bool m_allowPlaceholders = true;
    bool m_parsedFormReleased = false;
    QStringList m_parallelClasses;
    const KeyedUnarchiver *m_parent = nullptr; // set in a worker
    bool m_deferred = false; // a worker met what only the parent may decode
    std::vector<quint64> m_workerEntries; // a worker's entries being made (cycles)
};

} // namespace platform
