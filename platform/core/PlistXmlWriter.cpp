#include "PlistXmlWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace platform {

void PlistXmlWriter::beginDocument()
{
    m_out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n");
}

void PlistXmlWriter::endDocument()
{
    m_out.append("</plist>\n");
}

void PlistXmlWriter::beginDict()
{
    indent();
    m_out.append("<dict>\n");
    ++m_depth;
}

void PlistXmlWriter::endDict()
{
    --m_depth;
    indent();
    m_out.append("</dict>\n");
}

void PlistXmlWriter::beginArray()
{
    indent();
    m_out.append("<array>\n");
    ++m_depth;
}

void PlistXmlWriter::endArray()
{
    --m_depth;
    indent();
    m_out.append("</array>\n");
}

void PlistXmlWriter::emptyDict()
{
    indent();
    m_out.append("<dict/>\n");
}

void PlistXmlWriter::emptyArray()
{
    indent();
    m_out.append("<array/>\n");
}

void PlistXmlWriter::key(const QString &key)
{
    const QByteArray utf8 = key.toUtf8();
    indent();
    m_out.append("<key>");
    appendEscaped(m_out, utf8.constData(), size_t(utf8.size()));
    m_out.append("</key>\n");
}

void PlistXmlWriter::keyLatin1(const char *key)
{
    indent();
    m_out.append("<key>");
    m_out.append(key);
    m_out.append("</key>\n");
}

void PlistXmlWriter::string(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    stringUtf8(utf8.constData(), size_t(utf8.size()));
}

void PlistXmlWriter::stringUtf8(const char *bytes, size_t length)
{
    indent();
    m_out.append("<string>");
    appendEscaped(m_out, bytes, length);
    m_out.append("</string>\n");
}

void PlistXmlWriter::integer(qint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    indent();
    m_out.append("<integer>");
    m_out.append(buffer, size_t(result.ptr - buffer));
    m_out.append("</integer>\n");
}

void PlistXmlWriter::unsignedInteger(quint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    indent();
    m_out.append("<integer>");
    m_out.append(buffer, size_t(result.ptr - buffer));
    m_out.append("</integer>\n");
}

void PlistXmlWriter::appendReal(std::string &out, double value)
{
    if (std::isnan(value)) {
        out.append("nan");
        return;
    }
    if (std::isinf(value)) {
        out.append(value > 0 ? "+infinity" : "-infinity");
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, size_t(result.ptr - buffer));
}

void PlistXmlWriter::real(double value)
{
    indent();
    m_out.append("<real>");
    appendReal(m_out, value);
    m_out.append("</real>\n");
}

void PlistXmlWriter::boolean(bool value)
{
    indent();
    m_out.append(value ? "<true/>\n" : "<false/>\n");
}

void PlistXmlWriter::date(const QDateTime &value)
{
    indent();
    m_out.append("<date>");
    m_out.append(value.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString());
    m_out.append("</date>\n");
}

void PlistXmlWriter::data(const QByteArray &value)
{
    indent();
    m_out.append("<data>");
    const QByteArray encoded = value.toBase64();
    m_out.append(encoded.constData(), size_t(encoded.size()));
    m_out.append("</data>\n");
}

namespace {

int decimalDigits(quint64 number)
{
    int digits = 1;
    for (; number >= 10000; number /= 10000)
        digits += 4;
    return digits + (number >= 10) + (number >= 100) + (number >= 1000);
}

} // namespace

size_t PlistXmlWriter::uidLength(int depth, quint64 number)
{
    // The four lines' tabs, their text (53 bytes), the outer lines' extra tab each, and the digits.
    return size_t(4 * depth + 2 + 53 + decimalDigits(number));
}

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
    if (m_depth > 255) { // deeper than any archive goes
        char digits[24];
        indent();
        m_out.append("<dict>\n");
        indent();
        m_out.append("\t<key>CF$UID</key>\n");
        indent();
        m_out.append("\t<integer>");
        m_out.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
        m_out.append("</integer>\n");
        indent();
        m_out.append("</dict>\n");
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
    token[1] = char(m_depth);
    setTokenNumber(token, number);
    m_out.append(token, kUidTokenBytes);
}

quint32 PlistXmlWriter::tokenNumber(const char *token)
{
    quint32 number = 0;
    for (int i = 0; i < 4; ++i)
        number |= quint32(static_cast<unsigned char>(token[2 + i])) << (8 * i);
    return number;
}

void PlistXmlWriter::setTokenNumber(char *token, quint32 number)
{
    for (int i = 0; i < 4; ++i)
        token[2 + i] = char((number >> (8 * i)) & 0xFF);
}

// Markup characters become entities. Control characters that XML 1.0 cannot carry are written as character
// references, which our reader takes back.
void PlistXmlWriter::appendEscaped(std::string &out, const char *bytes, size_t length)
{
    size_t plainStart = 0;
    for (size_t i = 0; i < length; ++i) {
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
