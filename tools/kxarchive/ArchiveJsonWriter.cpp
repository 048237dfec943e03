/*
 * Turns a decoded object graph into indented JSON by recursive descent, sending each piece of text
 * through put(), which counts it and, when there is a file, writes it. writeTop() starts with the
 * top object's fields; fields() and fieldValue() hand values to value(), which goes on through
 * list() and object() for nested ones. The byte count, the indent depth and the table of object
 * ids are shared by the whole descent and are not reset, so a writer is good for one writeTop()
 * call. Once the count passes the budget the loops end early.
 */
#include "ArchiveJsonWriter.h"

#include "ArchiveValues.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>

using platform::ArchivePlaceholder;

ArchiveJsonWriter::ArchiveJsonWriter(std::FILE *out, qint64 budget)
    : m_out(out)
    , m_budget(budget)
{ }

// The top object goes straight to fields(), so it gets neither a class name nor an id, and id 1
// belongs to the first object found inside it. The closing newline counts against the budget too,
// hence the check comes last.
bool ArchiveJsonWriter::writeTop(const ArchivePlaceholder &top)
{
    fields(top);
    newline();
    return !exhausted();
}

void ArchiveJsonWriter::put(const char *data, qsizetype size)
{
    // Counts before testing, so the piece that crosses the budget is not written at all: with a
    // budget of 100 and 98 bytes counted, a 5-byte piece raises the count to 103 and is dropped.
    // The count does not go down again, so nothing after it is written either.
    m_bytes += size;
    if (m_out && !exhausted())
        std::fwrite(data, 1, size_t(size), m_out);
}

void ArchiveJsonWriter::newline()
{
    static const QByteArray spaces(256, ' ');
    put("\n", 1);
    // Indents four spaces a level in pieces of at most 256: depth 65 needs 260, put as 256 and
    // then 4.
    for (qsizetype left = qsizetype(m_depth) * 4; left > 0 && !exhausted(); left -= spaces.size())
        put(spaces.constData(), std::min(left, spaces.size()));
}

void ArchiveJsonWriter::open(char bracket)
{
    put(&bracket, 1);
    ++m_depth;
}

void ArchiveJsonWriter::close(char bracket, bool empty)
{
    // The depth drops before the line break so that the bracket lines up with the line that opened
    // it. An empty container skips the break and comes out as [] or {}.
    --m_depth;
    if (!empty)
        newline();
    put(&bracket, 1);
}

void ArchiveJsonWriter::separator(bool &first)
{
    if (!first)
        put(",", 1);
    first = false;
    newline();
}

void ArchiveJsonWriter::key(const QString &name)
{
    string(name);
    put(": ", 2);
}

void ArchiveJsonWriter::string(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out.append('"');
    // Works on UTF-8 bytes. Those of a multi-byte character are all 0x80 or above, so they match
    // no case and pass through unchanged.
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out.append(QByteArray("\\u00")
                           + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0'));
            else
                out.append(c);
        }
    }
    out.append('"');
    put(out);
}

void ArchiveJsonWriter::value(const QVariant &v)
{
    // Ends the descent once the budget is gone, so that values shared many times over are not
    // unfolded for output that would be dropped.
    if (exhausted())
        return;
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        put("null", 4);
        return;
    case QMetaType::QString:
        string(v.toString());
        return;
    case QMetaType::Bool:
        put(v.toBool() ? QByteArray("true") : QByteArray("false"));
        return;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        put(QByteArray::number(v.toLongLong()));
        return;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // JSON has no number for infinity or NaN, so these go out as quoted text.
        if (std::isfinite(d))
            put(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
        else
            string(v.toString());
        return;
    }
    case QMetaType::QByteArray: {
        open('{');
        newline();
        key(QStringLiteral("$data"));
        // Base64 contains nothing that needs escaping, so string() is bypassed.
        put(QByteArray("\"") + v.toByteArray().toBase64() + '"');
        close('}', false);
        return;
    }
    case QMetaType::QDateTime:
        open('{');
        newline();
        key(QStringLiteral("$date"));
        string(v.toDateTime().toUTC().toString(Qt::ISODateWithMs));
        close('}', false);
        return;
    case QMetaType::QVariantList:
        list(v.toList());
        return;
    case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        open('{');
        bool first = true;
        for (auto it = map.cbegin(); it != map.cend() && !exhausted(); ++it) {
            separator(first);
            key(it.key());
            value(it.value());
        }
        close('}', map.isEmpty());
        return;
    }
    default:
        break;
    }
    // The types below have no constant of their own for the switch, so they are told apart by
    // comparing meta types.
    const QMetaType type = v.metaType();
    auto tagged = [&](const char *name, auto body) {
        open('{');
        newline();
        key(QString::fromLatin1(name));
        body();
        close('}', false);
    };
    if (type == QMetaType::fromType<platform::ArchivedSet>()) {
        tagged("$set", [&] { list(v.value<platform::ArchivedSet>().objects); });
        return;
    }
    if (type == QMetaType::fromType<platform::ArchivedCountedSet>()) {
        const auto set = v.value<platform::ArchivedCountedSet>();
        tagged("$countedSet", [&] {
            open('[');
            bool first = true;
            for (qsizetype i = 0; i < set.objects.size() && !exhausted(); ++i) {
                separator(first);
                open('{');
                newline();
                key(QStringLiteral("count"));
                put(QByteArray::number(set.counts.value(i)));
                put(",", 1);
                newline();
                key(QStringLiteral("object"));
                value(set.objects[i]);
                close('}', false);
            }
            close(']', set.objects.isEmpty());
        });
        return;
    }
    if (type == QMetaType::fromType<platform::ArchivedDictionary>()) {
        const auto dict = v.value<platform::ArchivedDictionary>();
        // The keys are variants and need not be text, which a JSON object would require, so each
        // entry becomes a two-element array of key and value.
        tagged("$dictionary", [&] {
            open('[');
            bool first = true;
            for (qsizetype i = 0; i < dict.keys.size() && !exhausted(); ++i) {
                separator(first);
                open('[');
                newline();
                value(dict.keys[i]);
                put(",", 1);
                newline();
                // Yields an invalid variant, printed as null, when there are fewer values than
                // keys.
                value(dict.values.value(i));
                close(']', false);
            }
            close(']', dict.keys.isEmpty());
        });
        return;
    }
    if (type == QMetaType::fromType<platform::CodablePtr>()) {
        object(v.value<platform::CodablePtr>());
        return;
    }
    string(QString::fromLatin1(type.name()));
}

void ArchiveJsonWriter::list(const QVariantList &values)
{
    open('[');
    bool first = true;
    for (qsizetype i = 0; i < values.size() && !exhausted(); ++i) {
        separator(first);
        value(values[i]);
    }
    close(']', values.isEmpty());
}

// Fields come out sorted by key, the last of equal keys winning, as a JSON object reader would take them.
void ArchiveJsonWriter::fields(const ArchivePlaceholder &placeholder)
{
    // Holds pointers to the values, so nested arrays are not copied just to be sorted.
    std::map<QString, const ArchivePlaceholder::Value *> sorted;
    for (const auto &field : placeholder.fields())
        sorted[field.key] = &field.value;
    open('{');
    bool first = true;
    for (const auto &[name, v] : sorted) {
        if (exhausted())
            break;
        separator(first);
        key(name);
        fieldValue(*v);
    }
    close('}', sorted.empty());
}

void ArchiveJsonWriter::fieldValue(const ArchivePlaceholder::Value &v)
{
    // Only an inline array keeps its content in `elements`, and those can be inline arrays
    // themselves, hence the recursion; other kinds carry a single variant.
    if (v.kind != ArchivePlaceholder::Value::InlineArray) {
        value(v.value);
        return;
    }
    open('[');
    bool first = true;
    for (const auto &element : v.elements) {
        if (exhausted())
            break;
        separator(first);
        fieldValue(element);
    }
    close(']', v.elements.empty());
}

void ArchiveJsonWriter::object(const platform::CodablePtr &codable)
{
    if (!codable) {
        put("null", 4);
        return;
    }
    open('{');
    newline();
    auto seen = m_ids.find(codable.get());
    if (seen != m_ids.end()) {
        key(QStringLiteral("$ref"));
        put(QByteArray::number(seen->second));
        close('}', false);
        return;
    }
    const int id = int(m_ids.size()) + 1;
    // Registered before the fields are written: an object that leads back to itself then finds its
    // own id and ends in a "$ref" instead of recursing without end.
    m_ids.emplace(codable.get(), id);
    key(QStringLiteral("$class"));
    string(codable->className());
    put(",", 1);
    newline();
    key(QStringLiteral("$id"));
    put(QByteArray::number(id));
    // An object of another class has no field list to show and ends after its class name and id.
    if (auto placeholder = std::dynamic_pointer_cast<ArchivePlaceholder>(codable)) {
        put(",", 1);
        newline();
        key(QStringLiteral("fields"));
        fields(*placeholder);
    }
    close('}', false);
}
