#include "RectString.h"

#include "PlistXmlWriter.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace platform {

namespace {

// The form as a pattern: what decides every text the quick reading below leaves to it.
QRectF rectFromStringByPattern(const QString &text, bool *ok)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\{\s*\{\s*([^,{}\s]+)\s*,\s*([^,{}\s]+)\s*\}\s*,\s*\{\s*([^,{}\s]+)\s*,\s*([^,{}\s]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    double values[4] = {};
    bool good = match.hasMatch();
    for (int i = 0; good && i < 4; ++i)
        values[i] = match.captured(i + 1).toDouble(&good);
    if (ok)
        *ok = good;
    return good ? QRectF(values[0], values[1], values[2], values[3]) : QRectF();
}

// Reads the form as the library writes it (plain decimal numbers, ASCII spaces) without the pattern: a large
// library reads millions of these. Answers false for anything else, which the pattern then reads. Characters
// outside ASCII are never taken, so UTF-16 and UTF-8 text read alike.
template<class Char> class QuickRectReader
{
public:
    QuickRectReader(const Char *text, size_t length)
        : m_at(text)
        , m_end(text + length)
    { }

    bool read(double values[4])
    {
        return skip('{') && skip('{') && number(values[0]) && skip(',') && number(values[1]) && skip('}') && skip(',')
            && skip('{') && number(values[2]) && skip(',') && number(values[3]) && skip('}') && skip('}')
            && (skipSpaces(), m_at == m_end);
    }

private:
    static bool isSpace(Char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool isDigit(Char c) { return c >= '0' && c <= '9'; }

    void skipSpaces()
    {
        while (m_at != m_end && isSpace(*m_at))
            ++m_at;
    }
    bool skip(char c)
    {
        skipSpaces();
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }
    // An optional minus, digits with an optional fraction (digits on both sides of the point), an optional
    // exponent; then a character that ends a number in the form.
    bool number(double &value)
    {
        skipSpaces();
        char text[64];
        int length = 0;
        const auto take = [&](bool (*accept)(Char)) {
            int taken = 0;
            while (m_at != m_end && accept(*m_at) && length < int(sizeof text)) {
                text[length++] = char(*m_at++);
                ++taken;
            }
            return taken;
        };
        const auto takeOne = [&](char c) {
            if (m_at == m_end || *m_at != c || length == int(sizeof text))
                return false;
            text[length++] = char(*m_at++);
            return true;
        };
        takeOne('-');
        if (!take(isDigit))
            return false;
        if (takeOne('.') && !take(isDigit))
            return false;
        if (takeOne('e') || takeOne('E')) {
            if (!takeOne('-'))
                takeOne('+');
            if (!take(isDigit))
                return false;
        }
        if (length == int(sizeof text) || (m_at != m_end && !isSpace(*m_at) && *m_at != ',' && *m_at != '}'))
            return false;
        const auto [end, error] = std::from_chars(text, text + length, value);
        return error == std::errc() && end == text + length && std::isfinite(value);
    }

    const Char *m_at;
    const Char *m_end;
};

template<class Char> bool quickRectFromUtf8OrUtf16(const Char *text, size_t length, QRectF *rect)
{
    double values[4];
    if (!QuickRectReader<Char>(text, length).read(values))
        return false;
    *rect = QRectF(values[0], values[1], values[2], values[3]);
    return true;
}

} // namespace

QString stringFromRect(const QRectF &rect)
{
    std::string out = "{{";
    PlistXmlWriter::appendReal(out, rect.x());
    out += ", ";
    PlistXmlWriter::appendReal(out, rect.y());
    out += "}, {";
    PlistXmlWriter::appendReal(out, rect.width());
    out += ", ";
    PlistXmlWriter::appendReal(out, rect.height());
    out += "}}";
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QRectF rectFromString(const QString &text, bool *ok)
{
    QRectF rect;
    if (quickRectFromUtf8OrUtf16(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()), &rect)) {
        if (ok)
            *ok = true;
        return rect;
    }
    return rectFromStringByPattern(text, ok);
}

bool quickRectFromUtf8(const char *text, size_t length, QRectF *rect)
{
    return quickRectFromUtf8OrUtf16(text, length, rect);
}

} // namespace platform
