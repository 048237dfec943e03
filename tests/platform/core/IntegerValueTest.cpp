/*
 * Checks a table of variants against the 64-bit integer read from each; nil, a list and text
 * without a leading number give 0.
 */
#include "IntegerValue.h"

#include <gtest/gtest.h>

TEST(IntegerValueTest, ReadsNumbersAndTextsAsThePlatformDoes)
{
    // Fractions are cut toward zero, so -3.9 gives -3, and text too large for 64 bits gives the
    // maximum.
    const struct
    {
        QVariant value;
        qint64 expected;
    } cases[] = {
        {QVariant(), 0},
        {QVariant(true), 1},
        {QVariant(3.9), 3},
        {QVariant(-3.9), -3},
        {QVariant(qlonglong(1) << 40), qlonglong(1) << 40},
        {QStringLiteral("  42abc"), 42},
        {QStringLiteral("-7"), -7},
        {QStringLiteral("+8"), 8},
        {QStringLiteral("3.7"), 3},
        {QStringLiteral("x1"), 0},
        {QStringLiteral(""), 0},
        {QStringLiteral("99999999999999999999999"), std::numeric_limits<qint64>::max()},
        {QVariant(QVariantList {1}), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::integerValue(c.value), c.expected) << c.value.toString().toStdString();
}
