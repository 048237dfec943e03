#pragma once

#include "PageArray.h"
#include "PropertyListSize.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class MappedFile;

// Asks the system to back a large buffer with huge pages where it can: filling hundreds of megabytes of fresh
// memory page by page costs more than parsing into it. Only whole aligned pages inside the range are advised.
void adviseHugePages(void *data, size_t length);

// Bounds on what a reader accepts from a file.
struct PlistLimits
{
    int maxDepth = 256;
    qint64 maxBytes = kMaximumPropertyListBytes; // sources and decoded data
};

// A parsed property list held as one flat vector of nodes in document order (a "tape"), with strings and
// data left in the source buffer where possible. Reading a large keyed archive this way allocates a few
// big buffers instead of one object per node, which is what makes it fast.
//
// Containers are followed by their children; a dictionary's children alternate key (a String node) and
// value. `next` of a container is the index just past its last descendant (nextSibling() for any node). Dictionaries of
// the form {CF$UID: n} (the XML spelling of a UID) are turned into Uid nodes while parsing.
class PlistTape
{
public:
    enum Type : quint8 { Null, Dict, Array, String, Integer, Real, Bool, Date, Data, Uid };

    // 12 bytes: a large archive has a hundred million nodes, and filling their memory is much of a parse.
    // Only containers store where they end; any other node ends just after itself.
#pragma pack(push, 4)
    struct Node
    {
        Type type = Null;
        bool inExtra = false; // String/Data bytes live in the decoded buffer, not in the source
        bool isUnsigned = false; // Integer above the signed 64-bit range
        quint8 offsetHigh = 0; // String/Data: the offset's bits above 32 (files beyond 4 GB)
        union {
            qint64 i;
            quint64 u;
            double d; // Real; Date as seconds since 2001-01-01 UTC
            bool b;
            struct
            {
                union {
                    quint32 offsetLow; // String/Data
                    quint32 next; // Dict/Array: the index after the last descendant
                };
                quint32 count; // Dict: pairs; Array: elements; String/Data: byte length
            };
        };
        Node()
            : i(0)
        { }
        bool isContainer() const { return type == Dict || type == Array; }
        // String/Data: where the bytes are, in the source or in the decoded buffer (40 bits).
        quint64 offset() const { return quint64(offsetHigh) << 32 | offsetLow; }
        void setOffset(quint64 offset)
        {
            offsetLow = quint32(offset);
            offsetHigh = quint8(offset >> 32);
        }
    };
#pragma pack(pop)
    static_assert(sizeof(Node) == 12);

    using Limits = PlistLimits;

    // Parses XML or binary, told apart by the binary signature. On failure answers false and sets error.
    // The tape keeps no reference to the data afterwards.
    bool parse(const QByteArray &data, QString *error, const Limits &limits = {});
    // The same for a mapped file, whose text is given up as it is parsed where that can be done: a large
    // keyed archive is then never held whole in memory beside its parsed form.
    bool parse(const MappedFile &file, QString *error, const Limits &limits = {});

    static bool isBinary(const QByteArray &data);

    const Node &node(quint32 index) const
    {
        return m_nodes[index];
    }
    quint32 size() const
    {
        return quint32(m_nodes.size());
    }
    // The index after the node's subtree.
    quint32 nextSibling(quint32 index) const
    {
        const Node &n = m_nodes[index];
        return n.isContainer() ? n.next : index + 1;
    }

    const char *bytes(const Node &n) const
    {
        return n.inExtra ? m_extra.data() + n.offset() : m_source.constData() + n.offset();
    }
    // In a binary list one long string or data object may stand behind many nodes: it is made once and
    // shared, so that reading the list never costs much more than the file.
    // Both answer nothing for a node of another type (whose union holds no byte range).
    QString string(const Node &n) const
    {
        if (n.type != String && n.type != Data)
            return {};
        return isShared(n) ? sharedString(n) : QString::fromUtf8(bytes(n), n.count);
    }
    QByteArray data(const Node &n) const
    {
        if (n.type != String && n.type != Data)
            return {};
        return isShared(n) ? sharedData(n) : QByteArray(bytes(n), n.count);
    }
    // Whether nodes may share one object of the file (a binary list): string() and data() then keep a cache
    // and must not be called from two threads at once.
    bool sharesObjects() const
    {
        return m_sharedObjects;
    }

    bool stringEquals(const Node &n, const char *latin1, int length) const;
    // Compares a String node with a key, with "$" escaping applied to the key when asked.
    bool keyEquals(const Node &n, QStringView key, bool escapeDollar) const;

    // The value node under a key of a dictionary, or -1.
    qint64 findKey(quint32 dict, QStringView key, bool escapeDollar = false) const;
    qint64 findKeyLatin1(quint32 dict, const char *key) const;

    // The places of a large array's elements, when the parse found them on its own (a keyed archive's
    // "$objects" parsed in pieces: each piece knows its own entries), so that they need not be found again by
    // a walk over the tape; empty for any other array. The first call hands them over.
    std::vector<quint32> takeElementsOf(quint32 array);

private:
    static constexpr quint32 kSharedUpTo = 64;
    bool isShared(const Node &n) const
    {
        return m_sharedObjects && n.count > kSharedUpTo && n.inExtra;
    }
    QString sharedString(const Node &n) const;
    QByteArray sharedData(const Node &n) const;

    friend class PlistXmlParser;
    friend class PlistBinaryParser;

    bool parseXml(const QByteArray &data, QString *error, const Limits &limits);
    bool parseBinary(const QByteArray &data, QString *error, const Limits &limits);
    bool detachFromSource(QString *error, const Limits &limits, bool sharedObjects);

    QByteArray m_source; // only while parsing
    const MappedFile *m_mapping = nullptr; // only while parsing a mapped file
    std::string m_extra;
    PageArray<Node> m_nodes;
    quint32 m_elementsArray = 0; // the array whose elements' places m_elements holds (0: none)
    std::vector<quint32> m_elements;
    size_t m_detachedFrom = 0; // nodes whose strings are known to be out of the source already
    size_t m_detachedTo = 0;
    bool m_sharedObjects = false; // binary: nodes may share one object of the file
    mutable std::unordered_map<quint64, QString> m_strings; // by offset in m_extra
    mutable std::unordered_map<quint64, QByteArray> m_datas;
};

} // namespace platform
