/*
 * Checks the transformers that registerKXValueTransformers makes available by name: what they
 * report about themselves, what they give in each direction, and that phone numbers survive a
 * round trip. Each test registers them first, so it can run alone or in any order; registering
 * again in the same process therefore has to be harmless. Lookups go through named(), and the
 * table-driven tests check its result for null before using it.
 */
#include "KXValueTransformers.h"

#include "ValueTransformer.h"

#include <gtest/gtest.h>

using platform::ValueTransformer;

namespace {

std::shared_ptr<ValueTransformer> named(const char *name)
{
    return ValueTransformer::valueTransformerForName(QString::fromLatin1(name));
}

} // namespace

TEST(ValueTransformersTest, RegisteredByNameWithTheirClassAndReversibility)
{
    registerKXValueTransformers();
    const struct
    {
        const char *name;
        // The emptiness check reports a number, 0 or 1, and not a bool, so its class is the same
        // as that of the index transformer.
        QMetaType outputClass;
        bool reversible;
    } cases[] = {
        {"KXIndexTransformer", QMetaType::fromType<qlonglong>(), true},
        {"KXIsNotNilEmptyTransformer", QMetaType::fromType<qlonglong>(), false},
        {"KXPhoneTransformer", QMetaType::fromType<QString>(), true},
        {"KXStringArrayTransformer", QMetaType::fromType<QVariantList>(), true},
    };
    for (const auto &c : cases) {
        auto t = named(c.name);
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->transformedValueClass(), c.outputClass) << c.name;
        EXPECT_EQ(t->allowsReverseTransformation(), c.reversible) << c.name;
    }
    EXPECT_FALSE(named("NoSuchTransformer"));
}

TEST(ValueTransformersTest, TransformBothWays)
{
    registerKXValueTransformers();
    enum Direction { Forward, Reverse };
    // An invalid QVariant plays the part of nil. It differs from a variant holding an empty
    // QString, which is valid and has a type, so both are tried as input.
    const QVariant nil;
    const struct
    {
        const char *name;
        // Reverse is also called on the transformer that does not allow it, which then gives nil.
        Direction direction;
        QVariant input;
        // The index goes up by one forwards and down by one backwards, with nil counted as 0. A
        // phone number is grouped only at 7 or 10 characters; reversing drops the plus, spaces and
        // punctuation. The string array wraps one string in a list, and reversing takes the first
        // element, or gives nil for an empty list or something that is no list.
        QVariant expected;
    } cases[] = {
        {"KXIndexTransformer", Forward, 0, qlonglong(1)},
        {"KXIndexTransformer", Forward, nil, qlonglong(1)},
        {"KXIndexTransformer", Forward, QStringLiteral("4"), qlonglong(5)},
        {"KXIndexTransformer", Reverse, 3, qlonglong(2)},
        {"KXIsNotNilEmptyTransformer", Forward, nil, qlonglong(0)},
        {"KXIsNotNilEmptyTransformer", Forward, QString(), qlonglong(0)},
        {"KXIsNotNilEmptyTransformer", Forward, QVariantList(), qlonglong(0)},
        {"KXIsNotNilEmptyTransformer", Forward, QByteArray(), qlonglong(0)},
        {"KXIsNotNilEmptyTransformer", Forward, 0, qlonglong(1)}, // a zero number is a value
        {"KXIsNotNilEmptyTransformer", Forward, QStringLiteral("x"), qlonglong(1)},
        {"KXIsNotNilEmptyTransformer", Forward, QVariantList {1}, qlonglong(1)},
        {"KXIsNotNilEmptyTransformer", Reverse, qlonglong(1), nil},
        {"KXPhoneTransformer", Forward, QStringLiteral("5551234"), QStringLiteral("555-1234")},
        {"KXPhoneTransformer", Forward, QStringLiteral("5551234567"), QStringLiteral("(555) 123-4567")},
        {"KXPhoneTransformer", Forward, QStringLiteral("abcdefg"), QStringLiteral("abc-defg")}, // only length counts
        {"KXPhoneTransformer", Forward, QStringLiteral("12345"), QStringLiteral("12345")},
        {"KXPhoneTransformer", Forward, QStringLiteral("+1 555 123 4567"), QStringLiteral("+1 555 123 4567")},
        {"KXPhoneTransformer", Forward, nil, nil},
        {"KXPhoneTransformer", Reverse, QStringLiteral("555-1234"), QStringLiteral("5551234")},
        {"KXPhoneTransformer", Reverse, QStringLiteral("+1 555 123 4567"), QStringLiteral("15551234567")},
        {"KXPhoneTransformer", Reverse, QStringLiteral("(555) 123-4567"), QStringLiteral("5551234567")},
        {"KXStringArrayTransformer", Forward, QStringLiteral("Ann"), QVariantList {QStringLiteral("Ann")}},
        {"KXStringArrayTransformer", Forward, QString(), QVariantList()},
        {"KXStringArrayTransformer", Forward, nil, QVariantList()},
        {"KXStringArrayTransformer", Reverse, QVariantList {QStringLiteral("a"), QStringLiteral("b")},
         QStringLiteral("a")},
        {"KXStringArrayTransformer", Reverse, QVariantList(), nil},
        {"KXStringArrayTransformer", Reverse, nil, nil},
        {"KXStringArrayTransformer", Reverse, QStringLiteral("not an array"), nil},
    };
    for (const auto &c : cases) {
        auto t = named(c.name);
        ASSERT_TRUE(t) << c.name;
        const QVariant out
            = c.direction == Forward ? t->transformedValue(c.input) : t->reverseTransformedValue(c.input);
        EXPECT_EQ(out, c.expected) << c.name << (c.direction == Forward ? " forward " : " reverse ")
                                   << c.input.toString().toStdString();
    }
}

TEST(ValueTransformersTest, PhoneNumbersShownAndStoredRoundTrip)
{
    registerKXValueTransformers();
    auto phone = named("KXPhoneTransformer");
    // Only the two lengths that get grouped are tried: 5551234 is shown as 555-1234 and comes back
    // as 5551234. A number stored with a plus or spaces would not return unchanged, since
    // reversing drops them.
    for (const QString &stored : {QStringLiteral("5551234"), QStringLiteral("5551234567")})
        EXPECT_EQ(phone->reverseTransformedValue(phone->transformedValue(stored)).toString(), stored);
}
