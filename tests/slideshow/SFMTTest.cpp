/*
 * Checks the SFMT generator number for number against a stored reference file, whose parser starts
 * a new list at each "init_" heading and puts the numbers that follow into it.
 */
#include "TestSupport.h"

#include <SFMT.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// The two output blocks of the reference file: after init_gen_rand(1234) and after init_by_array.
QList<QList<quint32>> referenceBlocks()
{
    QFile file(testsupport::fixturePath(QStringLiteral("random/SFMT.19937.out.txt")));
    QList<QList<quint32>> blocks;
    if (!file.open(QIODevice::ReadOnly))
        return blocks;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1String("init_"))) {
            blocks.append(QList<quint32>());
            continue;
        }
        // Text ahead of the first heading is dropped, as there is no list yet for last() to
        // return.
        if (blocks.isEmpty())
            continue;
        for (const QString &word : line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            blocks.last().append(word.toUInt());
    }
    return blocks;
}

} // namespace

TEST(SFMT, ReproducesBothReferenceBlocks)
{
    const QList<QList<quint32>> blocks = referenceBlocks();
    // The loops below index by position, so a file that is unreadable (no blocks) or cut short has
    // to stop the test here.
    ASSERT_EQ(blocks.size(), 2);
    ASSERT_EQ(blocks[0].size(), 1000);
    ASSERT_EQ(blocks[1].size(), 1000);

    SFMT sfmt;
    sfmt.init_gen_rand(1234);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(sfmt.gen_rand32(), blocks[0][i]) << "init_gen_rand output " << i;

    // Seeds the same object again after 1000 draws, so nothing of the first sequence may show in
    // the second.
    sfmt.init_by_array({0x1234, 0x5678, 0x9abc, 0xdef0});
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(sfmt.gen_rand32(), blocks[1][i]) << "init_by_array output " << i;
}
