#pragma once

#include "ArchiveValues.h"
#include "CountedSet.h"
#include "EncodedArchive.h"
#include "OrderedSet.h"
#include "PropertyListSize.h"
#include "WrittenValues.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Codable;
class ArchivePlaceholder;
class ArchiveChunkSupply;
class ArchivePieces;

// Writes a keyed archive in the platform keyed archiver's XML layout:
//
//   {"$archiver": "NSKeyedArchiver", "$version": 100000,
//    "$top": {"root": UID}, "$objects": ["$null", ...]}
//
// Each classed object is a dictionary of its fields plus "$class", a UID of {"$classname", "$classes"}.
// Strings, numbers and data stand in "$objects" themselves; fields refer to them and to objects by UID.
// An object is written once however often it is referred to (identity by pointer), so shared objects and
// cycles come back as they were; so is a collection or data whose data is the same in memory wherever it is
// met, when it holds other collections or is long (see WrittenValues.h), so that an archive's size and
// writing time follow its distinct values, not the number of paths to them. Keys that begin with "$" are written with
// one more "$"; values encoded without a key get the keys "$0", "$1", ... in the order they are encoded, per object.
//
// The encode functions write into the object being encoded (or the archive's top level outside of any
// encodeWithCoder()). Errors (a value that cannot be archived, nesting beyond the limit) are kept: check
// hasError() or the result of finishEncoding().
class PlistXmlWriter;

class KeyedArchiver
{
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver &) = delete;
    KeyedArchiver &operator=(const KeyedArchiver &) = delete;

    static constexpr const char *kRootKey = "root";

    // The whole archive with the value under "root"; empty on failure (error set).
    static QByteArray archivedDataWithRootObject(const QVariant &root, QString *error = nullptr);
    template<class T>
    static QByteArray archivedDataWithRootObject(const std::shared_ptr<T> &root, QString *error = nullptr)
    {
        return archivedDataWithRootObject(objectVariant(root), error);
    }
    // The archive as it lies in memory, to be written to a file from there; null on failure (error set).
    static EncodedArchive encodedArchiveWithRootObject(const QVariant &root, QString *error = nullptr);
    template<class T>
    static EncodedArchive encodedArchiveWithRootObject(const std::shared_ptr<T> &root, QString *error = nullptr)
    {
        return encodedArchiveWithRootObject(objectVariant(root), error);
    }
    // Writes the archive through a temporary file renamed into place.
    static bool archiveRootObjectToFile(const QVariant &root, const QString &path, QString *error = nullptr);

    // Scalars, written in the object's dictionary itself.
    void encodeBool(bool value, const QString &key);
    void encodeInt32(qint32 value, const QString &key);
    void encodeInt64(qint64 value, const QString &key);
    // An integer without a key, written in the object itself under the next generated key ("$0", "$1", ...),
    // as the platform writes scalars encoded by type code; read back with KeyedUnarchiver::decodeObject().
    void encodeInt64(qint64 value);
    void encodeFloat(float value, const QString &key);
    void encodeDouble(double value, const QString &key);

    // Any archive value (see ArchiveValues.h): nil, strings, numbers, data, dates, lists, maps, sets, counted
    // sets and classed objects. Written once in "$objects" and referred to by UID.
    void encodeObject(const QVariant &value, const QString &key);
    // A value without a key: it gets the next generated key ("$0", "$1", ...).
    void encodeObject(const QVariant &value);
    template<class T>
    requires std::is_base_of_v<Codable, T>
    void encodeObject(const std::shared_ptr<T> &object, const QString &key)
    {
        encodeObject(objectVariant(object), key);
    }

    // A long list of distinct objects (a large library's photos, or its boxes) as an array: the archive is the
    // one encodeObject() writes for the same list, byte for byte and with the same numbering, but the members
    // are encoded in pieces on several threads. The members' fields may be values of any kind but objects: a
    // list whose members hold objects, or that names an object twice or one already written, is written on
    // this thread as encodeObject() writes it.
    template<class T>
    requires std::is_base_of_v<Codable, T>
    void encodeObjectList(const QList<std::shared_ptr<T>> &objects, const QString &key)
    {
        // A copy of the list keeps its members alive (and their addresses theirs) while the archive is written.
        const auto kept = std::make_shared<const QList<std::shared_ptr<T>>>(objects);
        encodeObjectList(ObjectList {objects.size(),
                                     [kept](qsizetype i) -> const Codable * { return (*kept)[i].get(); },
                                     [kept] { return toVariantList(*kept); }, kept},
                         key);
    }

    void encodeString(const QString &value, const QString &key)
    {
        encodeObject(value.isNull() ? QVariant() : QVariant(value), key);
    }
    void encodeData(const QByteArray &value, const QString &key)
    {
        encodeObject(value.isNull() ? QVariant() : QVariant(value), key);
    }
    // A date object ("NS.time": seconds since 2001-01-01 UTC); an invalid date writes nil.
    void encodeDate(const QDateTime &value, const QString &key);
    // The rectangle as the string "{{x, y}, {w, h}}".
    void encodeRect(const QRectF &rect, const QString &key);

    // Typed collections of objects or strings.
    template<class T> void encodeArray(const QList<T> &values, const QString &key)
    {
        encodeObject(toVariantList(values), key);
    }
    template<class T, class H, class E> void encodeSet(const OrderedSet<T, H, E> &set, const QString &key)
    {
        encodeObject(QVariant::fromValue(ArchivedSet {toVariantList(set)}), key);
    }
    template<class T, class H, class E> void encodeCountedSet(const CountedSet<T, H, E> &set, const QString &key)
    {
        encodeObject(QVariant::fromValue(toArchivedCountedSet(set)), key);
    }

    template<class Range> static QVariantList toVariantList(const Range &values)
    {
        QVariantList list;
        for (const auto &v : values)
            list.append(toVariant(v));
        return list;
    }
    template<class T, class H, class E> static ArchivedCountedSet toArchivedCountedSet(const CountedSet<T, H, E> &set)
    {
        ArchivedCountedSet archived;
        for (const T &v : set) {
            archived.objects.append(toVariant(v));
            archived.counts.append(set.countForObject(v));
        }
        return archived;
    }

    // Writes the members of a counted set into the object being encoded, in the counted set's own layout
    // (for classes that archive themselves as counted sets).
    void encodeCountedSetMembers(const ArchivedCountedSet &set);

    // Ends the archive and answers its XML bytes; empty when an error occurred.
    QByteArray finishEncoding();
    // Ends the archive and writes it to the device (large archives need no second copy in memory).
    bool finishEncoding(QIODevice &device);
    // Ends the archive and hands it over as it lies in memory, to be written from there; null when an error
    // occurred. The way to write a large archive to a file.
    EncodedArchive finishEncodedArchive();

    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // Lets an object refuse to be archived; the first error is kept.
    void failWithError(const QString &message);

    // Objects nested deeper than this inside each other are refused (the writer recurses).
    void setMaximumDepth(int depth) { m_maxDepth = depth; }
    // An archive larger than this is refused before any of it is written: by default what the readers
    // take (PropertyListSize.h), so that every archive written opens again.
    void setMaximumBytes(qint64 bytes) { m_maxBytes = bytes; }
    qint64 maximumBytes() const { return m_maxBytes; }
    // Long lists of objects are encoded on several threads unless this is off; the archive is the same.
    void setEncodesInPieces(bool inPieces) { m_inPieces = inPieces; }

private:
    friend class ArchivePlaceholder;
    friend class ArchivePieces;

    struct ObjectList
    {
        qsizetype count = 0;
        std::function<const Codable *(qsizetype)> at;
        std::function<QVariantList()> variants;
        std::shared_ptr<const void> kept;
    };
    void encodeObjectList(const ObjectList &list, const QString &key);
    quint64 encodeObjectListEntry(const ObjectList &list);

    // An archiver that encodes one piece of a list for another (see ArchivePieces) numbers its own entries and
    // writes tokens with those numbers; the strings, numbers and classes it shares with the rest of the archive
    // are noted by value, to be given the whole archive's numbers in order afterwards.
    enum class SharedKind : quint8 { String, Integer, Real, Bool, Class };
    struct SharedEntry // 16 bytes: a piece notes one for most of its entries
    {
        quint32 entry;
        SharedKind kind;
        quint64 bits; // a number's bits, a bool's value, where a string or class name lies in `texts`
    };
    struct PieceState
    {
        const KeyedArchiver *whole = nullptr;
        std::vector<SharedEntry> shared;
        std::vector<QString> texts;
        bool unsupported = false; // the piece met what only the whole archive can write
    };
    void beginPiece(const KeyedArchiver &whole);
    quint64 encodePieceMember(const Codable *object);
    void noteShared(quint64 uid, SharedKind kind, quint64 bits, const QString &text = QString());
    void putUid(PlistXmlWriter &writer, quint64 uid);
    // Objects written by encodeObjectList, by address, for the objects written after them to refer to.
    struct ListedObject
    {
        const Codable *object;
        quint32 piece;
        quint32 uid;
        bool operator<(const ListedObject &other) const { return object < other.object; }
    };
    std::optional<quint64> listedUid(const Codable *object) const;
    quint64 writeObject(const Codable &object, quint64 uid);

    template<class T> static QVariant toVariant(const T &value)
    {
        if constexpr (requires { objectVariant(value); })
            return objectVariant(value);
        else
            return QVariant::fromValue(value);
    }

    static constexpr size_t kTop = size_t(-1);

    struct Frame
    {
        size_t entry;
        int generatedKeys;
    };

    std::string &out();
    void writeKey(const QString &key);
    void writeRawKey(const QString &key);
    void writeUidField(quint64 uid);
    quint64 encodeValue(const QVariant &value);
    quint64 encodeValueEntry(const QVariant &value);
    quint64 newEntry();
    quint64 encodeCodable(const CodablePtr &object);
    quint64 encodeString(const QString &value);
    quint64 encodeNumberEntry(const QVariant &value);
    quint64 encodeCollection(const char *className, const QVariantList &objects);
    quint64 encodeDictionary(const QVariantList &keys, const QVariantList &values);
    quint64 encodeCountedSetEntry(const ArchivedCountedSet &set);
    quint64 encodeDateEntry(const QDateTime &date);
    quint64 classUid(const QString &name, const QStringList &chain);
    quint64 builtinClassUid(const char *name);
    quint64 builtinClassUidFor(const char *name);
    bool enterObject(quint64 uid);
    void leaveObject(quint64 classUid);
    QString nextGeneratedKey();

    std::string &scalarBuffer();
    void commit(quint64 uid, const std::string &text);
    bool finish();
    qint64 totalBytes() const;
    void releaseBuffers();

    // The text of every finished entry, in large chunks; its spans find each by UID.
    EncodedArchive m_archive;
    std::unique_ptr<ArchiveChunkSupply> m_chunkSupply;
    qint64 m_entryBytes = 0;
    std::deque<std::string> m_scratch; // one buffer per nesting level for objects being written
    std::string m_scalar;
    std::string m_top;
    std::vector<Frame> m_frames;
    // Qt's hashes keep their entries in blocks; a node per entry would cost an allocation each for the
    // millions of records and numbers of a large library.
    QHash<const Codable *, quint64> m_objectUids;
    std::vector<CodablePtr> m_keepAlive; // no address is reused while the archive is being written
    QHash<QString, quint64> m_stringUids;
    WrittenValues m_writtenValues;
    QHash<QString, quint64> m_classUids;
    QHash<QString, std::string> m_keyLines; // key -> "<key>...</key>\n"
    struct RecentKey
    {
        QString key;
        std::string line;
    };
    std::array<RecentKey, 16> m_recentKeys;
    struct RecentClass
    {
        QString name;
        quint64 uid = 0;
    };
    std::array<RecentClass, 8> m_recentClasses;
    std::vector<std::pair<const char *, quint64>> m_builtinClasses;
    QHash<quint64, quint64> m_integerUids;
    QHash<quint64, quint64> m_realUids;
    quint64 m_boolUids[2] = {0, 0};
    std::unique_ptr<PieceState> m_piece;
    std::vector<std::vector<ListedObject>> m_listedObjects; // each sorted by address
    std::vector<std::shared_ptr<const void>> m_keptLists;
    QString m_error;
    int m_maxDepth = 1000;
    qint64 m_maxBytes = kMaximumPropertyListBytes;
    bool m_finished = false;
    bool m_inPieces = true;
};

} // namespace platform
