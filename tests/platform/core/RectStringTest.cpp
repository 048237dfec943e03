/*
 * Holds rectFromString() to a slow but plain reference, a regular expression followed by Qt's
 * number parsing. expectAsDefined() gives one text to both and demands the same verdict and the
 * same four numbers, bit for bit. It is fed first with texts at the borders of the form, then with
 * random rectangles written by stringFromRect(), which must also read back equal.
 */
#include "RectString.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// The form's definition: the pattern and Qt's reading of each number. The quick reading of the common form
// must answer as this does for every text.
QRectF byDefinition(const QString &text, bool *ok)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\{\s*\{\s*([^,{}\s]+)\s*,\s*([^,{}\s]+)\s*\}\s*,\s*\{\s*([^,{}\s]+)\s*,\s*([^,{}\s]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    double values[4] = {};
    *ok = match.hasMatch();
    // Stops at the first number that fails, since a later success would overwrite ok.
    for (int i = 0; *ok && i < 4; ++i)
        values[i] = match.captured(i + 1).toDouble(ok);
    return *ok ? QRectF(values[0], values[1], values[2], values[3]) : QRectF();
}

bool sameBits(double a, double b)
{
    // Comparing bytes tells -0 from 0 and lets a NaN equal itself, neither of which == does.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectAsDefined(const QString &text)
{
    bool expectedOk = false;
    const QRectF expected = byDefinition(text, &expectedOk);
    // Starts as the wrong answer, so a reader that forgets to set it fails.
    bool ok = !expectedOk;
    const QRectF rect = platform::rectFromString(text, &ok);
    EXPECT_EQ(ok, expectedOk) << text.toStdString();
    EXPECT_TRUE(sameBits(rect.x(), expected.x()) && sameBits(rect.y(), expected.y())
                && sameBits(rect.width(), expected.width()) && sameBits(rect.height(), expected.height()))
        << text.toStdString();
}

} // namespace

TEST(RectStringTest, ReadsEveryTextAsTheFormDefinesIt)
{
    const char16_t *texts[] = {
        u"{{1, 2}, {3, 4}}",
        u"{{0.1, 0.2}, {0.25, 0.333333333333333314829616256247}}",
        u"  {{-0.5e-3,2E+2},{3.25 ,\t4}}\n",
        u"{ { 1 , 2 } , { 3 , 4 } }",
        u"\v{{1,2},{3,4}}\f\r",
        u"{{-0, 0}, {1e22, 123456789012345678901234567890}}",
        u"{{4.9406564584124654e-324, 2.2250738585072014e-308}, {1.7976931348623157e308, 1}}",
        u"{{1e400, 2}, {3, 4}}", // too large
        u"{{1e-400, 2}, {3, 4}}", // too small to be anything but zero
        u"{{+1, .5}, {3., 4}}",
        u"{{inf, nan}, {3, 4}}",
        u"{{1, 2}, {3, 4x}}",
        u"{{1, 2}, {3, 4}} x",
        u"{{1, 2}, {3, 4}",
        u"{{1, 2, {3, 4}}",
        u"{{1 2}, {3, 4}}",
        u"{{1, 2}, {3, -}}",
        u"{{1, 2}, {3, 4e}}",
        u"{{1, 2}, {3, 1.2.3}}",
        u"{{1, 2}, {3, --4}}",
        u"{{1,2},{3,4}}{",
        u"{{\u00a01, 2}, {3, 4}}", // no space outside ASCII
        u"{{\u0661, 2}, {3, 4}}", // nor digits
        u"{{1, 2}, {3, 00000000000000000000000000000000000000000000000000000000000000000000000000004}}",
        u"",
        u"{}",
    };
    for (const char16_t *text : texts)
        expectAsDefined(QString::fromUtf16(text));

    // The texts the library writes, numbers of every size.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 2000; ++i) {
        // Covers fractions, large and tiny negatives, and values scaled by powers of two; the
        // fixed seed repeats the same sequence on each run.
        const QRectF rect(unit(random), -unit(random) * std::pow(10.0, exponent(random)), unit(random) * 1e6,
                          std::ldexp(unit(random), exponent(random)));
        const QString text = platform::stringFromRect(rect);
        expectAsDefined(text);
        bool ok = false;
        EXPECT_EQ(platform::rectFromString(text, &ok), rect) << text.toStdString();
        EXPECT_TRUE(ok);
    }
}
