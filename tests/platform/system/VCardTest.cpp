/*
 * Pins down how vCard data is split into cards, written back and decoded. Parsing keeps a card's
 * own bytes, so a card nobody changed comes out as it went in; text, name components and pictures
 * are decoded later, from single properties found by name. Damaged input gives an empty list and a
 * message instead of a partial result. The last test goes the other way and builds a property,
 * folds it into lines and parses it again.
 */
#include "VCard.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using platform::VCard;

namespace vcard_test {

QByteArray fixture(const QString &name)
{
    QFile file(testsupport::fixturePath("contacts/" + name));
    // A file that cannot be opened gives empty data, which parses to no card, so the size checks
    // in the tests fail instead of passing by accident.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(VCardTest, CardsReadAreWrittenBackByteForByte)
{
    for (const char *name : {"anna-berg.vcf", "angel.vcf", "bjorn.vcf"}) {
        const QByteArray bytes = fixture(name);
        QString error;
        const QList<VCard> cards = VCard::parse(bytes, &error);
        // Must stop the test here, because first() may not be called on an empty list.
        ASSERT_EQ(cards.size(), 1) << name << qPrintable(error);
        EXPECT_EQ(cards.first().toBytes(), bytes) << name;
    }
    // Blank lines, a byte-order mark and a second card in one file.
    const QByteArray two = "\xEF\xBB\xBF"
                           "BEGIN:VCARD\nVERSION:3.0\n\nN:A;B;;;\nEND:VCARD\nBEGIN:VCARD\r\nEND:VCARD\r\n\r\n";
    const QList<VCard> cards = VCard::parse(two);
    ASSERT_EQ(cards.size(), 2);
    EXPECT_TRUE(cards[0].hadByteOrderMark());
    // The mark is not part of what toBytes returns, so mid(3) skips its three bytes. Everything
    // else must come back, including the blank lines and the mix of LF and CRLF endings.
    EXPECT_EQ(cards[0].toBytes() + cards[1].toBytes(), two.mid(3));
}

TEST(VCardTest, FoldedQuotedAndGroupedLinesAreUnderstood)
{
    const QList<VCard> cards = VCard::parse(fixture("anna-berg.vcf"));
    ASSERT_EQ(cards.size(), 1);
    const VCard &card = cards.first();
    const VCard::Property &folded = card.properties()[card.indexOf("X-LONG")];
    EXPECT_EQ(folded.value, "This line is long enough that the writer that made it folded it over two physical lines.");
    const VCard::Property &unknown = card.properties()[card.indexOf("X-CUSTOM-UNKNOWN")];
    // The value holds a colon and a semicolon, which would end an unquoted parameter.
    EXPECT_EQ(unknown.parameterValues("X-WEIRD"), QStringList {"a:b;c"});
    EXPECT_EQ(VCard::unescape(VCard::text(unknown)), "keep me exactly, as I am");
    // The second argument is where the search starts, so one past the first EMAIL finds the
    // second.
    const VCard::Property &email = card.properties()[card.indexOf("EMAIL", card.indexOf("EMAIL") + 1)];
    EXPECT_EQ(email.group, "item1");
    EXPECT_EQ(card.properties()[card.indexOf("EMAIL")].types(), (QStringList {"INTERNET", "HOME", "PREF"}));
}

TEST(VCardTest, OlderCardsInOtherEncodingsAreDecoded)
{
    const QList<VCard> cards = VCard::parse(fixture("bjorn.vcf"));
    ASSERT_EQ(cards.size(), 1);
    const VCard &card = cards.first();
    EXPECT_EQ(card.version(), "2.1");
    // Starts false, so the check below proves that text() set it.
    bool ok = false;
    // Only the first two components, family and given name, are compared; whatever follows them in
    // N is left out.
    EXPECT_EQ(VCard::components(VCard::text(card.properties()[card.indexOf("N")], &ok)).mid(0, 2),
              (QStringList {"Jörgensen", "Björn"}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(VCard::text(card.properties()[card.indexOf("NOTE")]), "first line\r\nsecond line");
    EXPECT_EQ(card.properties()[card.indexOf("TEL")].types(), QStringList {"CELL"});

    QString utf16 = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ødegård;Åse;;;\r\nEND:VCARD\r\n";
    QByteArray bytes("\xFF\xFE", 2);
    // The units are copied in the machine's own byte order, which must be little-endian to agree
    // with the FF FE mark. Each unit takes two bytes, hence the doubled length.
    bytes.append(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2);
    const QList<VCard> fromUtf16 = VCard::parse(bytes);
    ASSERT_EQ(fromUtf16.size(), 1);
    EXPECT_TRUE(fromUtf16.first().wasUtf16());
    // BEGIN and VERSION count as properties 0 and 1, so N is number 2.
    EXPECT_EQ(VCard::text(fromUtf16.first().properties()[2]), "Ødegård;Åse;;;");
}

TEST(VCardTest, DamagedInputIsAnErrorNamingTheFault)
{
    const struct
    {
        // Rows with zero bytes pass a length, since a plain literal would be cut at the first
        // zero.
        QByteArray data;
        // A piece of the message that must appear; line numbers in it count from 1. The oversized
        // row fills the whole limit with its payload, so the lines around it push it over. The
        // last row is a lone high surrogate, D800 in little-endian order, which is not valid
        // UTF-16.
        const char *reason;
    } cases[] = {
        {"", "no card"},
        {"BEGIN:VCARD\r\nN:A;B;;;\r\n", "no END"},
        {"BEGIN:VCARD\r\nBEGIN:VCARD\r\nEND:VCARD\r\n", "inside another card"},
        {"BEGIN:VCARD\r\nthis line has no colon\r\nEND:VCARD\r\n", "line 2"},
        {"N:A;B;;;\r\nBEGIN:VCARD\r\nEND:VCARD\r\n", "outside a card"},
        {QByteArray("BEGIN:VCARD\r\nN:A\0B;;;\r\nEND:VCARD\r\n", 30), "zero byte"},
        {"BEGIN:VCARD\r\nX-Q;P=\"unclosed:v\r\nEND:VCARD\r\n", "line 2"},
        {"BEGIN:VCARD\r\n" + QByteArray(VCard::kMaximumBytes, 'x') + "\r\nEND:VCARD\r\n", "larger than"},
        {QByteArray("\xFF\xFE\x00\xD8", 4), "UTF-16"},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_TRUE(VCard::parse(c.data, &error).isEmpty()) << c.reason;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << c.reason << " got: " << qPrintable(error);
    }
}

TEST(VCardTest, PictureValuesAreDecodedOrRefused)
{
    // A picture is inline base64 (3.0, 2.1) or a data URI (4.0); a URI naming a picture elsewhere is never
    // fetched, and damaged values decode to nothing with ok false.
    const struct
    {
        // The rows show what is tolerated: a space inside the base64, any case for the scheme and
        // the base64 word, and a data URI without base64, where %42 becomes B. A data URI with no
        // comma or no content is refused.
        const char *line;
        QByteArray picture;
        bool ok;
    } cases[] = {
        {"PHOTO;ENCODING=b;TYPE=JPEG:QUJD", "ABC", true},
        {"PHOTO;ENCODING=BASE64:QU JD", "ABC", true},
        {"PHOTO:data:image/png;base64,QUJD", "ABC", true},
        {"PHOTO:DATA:image/png;BASE64,QUJD", "ABC", true},
        {"PHOTO:data:,A%42C", "ABC", true},
        {"PHOTO:data:image/png;base64,Q!JD", "", false},
        {"PHOTO:data:image/png;base64", "", false},
        {"PHOTO:data:", "", false},
        {"PHOTO:https://example.org/me.jpg", "", false},
        {"PHOTO;ENCODING=b:Q!JD", "", false},
    };
    for (const auto &c : cases) {
        const QList<VCard> cards
            = VCard::parse(QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\n") + c.line + "\r\nEND:VCARD\r\n");
        ASSERT_EQ(cards.size(), 1) << c.line;
        const VCard &card = cards.first();
        ASSERT_GE(card.indexOf("PHOTO"), 0) << c.line;
        // Starts as the opposite of the expected answer, so the check below fails if binary()
        // leaves it alone.
        bool ok = !c.ok;
        EXPECT_EQ(VCard::binary(card.properties()[card.indexOf("PHOTO")], &ok), c.picture) << c.line;
        EXPECT_EQ(ok, c.ok) << c.line;
    }
}

TEST(VCardTest, TextIsEscapedAndSplitAsVCardThreeWantsIt)
{
    // CR LF becomes a single \n escape, and the control character 01 is dropped.
    EXPECT_EQ(VCard::escape("a,b;c\\d\ne\r\nf\x01g"), "a\\,b\\;c\\\\d\\ne\\nfg");
    // Both \n and \N give a line break and \: gives a colon, but an unknown escape such as \x
    // keeps its backslash.
    EXPECT_EQ(VCard::unescape("a\\,b\\;c\\\\d\\ne\\Nf\\:g\\x"), "a,b;c\\d\ne\nf:g\\x");
    // Splitting comes before unescaping, so an escaped semicolon stays inside its part. Six
    // separators give seven parts, empty ones included.
    EXPECT_EQ(VCard::components(";;Main St\\; Apt 2;Town\\,ship;;1;"),
              (QStringList {"", "", "Main St; Apt 2", "Town,ship", "", "1", ""}));
    EXPECT_EQ(VCard::components("Family,Choir\\,Alto", QLatin1Char(',')), (QStringList {"Family", "Choir,Alto"}));

    // A long line made here is folded at 75 octets without splitting a character.
    VCard card = VCard::parse("BEGIN:VCARD\r\nEND:VCARD\r\n").first();
    // Each of these characters takes two bytes in UTF-8, so the value alone is 200 octets and has
    // to be folded.
    const QString value = QString(100, QChar(0x00E5));
    const QByteArray bytes = card.bytesOf(VCard::makeProperty({}, "NOTE", {}, value));
    // Splitting at LF leaves the CR on the line, so 75 octets may show up as 76.
    for (const QByteArray &line : bytes.split('\n'))
        EXPECT_LE(line.size(), 76);
    const QList<VCard> back = VCard::parse("BEGIN:VCARD\r\n" + bytes + "END:VCARD\r\n");
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(VCard::text(back.first().properties()[1]), value);
}

} // namespace vcard_test
