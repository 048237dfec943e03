/*
 * Drives the version queries with emulated system versions. The version is cached when it is read,
 * so a new emulated one counts only after a reload; the fixture therefore pairs the two calls in
 * run and again on teardown. The first test changes the version without a reload and still gets
 * the old answer.
 */
#include "KXOS.h"

#include "Gestalt.h"

#include <gtest/gtest.h>

namespace kxos_test {

struct KXOSTest : ::testing::Test
{
    // The emulated version and the cached one both outlive a test, so both are put back, the reset
    // first because the reload reads its result.
    ~KXOSTest() override
    {
        platform::resetEmulatedSystemVersion();
        KXOS::reloadVersionForTesting();
    }
    void run(int major, int minor, int bugFix)
    {
        platform::setEmulatedSystemVersion(major, minor, bugFix);
        KXOS::reloadVersionForTesting();
    }
};

TEST_F(KXOSTest, ReportsTheEmulatedVersionOnce)
{
    EXPECT_EQ(KXOS::version(), QStringLiteral("10.6.8"));
    qint32 packed = 0;
    ASSERT_EQ(platform::Gestalt(platform::gestaltSystemVersion, &packed), platform::noErr);
    // Each decimal digit takes one hex place: 10, 6 and 8 give 0x1068.
    EXPECT_EQ(packed, 0x1068);
    EXPECT_EQ(platform::Gestalt(platform::fourCharCode("xxxx"), &packed), platform::gestaltUndefSelectorErr);

    platform::setEmulatedSystemVersion(10, 4, 11); // read once: a later change of the answer is not seen
    quint8 major = 0, minor = 0, bugFix = 0;
    KXOS::versionMajor(&major, &minor, &bugFix);
    EXPECT_EQ(major, 10);
    EXPECT_EQ(minor, 6);
    EXPECT_EQ(bugFix, 8);
    // Null is allowed for components the caller does not want.
    KXOS::versionMajor(nullptr, nullptr, nullptr);
}

TEST_F(KXOSTest, ComparesOnlyTheGivenComponents)
{
    enum Check { Is, AtLeast, AtMost };
    // Components compare as numbers: 10.4 is not at least 10.10, though "4" sorts after "1" as
    // text. Components the text leaves out do not count, so 10.5.5 passes as Leopard.
    const struct
    {
        int major, minor, bugFix;
        Check check;
        const char *text;
        bool expected;
    } cases[] = {
        {10, 6, 0, AtLeast, "10.5.5", true},
        {10, 6, 0, AtLeast, KXOS_VersionSnowLeopard, true},
        {10, 6, 0, AtLeast, "10.6.1", false},
        {10, 6, 0, AtMost, KXOS_VersionLeopard, false},
        {10, 5, 5, Is, KXOS_VersionLeopard, true},
        {10, 5, 5, Is, "10.5.5", true},
        {10, 5, 5, Is, "10.5.4", false},
        {10, 4, 11, AtMost, KXOS_VersionTiger, true},
        {10, 4, 11, AtMost, "10.4.10", false},
        {10, 4, 11, AtLeast, "9", true},
        {10, 4, 11, AtLeast, "10.10", false},
        {10, 4, 11, Is, "10.4.11.7", true}, // beyond three: ignored
        {10, 4, 11, Is, "", false}, // an empty text reads as major 0
    };
    for (const auto &c : cases) {
        run(c.major, c.minor, c.bugFix);
        const QString text = QString::fromLatin1(c.text);
        const bool answer = c.check == Is ? KXOS::isVersion(text)
            : c.check == AtLeast          ? KXOS::isAtLeastVersion(text)
                                          : KXOS::isAtMostVersion(text);
        EXPECT_EQ(answer, c.expected) << KXOS::version().toStdString() << " check " << c.check << " " << c.text;
    }
    run(10, 4, 11);
    EXPECT_EQ(KXOS::version(), QStringLiteral("10.4.11"));
}

} // namespace kxos_test
