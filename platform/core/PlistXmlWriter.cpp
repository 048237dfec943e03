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

// `number(p)` writes the number at p and answers the end.
template<class Number> void PlistXmlWriter::uidLines(Number number)
{
    constexpr int kMostTabs = 32;
    if (m_depth > kMostTabs) { // deeper than any archive goes
        indent();
        m_out.append("<dict>\n");
        indent();
        m_out.append("\t<key>CF$UID</key>\n");
        indent();
        m_out.append("\t<integer>");
        char digits[24];
        m_out.append(digits, size_t(number(digits) - digits));
        m_out.append("</integer>\n");
        indent();
        m_out.append("</dict>\n");
        return;
    }
    // Most of a keyed archive is these five lines: they are put together on the stack and appended at once.
    char buffer[4 * kMostTabs + 96];
    char *p = buffer;
    const auto put = [&p](const char *text, size_t length) {
        std::memcpy(p, text, length);
        p += length;
    };
    const auto indentBy = [&p](int tabs) {
        std::memset(p, '\t', size_t(tabs));
        p += tabs;
    };
    indentBy(m_depth);
    put("<dict>\n", 7);
    indentBy(m_depth + 1);
    put("<key>CF$UID</key>\n", 18);
    indentBy(m_depth + 1);
    put("<integer>", 9);
    p = number(p);
    put("</integer>\n", 11);
    indentBy(m_depth);
    put("</dict>\n", 8);
    m_out.append(buffer, size_t(p - buffer));
}

void PlistXmlWriter::uid(quint64 value)
{
    uidLines([value](char *p) { return std::to_chars(p, p + 24, value).ptr; });
}

void PlistXmlWriter::uidPlaceholder(quint32 entry)
{
    static_assert(kUidPlaceholderBytes >= 10, "a number below 2^32 takes up to ten digits");
    uidLines([entry](char *p) {
        p[0] = kUidPlaceholderMark;
        for (int i = 0; i < 4; ++i)
            p[1 + i] = char((entry >> (8 * i)) & 0xFF);
        std::memset(p + 5, ' ', kUidPlaceholderBytes - 5);
        return p + kUidPlaceholderBytes;
    });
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
