/*
 * Checks how a person's phone numbers, e-mail addresses and postal addresses are kept under
 * labels, and how a full name is split into a first and a last name. An add function returns the
 * identifier of the new entry, or an empty string when it adds nothing; the tests use that
 * identifier to read the label back or to replace the entry. A label may be stored as a plain word
 * or in the address book's built-in form, and a search by plain word has to find both.
 */
#include "KXPersonAdditions.h"

#include <AddressBookConstants.h>
#include <MultiValue.h>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Reads the label from the stored MultiValue itself, not through the functions under test. The
// identifier has to be one the property holds, so callers first check that it is not empty.
QString labelOf(const Person &person, const QString &property, const QString &identifier)
{
    const MultiValue values = person.valueForProperty(property).value<MultiValue>();
    return values.labelAtIndex(values.indexForIdentifier(identifier));
}

TEST(KXPersonAdditionsTest, PlainLabelsMatchThemselvesAndTheirBuiltInForm)
{
    // Case is ignored when the entry has the built-in form, so the built-in Home Fax matches "home
    // fAX"; a plain entry has to match exactly, so "Home" does not match "home".
    const struct
    {
        QString entry;
        QString label;
        bool matches;
    } cases[] = {
        {"home", "home", true},
        {kABHomeLabel, "home", true},
        {kABPhoneMobileLabel, "mobile", true},
        {"_$!<Home Fax>!$_", "home fAX", true},
        {"Home", "home", false},
        {kABWorkLabel, "home", false},
        {"mobile", "Mobile", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(labelMatches(c.entry, c.label), c.matches) << qPrintable(c.entry) << " / " << qPrintable(c.label);

    const PersonPtr person = Person::create();
    // With no e-mail entry at all the result is an absent value; once entries exist, a label that
    // none of them has gives an empty list instead.
    EXPECT_FALSE(emailsForLabel(*person, "home").has_value());
    EXPECT_FALSE(emailDicts(*person).has_value());
    addEmail(*person, "a@example.org", 0);
    addEmail(*person, "b@example.org", 2, "home");
    addEmail(*person, "c@example.org", 1);
    EXPECT_EQ(emailsForLabel(*person, "home"), (QStringList {"a@example.org", "b@example.org"}));
    EXPECT_EQ(emailsForLabel(*person, "mobile"), QStringList());
    EXPECT_EQ(emails(*person), (QStringList {"a@example.org", "b@example.org", "c@example.org"}));
    EXPECT_EQ(emailDicts(*person)->size(), 3);
}

TEST(KXPersonAdditionsTest, LabelTypesPickTheLabelOrAddNothing)
{
    // E-mail and postal addresses share these cases: 0 is home, 1 is work and 2 takes the given
    // name, or "Other" when that is null. Types 3 and -1 add nothing.
    const struct
    {
        const char *what;
        int type;
        QString name;
        QString label; // null: nothing added
    } emailCases[] = {
        {"email 0", 0, "x", kABEmailHomeLabel}, {"email 1", 1, "", kABEmailWorkLabel},
        {"email 2", 2, "home", "home"},         {"email 2 unnamed", 2, QString(), "Other"},
        {"email 3", 3, "home", QString()},      {"email -1", -1, "home", QString()},
    };
    for (const auto &c : emailCases) {
        const PersonPtr person = Person::create();
        const QString id = addEmail(*person, "a@example.org", c.type, c.name);
        EXPECT_EQ(id.isEmpty(), c.label.isNull()) << c.what;
        if (!id.isEmpty()) {
            EXPECT_EQ(labelOf(*person, kABEmailProperty, id), c.label) << c.what;
        }
        const PersonPtr withAddress = Person::create();
        const QString addressId = addAddress(*withAddress, {{kABAddressCityKey, "Visby"}}, c.type, c.name);
        EXPECT_EQ(addressId.isEmpty(), c.label.isNull()) << c.what;
        if (!addressId.isEmpty()) {
            EXPECT_EQ(labelOf(*withAddress, kABAddressProperty, addressId), c.label) << c.what;
        }
    }
    // Type 2 is the mobile label for phones, which moves the named label to 3 and makes 4 the type
    // that adds nothing.
    const struct
    {
        int type;
        QString name;
        QString label;
    } phoneCases[] = {
        {0, "x", kABPhoneHomeLabel}, {1, "x", kABPhoneWorkLabel}, {2, QString(), kABPhoneMobileLabel},
        {3, "mobile", "mobile"},     {4, "mobile", QString()},
    };
    for (const auto &c : phoneCases) {
        const PersonPtr person = Person::create();
        const QString id = addPhoneNumber(*person, "+46 1", c.type, c.name);
        EXPECT_EQ(id.isEmpty(), c.label.isNull()) << c.type;
        if (!id.isEmpty()) {
            EXPECT_EQ(labelOf(*person, kABPhoneProperty, id), c.label) << c.type;
        }
    }
}

// A null value or a null label leaves that part of the entry as it was, and null for both removes
// the entry. An identifier that the property does not hold gives false.
TEST(KXPersonAdditionsTest, ReplaceChangesRemovesOrRefuses)
{
    const PersonPtr person = Person::create();
    const QString first = addPhoneNumber(*person, "+46 1", 2);
    const QString second = addPhoneNumber(*person, "+46 2", 3, "mobile");

    EXPECT_FALSE(replacePhoneNumber(*person, "+46 9", QString(), "no such entry"));
    EXPECT_TRUE(replacePhoneNumber(*person, "+46 3", QString(), first));
    EXPECT_TRUE(replacePhoneNumber(*person, QVariant(), "Cabin", second));
    const QVariantList tables = phoneNumbers(*person);
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].toMap().value("value"), "+46 3");
    EXPECT_EQ(tables[0].toMap().value("label"), kABPhoneMobileLabel);
    EXPECT_EQ(tables[1].toMap().value("value"), "+46 2");
    EXPECT_EQ(tables[1].toMap().value("label"), "Cabin");
    // A changed entry keeps its identifier, so one returned by an add function stays usable after
    // a replacement.
    EXPECT_EQ(tables[1].toMap().value("identifier"), second);

    EXPECT_TRUE(replacePhoneNumber(*person, QVariant(), QString(), first));
    EXPECT_EQ(phoneNumbersForLabel(*person, "Cabin"), QStringList {"+46 2"});
    EXPECT_TRUE(replacePhoneNumber(*person, QVariant(), QString(), second));
    EXPECT_TRUE(phoneNumbers(*person).isEmpty());
    EXPECT_FALSE(replaceEmail(*person, "a@example.org", QString(), first));
}

// The outer words become first and last name and the middle ones are dropped: "  Anna Maria Berg "
// gives "Anna" and "Berg". A single word leaves the last name alone, and a blank name empties the
// first name, so the full name then reads " Kept" with its joining space.
TEST(KXPersonAdditionsTest, FullNameIsWrittenAsFirstAndLastWord)
{
    const struct
    {
        QString lastBefore;
        QString name;
        QString first;
        QString last;
        QString full;
    } cases[] = {
        {"", "  Anna Maria Berg ", "Anna", "Berg", "Anna Berg"},
        {"Kept", "Anna", "Anna", "Kept", "Anna Kept"},
        {"", "Anna", "Anna", "", "Anna"},
        {"Kept", "   ", "", "Kept", " Kept"},
        {"", "Anna  Berg", "Anna", "Berg", "Anna Berg"},
    };
    for (const auto &c : cases) {
        const PersonPtr person = Person::create();
        setLastName(*person, c.lastBefore);
        setFullName(*person, c.name);
        EXPECT_EQ(firstName(*person), c.first) << qPrintable(c.name);
        EXPECT_EQ(lastName(*person), c.last) << qPrintable(c.name);
        EXPECT_EQ(fullName(*person), c.full) << qPrintable(c.name);
    }
}

} // namespace
