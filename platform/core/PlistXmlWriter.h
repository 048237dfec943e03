#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <string>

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
    void keyLatin1(const char *key);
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
    // The same lines with a placeholder of kUidPlaceholderBytes instead of the number: kUidPlaceholderMark, then
    // `entry` in four bytes (little-endian), then padding. Text this writer makes never holds the mark (control
    // characters are written as references), so the placeholders are found again and given their numbers later,
    // in place: no number of fewer than 2^32 entries takes more digits than a placeholder takes bytes.
    void uidPlaceholder(quint32 entry);
    static constexpr char kUidPlaceholderMark = '\x01';
    static constexpr size_t kUidPlaceholderBytes = 10;

    int depth() const { return m_depth; }
    void setDepth(int depth) { m_depth = depth; }

    static void appendEscaped(std::string &out, const char *bytes, size_t length);
    static void appendReal(std::string &out, double value);

private:
    void indent() { m_out.append(size_t(m_depth), '\t'); }
    template<class Number> void uidLines(Number number);

    std::string &m_out;
    int m_depth = 0;
};

} // namespace platform
