/*
 * Appends a property list as XML text to m_out, driven by calls made in document order:
 * beginDocument, the values, endDocument. m_depth is the state the calls share: opening a
 * container raises it, closing one lowers it, and the text of a UID takes its tabs from it.
 * Nothing here checks that begins and ends are paired or that a key precedes its value, so the
 * caller must keep that order. Strings pass through appendEscaped and reals through appendReal. A
 * UID, itself a small dictionary, can be spelled out by uid, written to a caller's buffer by
 * spellUid or spellUidQuickly, or left as a fixed-size token by uidToken.
 */
#include "PlistXmlWriter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace platform {

namespace {

// A literal's length is known here: appending it needs no strlen.
template<size_t N> void appendLiteral(std::string &out, const char (&text)[N])
{
    // N counts the literal's closing zero byte, which must stay out of the text. The argument has
    // to be a full literal: a partly filled char array would be appended to its whole size.
    out.append(text, N - 1);
}

} // namespace

void PlistXmlWriter::beginDocument()
{
    appendLiteral(m_out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n");
}

void PlistXmlWriter::endDocument()
{
    appendLiteral(m_out, "</plist>\n");
}

void PlistXmlWriter::beginDict()
{
    indent();
    appendLiteral(m_out, "<dict>\n");
    // Raised only after the opening tag, so that the tag stands at the parent's level and the
    // contents one level deeper.
    ++m_depth;
}

void PlistXmlWriter::endDict()
{
    // Lowered before indenting, so that the closing tag lines up with its opening tag.
    --m_depth;
    indent();
    appendLiteral(m_out, "</dict>\n");
}

void PlistXmlWriter::beginArray()
{
    indent();
    appendLiteral(m_out, "<array>\n");
    ++m_depth;
}

void PlistXmlWriter::endArray()
{
    --m_depth;
    indent();
    appendLiteral(m_out, "</array>\n");
}

void PlistXmlWriter::emptyDict()
{
    indent();
    appendLiteral(m_out, "<dict/>\n");
}

void PlistXmlWriter::emptyArray()
{
    indent();
    appendLiteral(m_out, "<array/>\n");
}

void PlistXmlWriter::key(const QString &key)
{
    const QByteArray utf8 = key.toUtf8();
    indent();
    appendLiteral(m_out, "<key>");
    appendEscaped(m_out, utf8.constData(), size_t(utf8.size()));
    appendLiteral(m_out, "</key>\n");
}

// The bytes go out unescaped and unconverted into a document declared as UTF-8, so the key must be
// plain ASCII without &, < or >.
void PlistXmlWriter::keyLatin1(std::string_view key)
{
    indent();
    appendLiteral(m_out, "<key>");
    m_out.append(key);
    appendLiteral(m_out, "</key>\n");
}

void PlistXmlWriter::string(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    stringUtf8(utf8.constData(), size_t(utf8.size()));
}

// The bytes must already be UTF-8: only markup and control characters are changed, and the
// encoding is not checked.
void PlistXmlWriter::stringUtf8(const char *bytes, size_t length)
{
    indent();
    appendLiteral(m_out, "<string>");
    appendEscaped(m_out, bytes, length);
    appendLiteral(m_out, "</string>\n");
}

void PlistXmlWriter::integer(qint64 value)
{
    // Room enough for the longest 64-bit value, 20 characters with or without a sign, so the
    // result of to_chars needs no error check.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    indent();
    appendLiteral(m_out, "<integer>");
    m_out.append(buffer, size_t(result.ptr - buffer));
    appendLiteral(m_out, "</integer>\n");
}

void PlistXmlWriter::unsignedInteger(quint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    indent();
    appendLiteral(m_out, "<integer>");
    m_out.append(buffer, size_t(result.ptr - buffer));
    appendLiteral(m_out, "</integer>\n");
}

void PlistXmlWriter::appendReal(std::string &out, double value)
{
    // Handled before to_chars, which would spell infinity as "inf" and could put a sign on a NaN.
    if (std::isnan(value)) {
        appendLiteral(out, "nan");
        return;
    }
    if (std::isinf(value)) {
        out.append(value > 0 ? "+infinity" : "-infinity");
        return;
    }
    char buffer[32];
    // Whole numbers (identifiers, counts, sizes) are most of an archive's reals. Below 10^15 every one has a
    // double of its own, so its shortest form is its digits, or the scientific form when that is strictly
    // shorter (the significant digits, a point if there are several, "e+NN"): the integer is written the quick
    // way when it is not.
    if (std::abs(value) < 1e15 && value == std::trunc(value) && !(value == 0 && std::signbit(value))) {
        // The bound of 10^15 tested above keeps this cast in range. Negative zero was kept out
        // there, since an integer would lose its sign; to_chars below writes it as "-0".
        const qint64 whole = qint64(value);
        quint64 magnitude = whole < 0 ? quint64(-whole) : quint64(whole);
        int digits = 1;
        for (quint64 rest = magnitude; rest >= 10; rest /= 10)
            ++digits;
        int zeros = 0;
        for (; magnitude >= 10 && magnitude % 10 == 0; magnitude /= 10)
            ++zeros;
        const int significant = digits - zeros;
        // The 4 is the length of "e+NN"; a minus sign would lengthen both forms alike and is left
        // out. 10000 has 5 digits against 1 + 4, a tie, and stays "10000"; 100000 has 6 against 5
        // and falls through to become "1e+05". 1200000 ties at 7 and keeps its digits.
        if (digits <= significant + (significant > 1 ? 1 : 0) + 4) {
            out.append(buffer, size_t(std::to_chars(buffer, buffer + sizeof buffer, whole).ptr - buffer));
            return;
        }
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, size_t(result.ptr - buffer));
}

void PlistXmlWriter::real(double value)
{
    indent();
    appendLiteral(m_out, "<real>");
    appendReal(m_out, value);
    appendLiteral(m_out, "</real>\n");
}

void PlistXmlWriter::boolean(bool value)
{
    indent();
    if (value)
        appendLiteral(m_out, "<true/>\n");
    else
        appendLiteral(m_out, "<false/>\n");
}

void PlistXmlWriter::date(const QDateTime &value)
{
    indent();
    appendLiteral(m_out, "<date>");
    // The Z in the format is literal text, so the time must be turned to UTC first: 01:30 on 2
    // March at UTC+2 is written as 23:30 on 1 March. Fractions of a second are dropped.
    m_out.append(value.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString());
    appendLiteral(m_out, "</date>\n");
}

void PlistXmlWriter::data(const QByteArray &value)
{
    indent();
    appendLiteral(m_out, "<data>");
    const QByteArray encoded = value.toBase64();
    m_out.append(encoded.constData(), size_t(encoded.size()));
    appendLiteral(m_out, "</data>\n");
}

namespace {

// Counts eight digits per division, then the rest by comparisons. 1234567890 leaves 12 after one
// round, giving 9 + 1 = 10; zero counts as one digit. The result must equal what to_chars writes,
// as uidLength relies on it.
int decimalDigits(quint64 number)
{
    int digits = 1;
    for (; number >= 100000000; number /= 100000000)
        digits += 8;
    return digits + (number >= 10) + (number >= 100) + (number >= 1000) + (number >= 10000) + (number >= 100000)
        + (number >= 1000000) + (number >= 10000000);
}

// The lines of a UID before and after its number, at each depth below kQuickUidDepths, in blocks copied whole.
struct UidTemplate
{
    char head[64];
    char tail[32];
    size_t headLength;
    size_t tailLength;
};

// Built once, on the first call, and kept for the life of the program. The index is the depth,
// which must be below kQuickUidDepths.
const UidTemplate *uidTemplates()
{
    static const auto templates = [] {
        std::array<UidTemplate, PlistXmlWriter::kQuickUidDepths> made {};
        for (int depth = 0; depth < PlistXmlWriter::kQuickUidDepths; ++depth) {
            const std::string tabs(size_t(depth), '\t');
            const std::string head = tabs + "<dict>\n" + tabs + "\t<key>CF$UID</key>\n" + tabs + "\t<integer>";
            const std::string tail = "</integer>\n" + tabs + "</dict>\n";
            // The head holds three runs of tabs, two of them one tab longer, and 34 characters of
            // text; the tail one run and 19 characters. Raising kQuickUidDepths may need larger
            // arrays.
            static_assert(3 * (PlistXmlWriter::kQuickUidDepths - 1) + 36 <= sizeof UidTemplate::head);
            static_assert(PlistXmlWriter::kQuickUidDepths - 1 + 19 <= sizeof UidTemplate::tail);
            std::memcpy(made[size_t(depth)].head, head.data(), head.size());
            std::memcpy(made[size_t(depth)].tail, tail.data(), tail.size());
            made[size_t(depth)].headLength = head.size();
            made[size_t(depth)].tailLength = tail.size();
        }
        return made;
    }();
    return templates.data();
}

} // namespace

// Must agree to the byte with what spellUid writes. Depth 2 and number 17 give 8 + 2 + 53 + 2 =
// 65.
size_t PlistXmlWriter::uidLength(int depth, quint64 number)
{
    // The four lines' tabs, their text (53 bytes), the outer lines' extra tab each, and the digits.
    return size_t(4 * depth + 2 + 53 + decimalDigits(number));
}

// Copies both blocks at their full fixed size, which is cheaper than copying by length, and so
// writes beyond the pointer it returns. The caller must leave kQuickUidRoom bytes free at p,
// however short the text, and pass a depth below kQuickUidDepths. The number is limited to 32
// bits, hence at most 10 digits.
char *PlistXmlWriter::spellUidQuickly(char *p, int depth, quint32 number)
{
    static_assert(sizeof UidTemplate::head + 10 + sizeof UidTemplate::tail <= kQuickUidRoom);
    const UidTemplate &lines = uidTemplates()[depth];
    std::memcpy(p, lines.head, sizeof lines.head);
    p = std::to_chars(p + lines.headLength, p + lines.headLength + 10, number).ptr;
    // Has to follow the number, as it covers the unused end of the head block. Its own unused end
    // lies past the returned pointer, where the next write goes.
    std::memcpy(p, lines.tail, sizeof lines.tail);
    return p + lines.tailLength;
}

// Works at any depth from 0 and for the full 64-bit range, writing no more than the text itself.
// The buffer must hold uidLength(depth, number) bytes; no closing zero is added.
char *PlistXmlWriter::spellUid(char *p, int depth, quint64 number)
{
    const auto put = [&p](const char *text, size_t length) {
        std::memcpy(p, text, length);
        p += length;
    };
    const auto indentBy = [&p](int tabs) {
        std::memset(p, '\t', size_t(tabs));
        p += tabs;
    };
    indentBy(depth);
    put("<dict>\n", 7);
    indentBy(depth + 1);
    put("<key>CF$UID</key>\n", 18);
    indentBy(depth + 1);
    put("<integer>", 9);
    p = std::to_chars(p, p + 20, number).ptr;
    put("</integer>\n", 11);
    indentBy(depth);
    put("</dict>\n", 8);
    return p;
}

void PlistXmlWriter::uid(quint64 value)
{
    // The depth is bounded because the text below goes into a stack buffer: at depth 255 with a
    // 20-digit number it takes 1020 + 2 + 53 + 20 = 1095 bytes. Deeper UIDs are appended piece by
    // piece, with the same text.
    if (m_depth > 255) { // deeper than any archive goes
        char digits[24];
        indent();
        appendLiteral(m_out, "<dict>\n");
        indent();
        appendLiteral(m_out, "\t<key>CF$UID</key>\n");
        indent();
        appendLiteral(m_out, "\t<integer>");
        m_out.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
        appendLiteral(m_out, "</integer>\n");
        indent();
        appendLiteral(m_out, "</dict>\n");
        return;
    }
    // The five lines are put together on the stack and appended at once.
    char buffer[kMostUidBytes + 10];
    m_out.append(buffer, size_t(spellUid(buffer, m_depth, value) - buffer));
}

void PlistXmlWriter::uidToken(quint32 number)
{
    Q_ASSERT(m_depth >= 0 && m_depth <= 255);
    char token[kUidTokenBytes];
    token[0] = kUidTokenMark;
    // The depth gets a single byte, hence the limit of 255; the assertion is checked in debug
    // builds only.
    token[1] = char(m_depth);
    setTokenNumber(token, number);
    m_out.append(token, kUidTokenBytes);
}

// Markup characters become entities. Control characters that XML 1.0 cannot carry are written as character
// references, which our reader takes back.
void PlistXmlWriter::appendEscaped(std::string &out, const char *bytes, size_t length)
{
    // Start of the run not yet copied. Plain text is appended in whole runs: "a&b" appends "a",
    // then "&amp;", and leaves "b" to the append after the loop.
    size_t plainStart = 0;
    for (size_t i = 0; i < length; ++i) {
        // Unsigned, so that the bytes of multi-byte UTF-8 characters count as 0x80 and above and
        // are not taken for control characters.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const char *entity = nullptr;
        char reference[8];
        switch (c) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        default:
            // A carriage return is written as a reference too, since an XML parser would turn a
            // raw one into a newline. The longest reference, such as "&#x1F;", takes 7 bytes with
            // its closing zero.
            if (c < 0x20 && c != '\t' && c != '\n') {
                std::snprintf(reference, sizeof reference, "&#x%X;", c);
                entity = reference;
            }
            break;
        }
        if (!entity)
            continue;
        out.append(bytes + plainStart, i - plainStart);
        out.append(entity);
        plainStart = i + 1;
    }
    out.append(bytes + plainStart, length - plainStart);
}

} // namespace platform
