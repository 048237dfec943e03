/*
 * Copies an object's stored dictionary into an ordered list of fields and later replays that list
 * into an archiver. Reading walks the tape's nodes directly instead of asking for keys by name,
 * and sorts each value into scalar, reference or inline array. Writing puts out each key and then
 * its value, in the order read. References are encoded anew, so they carry the numbers the
 * receiving archiver gives them, not those they were read with.
 */
#include "ArchivePlaceholder.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "PlistXmlWriter.h"

namespace platform {

ArchivePlaceholder::ArchivePlaceholder(QString className, QStringList classChain)
    : m_className(std::move(className))
    , m_classChain(std::move(classChain))
{ }

void ArchivePlaceholder::initWithCoder(KeyedUnarchiver &coder)
{
    const PlistTape &tape = coder.m_tape;
    const quint32 dict = coder.m_frames.back().node;
    const PlistTape::Node &n = tape.node(dict);
    // Keys and values alternate as children of the dictionary node: the first key lies right after
    // it, and n.next marks where its subtree ends. Stepping with nextSibling() passes over a
    // nested value as a whole, so the items of an array are not taken for keys.
    for (quint32 i = dict + 1; i < n.next;) {
        const quint32 value = tape.nextSibling(i);
        // The class is held by m_className and m_classChain, so it is not kept a second time as a
        // field.
        if (!tape.stringEquals(tape.node(i), "$class", 6))
            m_fields.push_back({tape.string(tape.node(i)), readValue(coder, value)});
        i = tape.nextSibling(value);
    }
}

// The kind has to be kept beside the value: a referenced string and an inline one can both end up
// as the same QVariant, and only the kind tells writeValue() which form to write.
ArchivePlaceholder::Value ArchivePlaceholder::readValue(KeyedUnarchiver &coder, quint32 node)
{
    const PlistTape::Node &n = coder.m_tape.node(node);
    Value value;
    if (n.type == PlistTape::Uid) {
        value.kind = Value::Reference;
        value.value = coder.decodeEntry(n.u);
    } else if (n.type == PlistTape::Array) {
        value.kind = Value::InlineArray;
        for (quint32 i = node + 1; i < n.next; i = coder.m_tape.nextSibling(i))
            value.elements.push_back(readValue(coder, i));
    } else {
        value.value = coder.decodeInline(node);
    }
    return value;
}

void ArchivePlaceholder::encodeWithCoder(KeyedArchiver &coder) const
{
    for (const Field &field : m_fields) {
        // Referenced values first, so their entries exist before the field is written.
        coder.writeRawKey(field.key);
        writeValue(coder, field.value);
    }
}

void ArchivePlaceholder::writeValue(KeyedArchiver &coder, const Value &value) const
{
    if (value.kind == Value::Reference) {
        // The key is already written into this object's entry; the referenced value gets entries of its own.
        const quint64 uid = coder.encodeValue(value.value);
        coder.writeUidField(uid);
        return;
    }
    if (value.kind == Value::InlineArray) {
        // Runs parallel to value.elements, with 0 as a filler for what is not a reference: a
        // reference, a number and a reference might give {7, 0, 9}, and the loop below reads
        // uids[i] only for references.
        std::vector<quint64> uids;
        // Encode referenced elements before opening the array: encoding appends to other entries only.
        for (const Value &element : value.elements)
            uids.push_back(element.kind == Value::Reference ? coder.encodeValue(element.value) : 0);
        PlistXmlWriter inner(coder.out());
        inner.setDepth(3);
        if (value.elements.empty()) {
            inner.emptyArray();
            return;
        }
        inner.beginArray();
        for (size_t i = 0; i < value.elements.size(); ++i) {
            const Value &element = value.elements[i];
            if (element.kind == Value::Reference)
                inner.uid(uids[i]);
            else if (element.kind == Value::InlineArray)
                inner.emptyArray(); // nested inline arrays do not occur in keyed archives
            else
                writeInlineScalar(inner, element.value);
        }
        inner.endArray();
        return;
    }
    PlistXmlWriter w(coder.out());
    w.setDepth(3);
    writeInlineScalar(w, value.value);
}

void ArchivePlaceholder::writeInlineScalar(PlistXmlWriter &w, const QVariant &value)
{
    // Signed and unsigned numbers go separate ways because 18446744073709551615 does not fit a
    // signed 64-bit integer.
    switch (value.typeId()) {
    case QMetaType::Bool:
        w.boolean(value.toBool());
        break;
    case QMetaType::LongLong:
        w.integer(value.toLongLong());
        break;
    case QMetaType::ULongLong:
        w.unsignedInteger(value.toULongLong());
        break;
    case QMetaType::Double:
        w.real(value.toDouble());
        break;
    case QMetaType::QString:
        w.string(value.toString());
        break;
    case QMetaType::QByteArray:
        w.data(value.toByteArray());
        break;
    case QMetaType::QDateTime:
        w.date(value.toDateTime());
        break;
    // Any other type, an invalid variant included, becomes an empty string, so the key already
    // written still gets a value.
    default:
        w.string(QString());
        break;
    }
}

} // namespace platform
