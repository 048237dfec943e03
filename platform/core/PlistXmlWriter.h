#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <string>
#include <string_view>

namespace platform {

// Writes the XML property-list form into a byte buffer, one element per line, indented with tabs. Reals
// are written locale-independently in their shortest form that reads back to the same double (at most 17
// significant digits), so nothing is lost in a round trip whatever the user's locale.
class PlistXmlWriter
{
public:
    explicit PlistXmlWriter(std::string &out)
        : m_out(out)
    { }

    void beginDocument();
    void endDocument();

    void beginDict();
    void endDict();
    void beginArray();
    void endArray();
    void emptyDict();
    void emptyArray();

    void key(const QString &key);
    void keyLatin1(std::string_view key);
    void string(const QString &value);
    void stringUtf8(const char *bytes, size_t length);
    void integer(qint64 value);
    void unsignedInteger(quint64 value);
    void real(double value);
    void boolean(bool value);
    void date(const QDateTime &value);
    void data(const QByteArray &value);
    // The XML spelling of a UID: <dict><key>CF$UID</key><integer>n</integer></dict>.
    void uid(quint64 value);
    // The same lines held as kUidTokenBytes: kUidTokenMark, the depth the lines stand at, then `number` in four
    // bytes (little-endian). Most of a keyed archive is these lines; held as tokens until the text goes to its
    // file (spellUid), an archive takes less than half the memory. Text this writer makes never holds the mark
    // (control characters are written as references), so the tokens are found again.
    void uidToken(quint32 number);
    static constexpr char kUidTokenMark = '\x01';
    static constexpr size_t kUidTokenBytes = 6;
    // The most a token's lines take (its depth is at most 255).
    static constexpr size_t kMostUidBytes = 4 * 255 + 55 + 10;

    // The length of uid(number)'s lines at `depth`, and those lines written at p (answering their end).
    static size_t uidLength(int depth, quint64 number);
    static char *spellUid(char *p, int depth, quint64 number);
    // The same lines written more quickly where there is room to spare: at depths below kQuickUidDepths, and
    // overwriting up to kQuickUidRoom bytes from p (past the lines' end as well).
    static constexpr int kQuickUidDepths = 10;
    static constexpr size_t kQuickUidRoom = 128;
    static char *spellUidQuickly(char *p, int depth, quint32 number);
    // A token's parts, at the token's first byte.
    static int tokenDepth(const char *token) { return static_cast<unsigned char>(token[1]); }
    static quint32 tokenNumber(const char *token)
    {
        quint32 number = 0;
        for (int i = 0; i < 4; ++i)
            number |= quint32(static_cast<unsigned char>(token[2 + i])) << (8 * i);
        return number;
    }
    static void setTokenNumber(char *token, quint32 number)
    {
        for (int i = 0; i < 4; ++i)
            token[2 + i] = char((number >> (8 * i)) & 0xFF);
    }

    int depth() const { return m_depth; }
    void setDepth(int depth) { m_depth = depth; }

    static void appendEscaped(std::string &out, const char *bytes, size_t length);
    static void appendReal(std::string &out, double value);

private:
    void indent() { m_out.append(size_t(m_depth), '\t'); }

    std::string &m_out;
    int m_depth = 0;
};

} // namespace platform
