// The binary property-list form ("bplist00"): objects addressed through an offset table, containers
// holding references (object indexes) to their members. References may be shared or even circular in a
// hostile file, so every read is bounds-checked, nesting is limited, and the expanded tree may not hold
// more nodes than the file has bytes.
#include "PlistTape.h"
#include "StackRoom.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace platform {

// Walks depth first from the top object and appends a node at each visit, so a container's
// descendants follow it directly and an object referenced twice appears twice. ASCII strings and
// data point into m_source, converted text into m_extra. The parser keeps a raw pointer to the
// bytes of m_source, which must not change while it runs.
class PlistBinaryParser
{
public:
    PlistBinaryParser(PlistTape &tape, const PlistTape::Limits &limits)
        : t(tape)
        , m_limits(limits)
        , m_data(reinterpret_cast<const quint8 *>(tape.m_source.constData()))
        , m_size(quint64(tape.m_source.size()))
    { }

    bool run(QString *error)
    {
        // The trailer comes first: parseObject() relies on the sizes and bounds that readTrailer()
        // sets and checks.
        const bool ok = readTrailer() && parseObject(m_top, 0);
        if (!ok && error)
            *error = m_error;
        return ok;
    }

private:
    // Keeps only the first message, and answers false so that callers can return its result
    // directly.
    bool fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }
    bool corrupt() { return fail(QCoreApplication::translate("PropertyList", "damaged binary property list")); }

    // Big-endian, without a bounds check of its own: callers check the range first. The bytes 01
    // 02 give 258; beyond eight bytes the leading ones are shifted out.
    quint64 readUnsigned(quint64 offset, unsigned size) const
    {
        quint64 v = 0;
        for (unsigned i = 0; i < size; ++i)
            v = (v << 8) | m_data[offset + i];
        return v;
    }

    bool readTrailer()
    {
        // A header of 8 bytes and a trailer of 32 are the least a file can have. Only seven header
        // bytes are compared, so the eighth may differ.
        if (m_size < 8 + 32 || std::memcmp(m_data, "bplist0", 7) != 0)
            return fail(QCoreApplication::translate("PropertyList", "truncated binary property list"));
        const quint64 trailer = m_size - 32;
        m_offsetSize = m_data[trailer + 6];
        m_refSize = m_data[trailer + 7];
        m_objectCount = readUnsigned(trailer + 8, 8);
        m_top = readUnsigned(trailer + 16, 8);
        m_tableOffset = readUnsigned(trailer + 24, 8);
        // The last test proves that the whole offset table lies before the trailer, so
        // objectOffset() needs to check only the index. With 2-byte offsets and 5 bytes of room, 5
        // / 2 = 2, and a count of 3 is refused.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_objectCount == 0
            || m_objectCount > m_size || m_top >= m_objectCount || m_tableOffset < 8 || m_tableOffset >= trailer
            || (trailer - m_tableOffset) / m_offsetSize < m_objectCount)
            return corrupt();
        // Shared references may make a file of a few bytes a tree of many nodes; and the tape counts its
        // nodes in 32 bits.
        m_nodeBudget = std::min<quint64>(m_size + 1024, 0xFFFFFFF0u);
        return true;
    }

    bool objectOffset(quint64 index, quint64 &offset)
    {
        if (index >= m_objectCount)
            return corrupt();
        offset = readUnsigned(m_tableOffset + index * m_offsetSize, m_offsetSize);
        // Objects lie between the 8-byte header and the table, which is why later reads take
        // m_tableOffset as their end.
        if (offset < 8 || offset >= m_tableOffset)
            return corrupt();
        return true;
    }

    // The length of a variable-sized object: the marker's low nibble, or an integer object after it.
    bool readLength(quint64 &offset, quint8 marker, quint64 &length)
    {
        // The bytes 5F 11 01 00 show the long form: the nibble is F, the integer marker 11
        // announces 2 bytes, and the length is 256. The offset ends up 4 further on, at the first
        // byte of the contents.
        length = marker & 0x0F;
        ++offset;
        if (length != 0x0F)
            return true;
        if (offset >= m_tableOffset)
            return corrupt();
        const quint8 intMarker = m_data[offset];
        if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3)
            return corrupt();
        const unsigned size = 1u << (intMarker & 0x0F);
        if (offset + 1 + size > m_tableOffset)
            return corrupt();
        length = readUnsigned(offset + 1, size);
        offset += 1 + size;
        return true;
    }

    bool fits(quint64 offset, quint64 length, quint64 unit)
    {
        // Divides because length may be close to 2^64, where length * unit would wrap round.
        // readLength() leaves the offset at or before m_tableOffset, so the subtraction cannot go
        // below zero.
        if (unit && length > (m_tableOffset - offset) / unit)
            return corrupt();
        return true;
    }

    // A container's next starts as the index just after its own node; parseContainer() moves it on
    // once the members are in. No caller keeps the reference across another newNode() call.
    PlistTape::Node &newNode(PlistTape::Type type)
    {
        t.m_nodes.emplace_back();
        t.m_nodes.back().type = type;
        if (t.m_nodes.back().isContainer())
            t.m_nodes.back().next = quint32(t.m_nodes.size());
        return t.m_nodes.back();
    }

    bool parseObject(quint64 index, int depth)
    {
        // The top object has depth 0, so a limit of 2 allows three levels. This also ends circular
        // references, since each turn goes one deeper. The message names the smaller number
        // because the stack check may stop the walk before the limit.
        if (depth > m_limits.maxDepth || !StackRoom::enough())
            return fail(QCoreApplication::translate("PropertyList", "nesting deeper than %1 levels")
                            .arg(std::min(depth, m_limits.maxDepth)));
        // Depth alone does not bound the work: containers that list the same child many times
        // multiply at each level. A file of 100 bytes may make 1124 nodes at most.
        if (t.m_nodes.size() >= m_nodeBudget)
            return fail(QCoreApplication::translate("PropertyList", "too many shared references"));
        quint64 offset;
        if (!objectOffset(index, offset))
            return false;
        const quint8 marker = m_data[offset];
        const quint8 info = marker & 0x0F;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09) {
                newNode(PlistTape::Bool).b = marker == 0x09;
                return true;
            }
            if (marker == 0x00) {
                newNode(PlistTape::Null);
                return true;
            }
            return corrupt();
        case 0x1: {
            if (info > 4)
                return corrupt();
            const unsigned size = 1u << info;
            if (offset + 1 + size > m_tableOffset)
                return corrupt();
            PlistTape::Node &n = newNode(PlistTape::Integer);
            // 16-byte integers carry the value in their low 8 bytes.
            const quint64 v = readUnsigned(offset + 1 + (size == 16 ? 8 : 0), size == 16 ? 8 : size);
            n.u = v;
            // Shorter integers are zero-extended, so 10 FF is 255. The flag marks values from 2^63
            // up, which a signed reading would turn negative; they need the 16-byte form with a
            // zero upper half.
            n.isUnsigned = size == 16 && qint64(v) < 0 && readUnsigned(offset + 1, 8) == 0;
            return true;
        }
        case 0x2:
        case 0x3: {
            const unsigned size = 1u << info;
            if ((size != 4 && size != 8) || ((marker >> 4) == 0x3 && size != 8) || offset + 1 + size > m_tableOffset)
                return corrupt();
            const quint64 bits = readUnsigned(offset + 1, size);
            PlistTape::Node &n = newNode((marker >> 4) == 0x2 ? PlistTape::Real : PlistTape::Date);
            // The bits are copied, not converted: 3F800000 becomes the float 1.0, which is then
            // widened to double.
            if (size == 4) {
                const quint32 b32 = quint32(bits);
                float f;
                std::memcpy(&f, &b32, 4);
                n.d = f;
            } else {
                std::memcpy(&n.d, &bits, 8);
            }
            return true;
        }
        case 0x4:
        case 0x5:
        case 0x7: {
            quint64 length;
            if (!readLength(offset, marker, length) || !fits(offset, length, 1))
                return false;
            // These bytes may need converting to UTF-8; the other two kinds go on the tape as a
            // range of the source.
            if ((marker >> 4) == 0x5)
                return pushLatin1(index, offset, length);
            if (length > 0xFFFFFFFFu)
                return fail(QCoreApplication::translate("PropertyList", "a text longer than 4 GB"));
            PlistTape::Node &n = newNode((marker >> 4) == 0x4 ? PlistTape::Data : PlistTape::String);
            n.setOffset(offset);
            n.count = quint32(length);
            return true;
        }
        case 0x6: {
            quint64 length;
            // The length counts 16-bit units here, hence two bytes for each.
            if (!readLength(offset, marker, length) || !fits(offset, length, 2))
                return false;
            return pushUtf16(index, offset, length);
        }
        case 0x8: {
            // The nibble is one less than the number of value bytes: marker 80 has one byte after
            // it, 81 two.
            if (offset + 2 + info > m_tableOffset)
                return corrupt();
            newNode(PlistTape::Uid).u = readUnsigned(offset + 1, info + 1u);
            return true;
        }
        case 0xA:
        case 0xB:
        case 0xC:
        case 0xD:
            return parseContainer(offset, marker, depth);
        default:
            return corrupt();
        }
    }

    bool pushLatin1(quint64 index, quint64 offset, quint64 length)
    {
        bool ascii = true;
        for (quint64 i = 0; i < length && ascii; ++i)
            ascii = m_data[offset + i] < 0x80;
        if (length > 0xFFFFFFFFu)
            return fail(QCoreApplication::translate("PropertyList", "a text longer than 4 GB"));
        PlistTape::Node &n = newNode(PlistTape::String);
        // ASCII bytes are the same in UTF-8, so the node can point at the source and nothing is
        // stored.
        if (ascii) {
            n.setOffset(offset);
            n.count = quint32(length);
            return true;
        }
        if (reuseExtra(n, index))
            return true;
        const QByteArray utf8
            = QString::fromLatin1(reinterpret_cast<const char *>(m_data + offset), qsizetype(length)).toUtf8();
        return storeExtra(n, index, utf8);
    }

    bool pushUtf16(quint64 index, quint64 offset, quint64 length)
    {
        PlistTape::Node &n = newNode(PlistTape::String);
        if (reuseExtra(n, index))
            return true;
        QString text(qsizetype(length), Qt::Uninitialized);
        // Each unit is put together from its big-endian bytes, whatever the byte order of the
        // machine.
        for (quint64 i = 0; i < length; ++i)
            text[qsizetype(i)] = QChar(char16_t(readUnsigned(offset + 2 * i, 2)));
        return storeExtra(n, index, text.toUtf8());
    }

    // A string that had to be converted is converted once: every further reference to the same object
    // shares its bytes, so the converted text stays within a small multiple of the file's size.
    bool reuseExtra(PlistTape::Node &n, quint64 index)
    {
        const auto found = m_converted.find(index);
        if (found == m_converted.end())
            return false;
        n.inExtra = true;
        n.setOffset(found->second.first);
        n.count = found->second.second;
        return true;
    }

    bool storeExtra(PlistTape::Node &n, quint64 index, const QByteArray &bytes)
    {
        if (quint64(bytes.size()) > 0xFFFFFFFFu)
            return fail(QCoreApplication::translate("PropertyList", "a text longer than 4 GB"));
        n.inExtra = true;
        // Taken before the append, the size of m_extra is the place where the new bytes will
        // begin.
        n.setOffset(t.m_extra.size());
        n.count = quint32(bytes.size());
        t.m_extra.append(bytes.constData(), size_t(bytes.size()));
        // A 2-byte UTF-16 unit takes at most 3 bytes in UTF-8 and a Latin-1 byte at most 2, so
        // strings that do not overlap in the file stay within three times its size.
        if (qint64(t.m_extra.size()) > m_limits.maxBytes || quint64(t.m_extra.size()) > 3 * m_size)
            return fail(QCoreApplication::translate("PropertyList", "property list too large"));
        m_converted.emplace(index, std::make_pair(n.offset(), n.count));
        return true;
    }

    bool parseContainer(quint64 offset, quint8 marker, int depth)
    {
        const bool isDict = (marker >> 4) == 0xD;
        quint64 count;
        if (!readLength(offset, marker, count) || !fits(offset, count, m_refSize * (isDict ? 2u : 1u)))
            return false;
        // Kept as an index because the members add nodes of their own before this one is
        // completed.
        const quint32 self = quint32(t.m_nodes.size());
        newNode(isDict ? PlistTape::Dict : PlistTape::Array).count = quint32(count);
        for (quint64 i = 0; i < count; ++i) {
            if (isDict) {
                // The file lists all key references first and then all values, while the tape
                // alternates key and value. With 3 entries and 2-byte references, the second key
                // is at offset + 2 and its value at offset + 8.
                const quint64 key = readUnsigned(offset + i * m_refSize, m_refSize);
                const quint32 keyNode = quint32(t.m_nodes.size());
                if (!parseObject(key, depth + 1))
                    return false;
                // The type is known only after the key object has been read, so the check looks
                // back at the node where it began.
                if (t.m_nodes[keyNode].type != PlistTape::String)
                    return fail(QCoreApplication::translate("PropertyList", "a dictionary key that is not a string"));
                const quint64 value = readUnsigned(offset + (count + i) * m_refSize, m_refSize);
                if (!parseObject(value, depth + 1))
                    return false;
            } else if (!parseObject(readUnsigned(offset + i * m_refSize, m_refSize), depth + 1)) {
                return false;
            }
        }
        // One past the last descendant, so a reader can skip the whole container. A dictionary at
        // node 0 with one string key and one string value gets 3.
        t.m_nodes[self].next = quint32(t.m_nodes.size());
        return true;
    }

    PlistTape &t;
    const PlistTape::Limits &m_limits;
    const quint8 *m_data;
    quint64 m_size;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_top = 0;
    quint64 m_tableOffset = 0;
    quint64 m_nodeBudget = 0;
    std::unordered_map<quint64, std::pair<quint64, quint32>> m_converted; // object -> its bytes in m_extra
    QString m_error;
};

bool PlistTape::parseBinary(const QByteArray &data, QString *error, const Limits &limits)
{
    if (data.size() > limits.maxBytes) {
        if (error)
            *error = QCoreApplication::translate("PropertyList", "property list too large");
        return false;
    }
    // Set before the parser is made, because its constructor takes the data pointer and size from
    // m_source.
    m_source = data;
    m_extra.clear();
    m_nodes.clear();
    PlistBinaryParser parser(*this, limits);
    // On failure the nodes added so far stay on the tape; only the answer tells whether it is
    // complete.
    return parser.run(error);
}

} // namespace platform
