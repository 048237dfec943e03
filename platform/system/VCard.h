#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// One vCard, read so that it can be written back byte for byte. Every content line keeps the exact bytes it
// was read from (folding, line ends, escapes and any blank lines before it), so a card whose lines are left
// alone is written back unchanged, unknown properties included. Lines that are added or changed are written
// in vCard 3.0 form, folded at 75 octets.
//
// Reading accepts what other programs write: vCard 2.1, 3.0 and 4.0 syntax, folded lines, quoted-printable
// values with soft line breaks, CHARSET parameters (the encodings the platform knows), bare 2.1 type
// parameters, UTF-8 files with or without a byte-order mark and UTF-16 files with one. Anything it cannot
// read is an error with the line that caused it, never a guess.
class VCard
{
public:
    struct Parameter
    {
        QString name; // upper-case; a bare 2.1 parameter ("TEL;CELL:") has its word here and no values
        QStringList values; // unquoted
    };

    struct Property
    {
        QString group; // as written, without the dot
        QString name; // upper-case
        QList<Parameter> parameters;
        QByteArray value; // the value bytes as written, unfolded (still escaped or encoded)
        QByteArray raw; // the bytes read for this line; empty for a line made here

        // The values of every parameter of that name (upper-case), in order.
        QStringList parameterValues(const QString &name) const;
        // The TYPE values and bare parameters, upper-case.
        QStringList types() const;
    };

    // Files and archive entries larger than this are not read.
    static constexpr qsizetype kMaximumBytes = qsizetype(8) << 20;

    // The cards in data, in order. Empty, with the reason, when data holds no card or a damaged one.
    static QList<VCard> parse(const QByteArray &data, QString *error = nullptr);

    QList<Property> &properties() { return m_properties; }
    const QList<Property> &properties() const { return m_properties; }
    // The index of the first property of that name (upper-case) at or after from; -1 when there is none.
    int indexOf(const QString &name, int from = 0) const;
    // The text of the first VERSION property ("3.0"), empty when there is none.
    QString version() const;
    // Whether the card came from a UTF-16 file (its bytes here are UTF-8, so it cannot be written back as is).
    bool wasUtf16() const { return m_wasUtf16; }
    // Whether the file began with a UTF-8 byte-order mark.
    bool hadByteOrderMark() const { return m_hadByteOrderMark; }
    // The line end of the card's first line, used for lines made here ("\r\n" for a new card).
    QByteArray lineEnding() const { return m_lineEnding; }

    // The card's bytes: properties read are written as read, others as made.
    QByteArray toBytes() const;
    // One property's bytes (made and folded when it has no raw bytes).
    QByteArray bytesOf(const Property &property) const;

    // A property made here, with its value already escaped for its kind. The name is written as given.
    static Property makeProperty(const QString &group, const QString &name, const QList<Parameter> &parameters,
                                 const QString &escapedValue);

    // The value as text, decoded from quoted-printable and from its CHARSET; still escaped. ok is false when
    // the bytes are not valid in the encoding the value declares (UTF-8 when none).
    static QString text(const Property &property, bool *ok = nullptr);
    // The value as binary data when it is base64-encoded (ENCODING=b or BASE64) or a data URI (vCard 4.0); ok is
    // false otherwise.
    static QByteArray binary(const Property &property, bool *ok = nullptr);

    // Text escaping of vCard 3.0: backslash, comma, semicolon and line breaks. Control characters other
    // than line breaks and tabs cannot stand in a card and are dropped.
    static QString escape(const QString &text);
    static QString unescape(const QString &escaped);
    // The components of a structured value (N, ADR), split at the separators that are not escaped, each
    // unescaped.
    static QStringList components(const QString &escaped, QChar separator = QLatin1Char(';'));

private:
    QList<Property> m_properties;
    QByteArray m_lineEnding = "\r\n";
    bool m_wasUtf16 = false;
    bool m_hadByteOrderMark = false;
};

} // namespace platform
