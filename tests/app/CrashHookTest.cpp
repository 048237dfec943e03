// The crash hook in a forked child: the handled signals start the reporter with the setting in force
// before, leave the setting at "none", write a crash log and end the child by SIGABRT.
#include "CrashHook.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace crash_hook_test {

// A reporter that writes the arguments it got beside itself.
QString writeFakeReporter(const QString &folder)
{
    const QString path = folder + QStringLiteral("/VRKCrashReporter");
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    // printf repeats its format for each argument, so the single argument developer is recorded as
    // "developer|" and a second one would show after the bar. The text goes to a .tmp name first
    // and is then renamed, so a test polling for the .args file never reads it half written.
    script.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\"\n");
    script.close();
    // Without the owner's execute bit the script could not be started as a program.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Forks a child that installs the hook with the reporter path and raises the signal; answers the child's
// wait status.
int crashChild(const QString &reporter, int signalNumber, const QString &secondSetUp = QString(),
               const char *timeZone = nullptr)
{
    // Both paths are turned into bytes before the fork, so the child has only to pass on pointers
    // into its own copy of them.
    const QByteArray path = QFile::encodeName(reporter);
    const QByteArray second = QFile::encodeName(secondSetUp);
    const pid_t child = ::fork();
    // The child must not return into the test runner, or the remaining tests would run twice.
    // Either the signal ends it or _exit(0) does, which skips the exit handlers and the buffered
    // output copied from the parent.
    if (child == 0) {
        // The zone is changed in the child alone; the parent and later tests keep theirs.
        if (timeZone) {
            ::setenv("TZ", timeZone, 1);
            ::tzset();
        }
        kx_setup_signal_handler_and_crash_reporter_path(path.constData());
        if (!second.isEmpty())
            kx_setup_signal_handler_and_crash_reporter_path(second.constData());
        ::raise(signalNumber);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // This is the raw wait status, to be read with WIFSIGNALED and WTERMSIG. A child that outlives
    // the signal exits with 0, so WIFSIGNALED is false for it.
    return status;
}

// Looks up to 500 times, 10 ms apart, so about five seconds at most. A file that never came and an
// empty one both give an empty string.
QString waitForFile(const QString &path)
{
    // The reporter runs on its own after the child died; give it a moment.
    for (int i = 0; i < 500 && !QFile::exists(path); ++i)
        QThread::msleep(10);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList crashLogs()
{
    // These are bare file names, so callers put the folder in front again before opening one.
    return QDir(QString::fromLocal8Bit(kx_crash_log_folder())).entryList({QStringLiteral("Corvane_*.crash")});
}

class CrashHookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testsupport::makeTempDir(QStringLiteral("crash"));
        reporter = writeFakeReporter(folder);
        QDir(QString::fromLocal8Bit(kx_crash_log_folder())).removeRecursively();
        // The removal above takes the folder itself along with the old logs, so it has to be made
        // again.
        QDir().mkpath(QString::fromLocal8Bit(kx_crash_log_folder()));
        // The settings folder, which the program's settings make, in this test's own fresh home.
        QDir().mkpath(QFileInfo(QString::fromLocal8Bit(kx_crash_reporter_setting_path())).path());
        // Starts from a value other than "none", so that a test can tell whether the crash changed
        // the setting.
        ASSERT_EQ(kx_set_crash_reporter_dialog_type(KX_CRASH_REPORTER_DIALOG_TYPE_DEVELOPER), 0);
    }

    QString folder;
    QString reporter;
};

TEST_F(CrashHookTest, FatalSignalsStartTheReporterWithThePreviousSettingAndAbort)
{
    for (const int signalNumber : {SIGILL, SIGTRAP, SIGFPE, SIGBUS, SIGSEGV, SIGPIPE}) {
        SCOPED_TRACE(sigabbrev_np(signalNumber));
        // A file left by the previous signal would satisfy waitForFile at once and hide a reporter
        // that did not start.
        QFile::remove(reporter + QStringLiteral(".args"));
        QDir(QString::fromLocal8Bit(kx_crash_log_folder())).removeRecursively();
        QDir().mkpath(QString::fromLocal8Bit(kx_crash_log_folder()));
        // The previous round's crash left the setting at "none"; unless it is put back, the next
        // reporter would be handed that instead of developer.
        kx_set_crash_reporter_dialog_type(KX_CRASH_REPORTER_DIALOG_TYPE_DEVELOPER);

        const int status = crashChild(reporter, signalNumber);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGABRT);
        EXPECT_EQ(waitForFile(reporter + QStringLiteral(".args")), QStringLiteral("developer|"));
        // The child's change is visible here because the setting lives in a file, not in the
        // child's memory.
        EXPECT_EQ(kx_get_crash_reporter_dialog_type(), KX_CRASH_REPORTER_DIALOG_TYPE_NONE);
        const QStringList logs = crashLogs();
        ASSERT_EQ(logs.size(), 1);
        QFile log(QString::fromLocal8Bit(kx_crash_log_folder()) + u'/' + logs.first());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        EXPECT_TRUE(text.contains("Signal: " + QByteArray::number(signalNumber))) << text.constData();
        EXPECT_TRUE(text.contains("Backtrace:"));
    }
}

// The log gives the local date and time with its offset from UTC, also for zones half an hour off the hour.
TEST_F(CrashHookTest, TheLogGivesTheLocalTimeOfTheCrash)
{
    const struct
    {
        const char *zone;
        int offsetSeconds;
        const char *offsetText;
    } zones[] = {{"UTC0", 0, "+0000"}, {"IST-5:30", 19800, "+0530"}, {"NST+3:30", -12600, "-0330"}};
    for (const auto &zone : zones) {
        SCOPED_TRACE(zone.zone);
        QDir(QString::fromLocal8Bit(kx_crash_log_folder())).removeRecursively();
        QDir().mkpath(QString::fromLocal8Bit(kx_crash_log_folder()));
        crashChild(reporter, SIGSEGV, QString(), zone.zone);
        const QStringList logs = crashLogs();
        ASSERT_EQ(logs.size(), 1);
        // The log's name carries the moment of the crash: Corvane_<seconds since 1970>_<pid>.crash.
        const qint64 moment = logs.first().section(u'_', 1, 1).toLongLong();
        QFile log(QString::fromLocal8Bit(kx_crash_log_folder()) + u'/' + logs.first());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // The expected text is worked out from the moment in the log's name, not from the present
        // time, so a slow run cannot shift it by a second. A moment of 0 in the IST row would give
        // "1970-01-01 05:30:00 +0530".
        const QString expected = QDateTime::fromSecsSinceEpoch(moment, Qt::OffsetFromUTC, zone.offsetSeconds)
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "))
            + QLatin1String(zone.offsetText);
        EXPECT_TRUE(log.readAll().contains("\nTime: " + expected.toLatin1() + '\n')) << qPrintable(expected);
    }
}

TEST_F(CrashHookTest, OtherSignalsStartNothing)
{
    for (const int signalNumber : {SIGABRT, SIGTERM, SIGINT}) {
        SCOPED_TRACE(sigabbrev_np(signalNumber));
        const int status = crashChild(reporter, signalNumber);
        ASSERT_TRUE(WIFSIGNALED(status));
        // The child dies of the very signal raised, not of the SIGABRT with which the hook ends a
        // handled crash.
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        EXPECT_TRUE(crashLogs().isEmpty());
        EXPECT_EQ(kx_get_crash_reporter_dialog_type(), KX_CRASH_REPORTER_DIALOG_TYPE_DEVELOPER);
    }
    EXPECT_FALSE(QFile::exists(reporter + QStringLiteral(".args")));
}

TEST_F(CrashHookTest, AMissingReporterStillLogsAndAborts)
{
    const int status = crashChild(folder + QStringLiteral("/no-such-reporter"), SIGSEGV);
    ASSERT_TRUE(WIFSIGNALED(status));
    // SIGSEGV was raised, so SIGABRT shows that the hook ran through to its end although no
    // reporter could start.
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_EQ(crashLogs().size(), 1);
}

TEST_F(CrashHookTest, ASecondSetUpKeepsTheFirstPath)
{
    const int status = crashChild(reporter, SIGSEGV, folder + QStringLiteral("/other-reporter"));
    ASSERT_TRUE(WIFSIGNALED(status));
    // The script names its output after its own path, so this file proves that the first path was
    // run. Nothing exists at the second path, and had it replaced the first, the wait would end
    // with an empty string.
    EXPECT_EQ(waitForFile(reporter + QStringLiteral(".args")), QStringLiteral("developer|"));
}

TEST(CrashHookSetting, TypeNamesAreExact)
{
    const struct
    {
        const char *text;
        // A name must match whole and in case: "Developer" and "servers" fall back to 1, the value
        // of "basic", as do empty and null text.
        int type;
    } rows[] = {{"none", 0},      {"basic", 1}, {"developer", 2}, {"server", 3},
                {"Developer", 1}, {"", 1},      {nullptr, 1},     {"servers", 1}};
    for (const auto &row : rows)
        EXPECT_EQ(kx_crash_reporter_dialog_type_from_string(row.text), row.type) << (row.text ? row.text : "null");
}

TEST(CrashHookSetting, ReadsTheSettingFileAndCutsLongValues)
{
    const QString path = QString::fromLocal8Bit(kx_crash_reporter_setting_path());
    QDir().mkpath(QFileInfo(path).path());
    const auto write = [&](const QByteArray &value) {
        // Truncating matters when a shorter value follows a longer one, since the old tail would
        // otherwise remain in the file.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<plist version=\"1.0\"><dict><key>DialogType</key><string>" + value + "</string></dict></plist>");
    };
    write("server");
    EXPECT_EQ(kx_get_crash_reporter_dialog_type(), 3);
    // Only 15 characters are read: "developerdevelo" names no type.
    write("developerdeveloper");
    EXPECT_EQ(kx_get_crash_reporter_dialog_type(), 1);
    QFile::remove(path);
    EXPECT_EQ(kx_get_crash_reporter_dialog_type(), 1);
    // The file was just removed, so setting the type has to create it anew; reading 0 rather than
    // the fallback 1 proves that it did.
    ASSERT_EQ(kx_set_crash_reporter_dialog_type(0), 0);
    EXPECT_EQ(kx_get_crash_reporter_dialog_type(), 0);
    EXPECT_EQ(kx_set_crash_reporter_dialog_type(7), -1);
}

} // namespace crash_hook_test
