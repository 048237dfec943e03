/*
 * Reads vCard bytes into cards made of properties, hands out their values decoded, and writes the
 * properties back as bytes. parse turns the input into UTF-8, cuts it into physical lines, joins
 * folded ones and has parseContentLine take each logical line apart, while the bytes read stay in
 * Property::raw. bytesOf returns raw when there is any and otherwise builds and folds a line, so
 * toBytes reproduces untouched properties. Values stay escaped and encoded inside a property: a
 * caller takes text first and then applies unescape or components to the result, or takes binary.
 */
#include "VCard.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <optional>

namespace platform {

namespace {

// These two bound what one parse builds, beside the byte limit, since very short lines could turn
// a small input into a great many objects. The property limit counts the BEGIN and END lines too.
constexpr int kMaximumCards = 10000;
constexpr int kMaximumProperties = 20000;
// Counted in bytes of UTF-8, without the line end.
constexpr int kFoldWidth = 75;

QString tr(const char *text)
{
    return QCoreApplication::translate("VCard", text);
}

// Takes a null error, so parse can report a reason without checking whether the caller wants one.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

struct PhysicalLine
{
    QByteArray content; // without the line end
    QByteArray raw; // with it
};

// Splits at "\n" and drops one "\r" before it from content only, so the raw parts joined together
// give back the data exactly. "A\r\nB" gives content "A" with raw "A\r\n", then "B" for both, as
// the last line needs no line end.
QList<PhysicalLine> splitLines(const QByteArray &data)
{
    QList<PhysicalLine> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        const qsizetype next = end < 0 ? data.size() : end + 1;
        if (end < 0)
            end = data.size();
        qsizetype contentEnd = end;
        // The comparison with start keeps an empty first line from reading the byte before the
        // data.
        if (contentEnd > start && data.at(contentEnd - 1) == '\r')
            --contentEnd;
        lines.append({data.mid(start, contentEnd - start), data.mid(start, next - start)});
        start = next;
    }
    return lines;
}

bool isBlank(const QByteArray &content)
{
    return content.trimmed().isEmpty();
}

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Reads "group.NAME;PARAM=v,v;BARE:value" into the property; false when the line has no proper header.
bool parseContentLine(const QByteArray &line, VCard::Property &property)
{
    qsizetype i = 0;
    const qsizetype n = line.size();
    auto readName = [&](QByteArray &name) {
        const qsizetype start = i;
        while (i < n && isNameCharacter(line.at(i)))
            ++i;
        name = line.mid(start, i - start);
        return !name.isEmpty();
    };
    QByteArray name;
    if (!readName(name))
        return false;
    // The first name read is the group only if a dot follows it; the real name is then read over
    // it.
    if (i < n && line.at(i) == '.') {
        property.group = QString::fromLatin1(name);
        ++i;
        if (!readName(name))
            return false;
    }
    property.name = QString::fromLatin1(name).toUpper();
    while (i < n && line.at(i) == ';') {
        ++i;
        QByteArray parameterName;
        if (!readName(parameterName))
            return false;
        VCard::Parameter parameter {QString::fromLatin1(parameterName).toUpper(), {}};
        // Without "=" the parameter is a bare one and keeps an empty value list. "TYPE=" differs:
        // the loop runs once and stores one empty value, so types() does not take it for a bare
        // word.
        if (i < n && line.at(i) == '=') {
            do {
                ++i;
                QByteArray value;
                // Inside quotes a comma, semicolon or colon belongs to the value. Text straight
                // after the closing quote that is none of these three fails the colon check at the
                // end.
                if (i < n && line.at(i) == '"') {
                    const qsizetype close = line.indexOf('"', i + 1);
                    if (close < 0)
                        return false;
                    value = line.mid(i + 1, close - i - 1);
                    i = close + 1;
                } else {
                    const qsizetype start = i;
                    while (i < n && line.at(i) != ',' && line.at(i) != ';' && line.at(i) != ':')
                        ++i;
                    value = line.mid(start, i - start);
                }
                parameter.values.append(QString::fromUtf8(value));
            } while (i < n && line.at(i) == ',');
        }
        property.parameters.append(parameter);
    }
    if (i >= n || line.at(i) != ':')
        return false;
    property.value = line.mid(i + 1);
    return true;
}

// The encoding may be named as ENCODING=QUOTED-PRINTABLE or as a bare QUOTED-PRINTABLE. types()
// returns upper-case words, so the second test needs no case folding.
bool isQuotedPrintable(const VCard::Property &property)
{
    return property.parameterValues(QStringLiteral("ENCODING"))
               .contains(QStringLiteral("QUOTED-PRINTABLE"), Qt::CaseInsensitive)
        || property.types().contains(QStringLiteral("QUOTED-PRINTABLE"));
}

// Gives bytes and not text, because one character may span several escapes: "=C3=A9" becomes the
// two bytes C3 A9, which text() then decodes by charset. An "=" whose next two characters do not
// parse as a hexadecimal number is kept as it stands.
QByteArray decodeQuotedPrintable(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '=' && i + 2 < bytes.size()) {
            bool ok = false;
            const int value = bytes.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// The caller must have found a two-byte byte-order mark first, as its first byte picks the byte
// order and the loop starts behind it. FF FE 41 00 is little-endian and gives 0x41 | 0x00 << 8,
// the letter "A".
QByteArray utf16ToUtf8(const QByteArray &data, bool *ok)
{
    const bool littleEndian = uchar(data.at(0)) == 0xFF;
    QString text;
    text.reserve(data.size() / 2);
    for (qsizetype i = 2; i + 1 < data.size(); i += 2) {
        const uchar a = uchar(data.at(i)), b = uchar(data.at(i + 1));
        text.append(QChar(littleEndian ? char16_t(a | b << 8) : char16_t(b | a << 8)));
    }
    // An odd byte, or a surrogate without its partner, is no UTF-16 text.
    *ok = data.size() % 2 == 0 && QStringView(text).isValidUtf16();
    return text.toUtf8();
}

// A double quote is dropped because parseContentLine would take it for the end of the value. A
// value such as "a,b" has to be quoted, or it would be read back as two values.
QString quoteParameterValue(const QString &value)
{
    QString clean = value;
    clean.remove(QLatin1Char('"'));
    if (clean.contains(QLatin1Char(':')) || clean.contains(QLatin1Char(';')) || clean.contains(QLatin1Char(',')))
        return QLatin1Char('"') + clean + QLatin1Char('"');
    return clean;
}

// Each continuation starts with a space that counts towards the width, so later pieces carry one
// byte less. A line of 200 ASCII bytes is cut into 75, 74 and 51.
QByteArray fold(const QByteArray &line, const QByteArray &lineEnding)
{
    QByteArray out;
    qsizetype start = 0;
    int width = kFoldWidth;
    while (line.size() - start > width) {
        // The byte at cut opens the next piece. If it is a UTF-8 continuation byte (10xxxxxx), cut
        // moves back to the start of that character; stopping at start + 1 makes sure that each
        // round still consumes something.
        qsizetype cut = start + width;
        // Never inside a UTF-8 sequence.
        while (cut > start + 1 && (uchar(line.at(cut)) & 0xC0) == 0x80)
            --cut;
        out.append(line.mid(start, cut - start)).append(lineEnding).append(' ');
        start = cut;
        width = kFoldWidth - 1;
    }
    out.append(line.mid(start)).append(lineEnding);
    return out;
}

} // namespace

QStringList VCard::Property::parameterValues(const QString &parameterName) const
{
    QStringList values;
    for (const Parameter &parameter : parameters)
        if (parameter.name == parameterName)
            values += parameter.values;
    return values;
}

// A quoted TYPE="home,cell" arrives from the parser as one value and is split here into HOME and
// CELL. Other parameters count only when they have no values, so ENCODING=b adds nothing while a
// bare CELL does.
QStringList VCard::Property::types() const
{
    QStringList result;
    for (const Parameter &parameter : parameters) {
        if (parameter.name == QLatin1String("TYPE")) {
            for (const QString &value : parameter.values)
                for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                    result.append(part.trimmed().toUpper());
        } else if (parameter.values.isEmpty()) {
            result.append(parameter.name);
        }
    }
    return result;
}

// Works all or nothing: any error returns an empty list, even when earlier cards were read well.
QList<VCard> VCard::parse(const QByteArray &input, QString *error)
{
    if (input.size() > kMaximumBytes) {
        fail(error, tr("the card is larger than %1 bytes").arg(kMaximumBytes));
        return {};
    }
    QByteArray data = input;
    bool wasUtf16 = false;
    bool hadByteOrderMark = false;
    // The mark has to go before the lines are read, since its bytes are no name characters and the
    // first line would fail to parse.
    if (data.startsWith("\xEF\xBB\xBF")) {
        data.remove(0, 3);
        hadByteOrderMark = true;
    } else if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        bool ok = false;
        data = utf16ToUtf8(data, &ok);
        if (!ok) {
            fail(error, tr("the card is not valid UTF-16 text"));
            return {};
        }
        wasUtf16 = true;
    }
    // This comes after the UTF-16 conversion, because ASCII text in UTF-16 is full of zero bytes.
    if (data.contains('\0')) {
        fail(error, tr("the card holds binary data (a zero byte)"));
        return {};
    }

    const QList<PhysicalLine> lines = splitLines(data);
    QList<VCard> cards;
    // Points into cards while a card is open and is null between cards. A new card is appended
    // only while it is null, so growing the list cannot leave it dangling.
    VCard *card = nullptr;
    QByteArray pendingBlank;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Taken before i moves over continuations, so an error names the line where the property
        // starts.
        const qsizetype lineNumber = i + 1;
        if (isBlank(lines[i].content)) {
            pendingBlank += lines[i].raw;
            continue;
        }
        // One logical line: the physical line and its folded continuations.
        QByteArray logical = lines[i].content;
        // Blank lines seen since the last property go in front of this one's raw bytes, which is
        // how toBytes gives them back in place.
        QByteArray raw = pendingBlank + lines[i].raw;
        pendingBlank.clear();
        // Unfolding removes just the one leading space or tab. A line of nothing but spaces
        // straight after a property is also taken as a continuation; a wholly empty one is not.
        while (i + 1 < lines.size() && !lines[i + 1].content.isEmpty()
               && (lines[i + 1].content.at(0) == ' ' || lines[i + 1].content.at(0) == '\t')) {
            ++i;
            logical += lines[i].content.mid(1);
            raw += lines[i].raw;
        }
        Property property;
        if (!parseContentLine(logical, property)) {
            fail(error, tr("line %1 is not a vCard property").arg(lineNumber));
            return {};
        }
        // Quoted-printable soft line breaks: a value ending in "=" goes on in the next line.
        if (isQuotedPrintable(property)) {
            // Here the next line is taken whole, without removing a leading character, and only
            // the "=" goes. The loop checks the joined value again, so a value may run over many
            // lines.
            while (property.value.endsWith('=') && i + 1 < lines.size() && !isBlank(lines[i + 1].content)) {
                ++i;
                property.value.chop(1);
                property.value += lines[i].content;
                raw += lines[i].raw;
            }
        }
        property.raw = raw;
        const QString value = QString::fromUtf8(property.value).trimmed();
        if (property.name == QLatin1String("BEGIN")
            && value.compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            if (card) {
                fail(error, tr("line %1 begins a card inside another card").arg(lineNumber));
                return {};
            }
            if (cards.size() >= kMaximumCards) {
                fail(error, tr("the file holds more than %1 cards").arg(kMaximumCards));
                return {};
            }
            cards.append(VCard());
            card = &cards.last();
            card->m_wasUtf16 = wasUtf16;
            card->m_hadByteOrderMark = hadByteOrderMark;
            card->m_lineEnding = lines[i].raw.endsWith("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
        } else if (!card) {
            fail(error, tr("line %1 stands outside a card").arg(lineNumber));
            return {};
        }
        // Checked for every line, BEGIN and END included, as those are stored as properties like
        // the rest.
        if (card->m_properties.size() >= kMaximumProperties) {
            fail(error, tr("a card holds more than %1 lines").arg(kMaximumProperties));
            return {};
        }
        card->m_properties.append(property);
        // END is stored before the card is closed, so it is written back with the card.
        if (property.name == QLatin1String("END") && value.compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0)
            card = nullptr;
    }
    if (card) {
        fail(error, tr("the last card has no END line"));
        return {};
    }
    if (cards.isEmpty()) {
        fail(error, tr("no card found"));
        return {};
    }
    // Blank lines after the last card stay with it.
    cards.last().m_properties.last().raw += pendingBlank;
    return cards;
}

// A negative from starts at 0; passing the last result plus one finds the next match. The
// comparison is case-sensitive, so a property made with a lower-case name is found only under that
// spelling.
int VCard::indexOf(const QString &name, int from) const
{
    for (int i = qMax(0, from); i < m_properties.size(); ++i)
        if (m_properties[i].name == name)
            return i;
    return -1;
}

QString VCard::version() const
{
    const int index = indexOf(QStringLiteral("VERSION"));
    return index < 0 ? QString() : QString::fromUtf8(m_properties[index].value).trimmed();
}

// The byte-order mark that parse removed is not part of any raw bytes and so is not written;
// hadByteOrderMark tells the caller of it.
QByteArray VCard::toBytes() const
{
    QByteArray out;
    for (const Property &property : m_properties)
        out += bytesOf(property);
    return out;
}

// Raw bytes win over the fields: changing the value of a property that was read has no effect here
// until its raw is cleared or it is replaced by one from makeProperty.
QByteArray VCard::bytesOf(const Property &property) const
{
    if (!property.raw.isEmpty())
        return property.raw;
    QByteArray line;
    if (!property.group.isEmpty())
        line += property.group.toUtf8() + '.';
    line += property.name.toUtf8();
    for (const Parameter &parameter : property.parameters) {
        line += ';' + parameter.name.toUtf8();
        if (!parameter.values.isEmpty()) {
            QStringList quoted;
            // Values are quoted one by one, so the commas that join them stay separators.
            for (const QString &value : parameter.values)
                quoted.append(quoteParameterValue(value));
            line += '=' + quoted.join(QLatin1Char(',')).toUtf8();
        }
    }
    line += ':' + property.value;
    return fold(line, m_lineEnding);
}

VCard::Property VCard::makeProperty(const QString &group, const QString &name, const QList<Parameter> &parameters,
                                    const QString &escapedValue)
{
    // raw is left empty, which is what makes bytesOf build the line from these fields.
    Property property;
    property.group = group;
    property.name = name;
    property.parameters = parameters;
    property.value = escapedValue.toUtf8();
    return property;
}

// Quoted-printable is undone before the charset is applied, as the escapes stand for bytes in that
// charset. An unknown charset gives an empty text; invalid bytes still give a text, with ok false.
QString VCard::text(const Property &property, bool *ok)
{
    const QByteArray bytes = isQuotedPrintable(property) ? decodeQuotedPrintable(property.value) : property.value;
    const QStringList charsets = property.parameterValues(QStringLiteral("CHARSET"));
    const QString charset = charsets.isEmpty() ? QStringLiteral("UTF-8") : charsets.first();
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForName(charset.toLatin1());
    if (!encoding) {
        if (ok)
            *ok = false;
        return QString();
    }
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder decoder(*encoding, QStringConverter::Flag::Stateless);
    // decode returns a lazy object, and the conversion to QString does the work. With auto here,
    // hasError would be asked before anything was decoded.
    const QString result = decoder.decode(bytes);
    if (ok)
        *ok = !decoder.hasError();
    return result;
}

QByteArray VCard::binary(const Property &property, bool *ok)
{
    const QStringList encodings = property.parameterValues(QStringLiteral("ENCODING"));
    const bool base64 = encodings.contains(QStringLiteral("b"), Qt::CaseInsensitive)
        || encodings.contains(QStringLiteral("BASE64"), Qt::CaseInsensitive)
        || property.types().contains(QStringLiteral("BASE64"));
    // Spaces and tabs left from wrapped base64 must go first, because the strict decoding below
    // stops at any character outside the alphabet.
    QByteArray compact = property.value;
    compact.replace(' ', QByteArray()).replace('\t', QByteArray());
    // vCard 4.0 carries a picture as a data URI: "data:image/jpeg;base64,...". Another URI names a picture
    // elsewhere, which is never fetched.
    if (!base64 && compact.left(5).toLower() == "data:") {
        const qsizetype comma = compact.indexOf(',');
        // Only the header is lowered for the comparison; base64 data depends on case.
        const QByteArray header = comma < 0 ? QByteArray() : compact.mid(5, comma - 5).toLower();
        if (comma >= 0 && header.endsWith(";base64")) {
            const auto fromUri
                = QByteArray::fromBase64Encoding(compact.mid(comma + 1), QByteArray::AbortOnBase64DecodingErrors);
            if (ok)
                *ok = bool(fromUri);
            return fromUri ? fromUri.decoded : QByteArray();
        }
        // A data URI without base64 is percent-encoded: "data:,a%20b" gives "a b". One without a
        // comma falls through and fails below.
        if (comma >= 0) {
            if (ok)
                *ok = true;
            return QByteArray::fromPercentEncoding(compact.mid(comma + 1));
        }
    }
    // A value that is not marked as base64 gets a failed result made by hand, so both cases share
    // the reporting below.
    const auto decoded = base64
        ? QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors)
        : QByteArray::FromBase64Result {QByteArray(), QByteArray::Base64DecodingStatus::IllegalInputLength};
    if (ok)
        *ok = bool(decoded);
    return decoded ? decoded.decoded : QByteArray();
}

// One pass over the input, so the backslashes it adds are not escaped again. A "\r\n" pair becomes
// a single "\n" escape, and unescape gives it back as a plain line feed.
QString VCard::escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char(','))
            out += QLatin1String("\\,");
        else if (c == QLatin1Char(';'))
            out += QLatin1String("\\;");
        else if (c == QLatin1Char('\r')) {
            out += QLatin1String("\\n");
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            continue;
        else
            out += c;
    }
    return out;
}

// An unknown pair such as "\d" keeps its backslash, and so does a lone one at the end, so no text
// is lost.
QString VCard::unescape(const QString &escaped)
{
    QString out;
    out.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        if (c != QLatin1Char('\\') || i + 1 == escaped.size()) {
            out += c;
            continue;
        }
        const QChar next = escaped.at(++i);
        if (next == QLatin1Char('n') || next == QLatin1Char('N'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('\\') || next == QLatin1Char(',') || next == QLatin1Char(';')
                 || next == QLatin1Char(':'))
            out += next;
        else
            out += c, out += next;
    }
    return out;
}

// Splits while the escapes are still in place and unescapes each part afterwards; the other way
// round, an escaped separator would look like a real one. "Doe\;Roe;Ann" gives "Doe;Roe" and
// "Ann". An empty input gives one empty part.
QStringList VCard::components(const QString &escaped, QChar separator)
{
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        if (c == QLatin1Char('\\') && i + 1 < escaped.size()) {
            current += c;
            current += escaped.at(++i);
        } else if (c == separator) {
            parts.append(unescape(current));
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(unescape(current));
    return parts;
}

} // namespace platform
