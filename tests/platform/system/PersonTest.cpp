/*
 * Checks how a Person is read from vCard text, changed through its properties and written back as
 * bytes. Most tests start from a card in the fixtures, take a multi-value out with multi(), edit
 * that copy and hand it back with setValueForProperty(), then look at vCardRepresentation().
 * Comparing the lines before and after with linesOnlyIn() shows that an edit leaves the rest of
 * the card alone. The remaining tests build a person from nothing and read it back, or feed in
 * text that has to be refused or kept in its older format.
 */
#include "Person.h"
#include "AddressBookConstants.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A file that cannot be opened gives an empty array and no failure here; it shows up in the
// caller's assertions.
QByteArray fixture(const QString &name)
{
    QFile file(testsupport::fixturePath("contacts/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A property that is unset or holds another type gives a default-constructed MultiValue, so the
// tests check count() before they rely on positions.
MultiValue multi(const Person &person, const QString &property)
{
    return person.valueForProperty(property).value<MultiValue>();
}

// The lines of a card that are not in the other, and the other way round.
QList<QByteArray> linesOnlyIn(const QByteArray &a, const QByteArray &b)
{
    // Lines are compared before trimming, so a changed line ending counts as a difference;
    // trimming only drops the carriage return left by splitting at the newline. A line that merely
    // moved, or that occurs a different number of times in both cards, is not reported.
    QList<QByteArray> only;
    const QList<QByteArray> other = b.split('\n');
    for (const QByteArray &line : a.split('\n'))
        if (!other.contains(line))
            only.append(line.trimmed());
    return only;
}

TEST(PersonTest, ReadsNamesLabelsAndAddressesFromACard)
{
    const PersonPtr anna = Person::fromVCardRepresentation(fixture("anna-berg.vcf"));
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->valueForProperty(kABFirstNameProperty).toString(), "Anna");
    EXPECT_EQ(anna->valueForProperty(kABLastNameProperty).toString(), "Berg");
    EXPECT_EQ(anna->valueForProperty(kABNoteProperty).toString(), "Sings alto, plays cello.\nMet 2004.");
    // A property the card lacks comes back as an invalid QVariant, which callers can tell from an
    // empty string.
    EXPECT_FALSE(anna->valueForProperty(kABOrganizationProperty).isValid());

    const MultiValue emails = multi(*anna, kABEmailProperty);
    ASSERT_EQ(emails.count(), 2);
    EXPECT_EQ(emails.labelAtIndex(0), kABEmailHomeLabel);
    // A custom label spelled "home" stays plain text and is not turned into the built-in home
    // label; the phones below show the same with "mobile".
    EXPECT_EQ(emails.labelAtIndex(1), "home");
    const MultiValue phones = multi(*anna, kABPhoneProperty);
    ASSERT_EQ(phones.count(), 2);
    EXPECT_EQ(phones.labelAtIndex(0), kABPhoneMobileLabel);
    EXPECT_EQ(phones.labelAtIndex(1), "mobile");
    const MultiValue addresses = multi(*anna, kABAddressProperty);
    ASSERT_EQ(addresses.count(), 2);
    // Comparing whole maps also proves that no further keys are present, such as an empty one for
    // an unused address field.
    EXPECT_EQ(addresses.valueAtIndex(1).toMap(),
              (QVariantMap {{kABAddressStreetKey, "Sommarvägen 3"},
                            {kABAddressCityKey, "Öregrund"},
                            {kABAddressStateKey, "Uppland"},
                            {kABAddressZIPKey, "742 42"},
                            {kABAddressCountryKey, "Sweden"}}));
    EXPECT_TRUE(anna->readOnlyReason().isEmpty());
    EXPECT_FALSE(anna->hasUnsavedChanges());
    // Identifiers tell entries apart.
    EXPECT_NE(emails.identifierAtIndex(0), emails.identifierAtIndex(1));
    EXPECT_EQ(emails.indexForIdentifier(emails.identifierAtIndex(1)), 1);
    EXPECT_EQ(emails.indexForIdentifier("no such entry"), MultiValue::NotFound);
}

TEST(PersonTest, ChangingOneEntryRewritesThatLineOnly)
{
    const QByteArray original = fixture("anna-berg.vcf");
    const PersonPtr anna = Person::fromVCardRepresentation(original);
    ASSERT_TRUE(anna);
    // An untouched card is written back byte for byte, which is what makes the line comparisons
    // below meaningful.
    EXPECT_EQ(anna->vCardRepresentation(), original);

    MultiValue emails = multi(*anna, kABEmailProperty);
    emails.replaceValueAtIndex(1, "anna@choir.example");
    ASSERT_TRUE(anna->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty));
    EXPECT_TRUE(anna->hasUnsavedChanges());
    const QByteArray changed = anna->vCardRepresentation();
    // The item1 prefix ties the address to its separate label line. That label line appears in
    // neither list, so the link survives the edit.
    EXPECT_EQ(linesOnlyIn(changed, original), QList<QByteArray> {"item1.EMAIL;TYPE=INTERNET:anna@choir.example"});
    EXPECT_EQ(linesOnlyIn(original, changed), QList<QByteArray> {"item1.EMAIL;TYPE=INTERNET:anna.berg@choir.example"});
}

TEST(PersonTest, LabelsChangeBetweenTypesAndLabelLines)
{
    const QByteArray original = fixture("anna-berg.vcf");
    const PersonPtr anna = Person::fromVCardRepresentation(original);
    ASSERT_TRUE(anna);
    MultiValue phones = multi(*anna, kABPhoneProperty);
    // A built-in label is written as a TYPE parameter, a custom one as an X-ABLabel line joined to
    // its value by a group prefix. Changing between the two kinds therefore changes the number of
    // lines, not just their text.
    phones.replaceLabelAtIndex(0, "Summer house"); // built-in mobile -> custom
    phones.replaceLabelAtIndex(1, kABPhoneMobileLabel); // custom "mobile" -> built-in
    phones.addValue("+46 8 555", kABPhoneWorkLabel);
    anna->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty);
    MultiValue emails = multi(*anna, kABEmailProperty);
    emails.removeValueAndLabelAtIndex(1);
    anna->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);

    const QByteArray changed = anna->vCardRepresentation();
    // The first phone gains a group for its new label, item3, which clashes with neither the
    // email's item1 nor the other phone's item2. The second phone keeps its item2 prefix although
    // its label line is gone, and the added phone needs no group because its label is built in.
    EXPECT_EQ(linesOnlyIn(changed, original),
              (QList<QByteArray> {"item3.TEL:+46 70 111 11 11", "item3.X-ABLabel:Summer house",
                                  "item2.TEL;TYPE=CELL:+46 70 222 22 22", "TEL;TYPE=WORK:+46 8 555"}));
    // Removing the email takes its label line along, so no X-ABLabel is left pointing at nothing.
    EXPECT_EQ(
        linesOnlyIn(original, changed),
        (QList<QByteArray> {"item1.EMAIL;TYPE=INTERNET:anna.berg@choir.example", "item1.X-ABLabel:home",
                            "TEL;TYPE=CELL:+46 70 111 11 11", "item2.TEL:+46 70 222 22 22", "item2.X-ABLabel:mobile"}));

    // Read back, the labels are the ones set.
    const PersonPtr back = Person::fromVCardRepresentation(changed);
    ASSERT_TRUE(back);
    const MultiValue read = multi(*back, kABPhoneProperty);
    ASSERT_EQ(read.count(), 3);
    EXPECT_EQ(read.labelAtIndex(0), "Summer house");
    EXPECT_EQ(read.labelAtIndex(1), kABPhoneMobileLabel);
    EXPECT_EQ(read.labelAtIndex(2), kABPhoneWorkLabel);
}

TEST(PersonTest, ANewPersonReadsBackWhatWasSet)
{
    const PersonPtr person = Person::create();
    // Semicolons, commas and line breaks have a meaning of their own in a vCard, so these values
    // come back intact only if writing escapes them and reading undoes it.
    person->setValueForProperty(QStringLiteral("Zoë; \"Z\""), kABFirstNameProperty);
    person->setValueForProperty(QStringLiteral("O'Brien, Jr."), kABLastNameProperty);
    person->setValueForProperty(QStringLiteral("line one\nline two"), kABNoteProperty);
    MultiValue emails;
    emails.addValue("zoe@example.org", kABEmailHomeLabel);
    emails.addValue("z@example.org", "Other");
    person->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
    MultiValue addresses;
    // The semicolon sits inside one part of a structured value; unescaped, it would push "Bis"
    // into the next address field.
    addresses.addValue(QVariantMap {{kABAddressStreetKey, "1 Rue; Bis"}, {kABAddressCityKey, "Nîmes"}}, kABHomeLabel);
    person->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    EXPECT_TRUE(person->setImageData(png));
    // Bytes that do not decode as an image are refused and the picture set before stays, as the
    // comparison with png further down confirms.
    EXPECT_FALSE(person->setImageData("not an image"));

    const QByteArray card = person->vCardRepresentation();
    EXPECT_TRUE(card.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
    const PersonPtr back = Person::fromVCardRepresentation(card);
    ASSERT_TRUE(back);
    for (const QString &property : {kABFirstNameProperty, kABLastNameProperty, kABNoteProperty})
        EXPECT_EQ(back->valueForProperty(property), person->valueForProperty(property)) << qPrintable(property);
    const MultiValue readEmails = multi(*back, kABEmailProperty);
    ASSERT_EQ(readEmails.count(), 2);
    EXPECT_EQ(readEmails.labelAtIndex(0), kABEmailHomeLabel);
    EXPECT_EQ(readEmails.labelAtIndex(1), "Other");
    EXPECT_EQ(multi(*back, kABAddressProperty).valueAtIndex(0), addresses.valueAtIndex(0));
    EXPECT_EQ(back->imageData(), png);
    EXPECT_EQ(back->uniqueId(), person->uniqueId());
    // And the same bytes again.
    EXPECT_EQ(back->vCardRepresentation(), card);
}

TEST(PersonTest, UnreadableTextAndOtherVersionsAreTold)
{
    QString error;
    // The byte E9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence that the following
    // "r" cannot continue. The whole card is refused instead of being read with a damaged name.
    EXPECT_FALSE(
        Person::fromVCardRepresentation("BEGIN:VCARD\r\nVERSION:3.0\r\nN:B\xE9rg;Anna;;;\r\nEND:VCARD\r\n", &error));
    EXPECT_TRUE(error.contains("not valid text")) << qPrintable(error);
    // An unknown character set also fails the card, even though the bytes themselves are plain
    // ASCII.
    EXPECT_FALSE(
        Person::fromVCardRepresentation("BEGIN:VCARD\r\nN;CHARSET=X-UNKNOWN-SET:a;b;;;\r\nEND:VCARD\r\n", &error));

    const PersonPtr bjorn = Person::fromVCardRepresentation(fixture("bjorn.vcf"));
    ASSERT_TRUE(bjorn);
    EXPECT_EQ(bjorn->valueForProperty(kABFirstNameProperty).toString(), "Björn");
    // The older format writes the type as a bare CELL parameter, and it maps to the same built-in
    // label as TYPE=CELL.
    EXPECT_EQ(multi(*bjorn, kABPhoneProperty).labelAtIndex(0), kABPhoneMobileLabel);
    EXPECT_TRUE(bjorn->readOnlyReason().contains("2.1"));
    // A multi-value taken from another person claims none of this card's lines.
    const PersonPtr anna = Person::fromVCardRepresentation(fixture("anna-berg.vcf"));
    bjorn->setValueForProperty(anna->valueForProperty(kABEmailProperty), kABEmailProperty);
    const QByteArray card = bjorn->vCardRepresentation();
    // The phone line keeps its 2.1 spelling, so setting the emails does not convert the rest of
    // the card to 3.0.
    EXPECT_TRUE(card.contains("TEL;CELL:+45 20 44 44 44\r\n"));
    EXPECT_EQ(card.count("EMAIL"), 2);
}

} // namespace
