#include "PeopleRecord.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

// What the user said is written at once and read back by the next run, by identifiers alone.
TEST(PeopleRecordTest, RejectionsAndDatesOfBirthComeBackAfterARestart)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("people"));
    PeopleRecord record;
    EXPECT_FALSE(record.load(dir).read);
    EXPECT_TRUE(record.setRejected(12, 3, true));
    EXPECT_TRUE(record.setRejected(14, 3, true));
    EXPECT_TRUE(record.setRejected(14, 3, false));
    EXPECT_TRUE(record.setBornOn(3, QDate(2019, 4, 2)));
    EXPECT_TRUE(record.setBornOn(5, QDate(1980, 1, 1)));
    EXPECT_TRUE(record.setBornOn(5, std::nullopt));

    PeopleRecord again;
    EXPECT_TRUE(again.load(dir).read);
    EXPECT_EQ(again.rejected(), (std::set<std::pair<double, double>> {{12, 3}}));
    EXPECT_EQ(again.bornOn(3), QDate(2019, 4, 2));
    EXPECT_EQ(again.bornOn(5), std::nullopt);
    // A photo taken the day before the birth lies before it; one of that day does not.
    const double born = again.bornNumbers().at(3);
    EXPECT_LT(PeopleRecord::numberForBirth(QDate(2019, 4, 1)), born);
    EXPECT_EQ(PeopleRecord::numberForBirth(QDate(2019, 4, 2)), born);
}

// A file that cannot be taken as a record is moved aside as it was, the record starts empty and the next change
// writes a good file; nothing is lost of the kept copy.
TEST(PeopleRecordTest, AFileThatCannotBeReadIsKeptAsideAndTheRecordStartsAgain)
{
    const QByteArray good = PeopleRecord::encode({{12, 3}}, {{3, QDate(2019, 4, 2)}});
    const struct
    {
        const char *what;
        QByteArray bytes;
    } rows[] = {
        {"cut short", good.left(good.size() / 2)},
        {"empty", QByteArray()},
        {"a later version", QByteArray(good).replace("\"version\": 1", "\"version\": 2")},
        {"not a record of people", R"({"made": {}, "version": 1})"},
        {"an identifier that is no number", QByteArray(good).replace("12,", "\"twelve\",")},
        {"a date that is no date", QByteArray(good).replace("2019-04-02", "2019-13-45")},
        {"not JSON at all", QByteArray("\x89PNG\r\n\x1a\n", 8)},
    };
    ASSERT_TRUE(good.contains("\"version\": 1") && good.contains("12,") && good.contains("2019-04-02"));
    for (const auto &row : rows) {
        const QString dir = testsupport::makeTempDir(QStringLiteral("people"));
        const QString path = QDir(dir).filePath(QLatin1String(PeopleRecord::FileName));
        testsupport::writeFile(path, row.bytes);
        PeopleRecord record;
        const PeopleRecord::LoadOutcome outcome = record.load(dir);
        EXPECT_FALSE(outcome.read) << row.what;
        EXPECT_EQ(outcome.keptAs, path + QStringLiteral(".unreadable")) << row.what;
        EXPECT_EQ(testsupport::readFile(outcome.keptAs), row.bytes) << row.what;
        EXPECT_TRUE(record.rejected().empty()) << row.what;
        EXPECT_TRUE(record.setRejected(7, 1, true)) << row.what;
        PeopleRecord again;
        EXPECT_TRUE(again.load(dir).read) << row.what;
        EXPECT_TRUE(again.isRejected(7, 1)) << row.what;
    }
    // A folder in the file's place is not read, and stays; the record is only in memory then.
    const QString dir = testsupport::makeTempDir(QStringLiteral("people"));
    QDir(dir).mkdir(QLatin1String(PeopleRecord::FileName));
    PeopleRecord record;
    EXPECT_FALSE(record.load(dir).read);
    EXPECT_FALSE(record.setRejected(7, 1, true));
    EXPECT_TRUE(record.isRejected(7, 1));
}
