#include <CrashHook.h>
#include <ManualClock.h>
#include <PhotoServiceStandin.h>
#include <TestSupport.h>
#include <VRKCrashReporter.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The crash hook makes the setting's folder when it is installed; tests that write the setting first
// make it themselves.
void makeSettingFolder()
{
    QDir().mkpath(QFileInfo(QString::fromLocal8Bit(kx_crash_reporter_setting_path())).absolutePath());
}

QString writeLog(const QString &folder, const QString &name, const QByteArray &text)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

// A reporter on a manual clock whose program has already gone and whose quit is only counted.
struct ReporterFixture
{
    explicit ReporterFixture(int dialogType,
                             const QUrl &address = QUrl(QStringLiteral("http://127.0.0.1:9/desktop/crash/")))
        : reporter(dialogType, address)
    {
        reporter.setQuitHandler([this] { ++quits; });
        reporter.setStillOpenCheck([this] { return stillOpen > 0 && stillOpen--; });
        reporter.setCrashLogFolder(folder);
    }
    // Runs the start until the window shows or the reporter quits.
    void start()
    {
        reporter.awakeFromNib();
        clock.advance(0.5 * 4 + 3.0);
    }

    platform::ManualClock clock {QDateTime::currentDateTime()};
    platform::ManualClock::Installer installer {clock};
    QString folder = testsupport::makeTempDir();
    VRKCrashReporter reporter;
    int quits = 0;
    int stillOpen = 0;
};

} // namespace

// The setting to restore comes from the first argument and is written back whether or not a log is found.
TEST(CrashReporter, RestoresTheDialogSettingOfItsArgument)
{
    const std::pair<QStringList, int> cases[] = {
        {{QStringLiteral("developer")}, KX_CRASH_REPORTER_DIALOG_TYPE_DEVELOPER},
        {{QStringLiteral("server"), QStringLiteral("none")}, KX_CRASH_REPORTER_DIALOG_TYPE_SERVER},
        {{QStringLiteral("Developer")}, KX_CRASH_REPORTER_DIALOG_TYPE_BASIC},
        {{}, KX_CRASH_REPORTER_DIALOG_TYPE_NONE},
    };
    makeSettingFolder();
    for (const auto &[arguments, expected] : cases) {
        ASSERT_EQ(kx_set_crash_reporter_dialog_type(KX_CRASH_REPORTER_DIALOG_TYPE_NONE == expected ? 1 : 0), 0);
        ReporterFixture fixture(VRKCrashReporter::dialogTypeFromArguments(arguments));
        fixture.stillOpen = 3;
        fixture.reporter.awakeFromNib();
        // Still waiting for the program, then pausing: nothing restored yet.
        fixture.clock.advance(1.5 + 2.8);
        EXPECT_NE(kx_get_crash_reporter_dialog_type(), expected) << qPrintable(arguments.join(u' '));
        fixture.clock.advance(0.3);
        EXPECT_EQ(kx_get_crash_reporter_dialog_type(), expected) << qPrintable(arguments.join(u' '));
        // No log: the reporter quits.
        EXPECT_EQ(fixture.quits, 1);
    }
}

TEST(CrashReporter, OffersOnlyAFreshRegularLogOfTheProgram)
{
    const QString folder = testsupport::makeTempDir();
    const QString fresh = writeLog(folder, QStringLiteral("Corvane_100_1.crash"), "Process: Corvane\n");
    writeLog(folder, QStringLiteral(".Corvane_100_2.crash"), "hidden\n");
    writeLog(folder, QStringLiteral("Other_100_3.crash"), "another program\n");
    QFile::link(fresh, folder + QStringLiteral("/Corvane_link.crash"));
    const QDateTime now = QDateTime::currentDateTime();
    const std::pair<QDateTime, QString> cases[] = {
        {now, fresh},
        {now.addSecs(29), fresh},
        {now.addSecs(31), QString()},
    };
    for (const auto &[when, expected] : cases)
        EXPECT_EQ(VRKCrashReporter::crashReportPath(folder, when), expected) << qPrintable(when.toString());
    EXPECT_EQ(VRKCrashReporter::crashReportPath(folder + QStringLiteral("/none"), now), QString());
}

TEST(CrashReporter, RefusesLogsThatAreNoTextOrTooLarge)
{
    const QString folder = testsupport::makeTempDir();
    QString error;
    EXPECT_EQ(VRKCrashReporter::readCrashLog(writeLog(folder, QStringLiteral("Corvane_a"), "a&b=c+d%20e\n"), &error),
              QByteArray("a&b=c+d%20e\n"));
    const QString huge
        = writeLog(folder, QStringLiteral("Corvane_b"), QByteArray(VRKCrashReporter::kMaximumLogBytes + 1, 'x'));
    const QString binary = writeLog(folder, QStringLiteral("Corvane_c"),
                                    QByteArray("\x7f"
                                               "ELF\0\0\x01",
                                               7));
    QFile::link(folder + QStringLiteral("/Corvane_a"), folder + QStringLiteral("/Corvane_d"));
    // Text that is not whole UTF-8 is refused alike, whether the bad sequence is inside or cut at the end.
    const QString invalidInside = writeLog(folder, QStringLiteral("Corvane_e"), "Thread 0 \xFF crashed\n");
    const QString cutAtTheEnd = writeLog(folder, QStringLiteral("Corvane_f"), "Thread 0 crashed in caf\xC3");
    const QString cutFourByte = writeLog(folder, QStringLiteral("Corvane_g"), "Thread 0 \xF0\x9F\x98");
    EXPECT_EQ(VRKCrashReporter::readCrashLog(writeLog(folder, QStringLiteral("Corvane_h"), "caf\xC3\xA9\n"), &error),
              QByteArray("caf\xC3\xA9\n"));
    for (const QString &path : {huge, binary, folder + QStringLiteral("/Corvane_d"), folder + QStringLiteral("/none"),
                                invalidInside, cutAtTheEnd, cutFourByte}) {
        error.clear();
        EXPECT_TRUE(VRKCrashReporter::readCrashLog(path, &error).isEmpty()) << qPrintable(path);
        EXPECT_FALSE(error.isEmpty()) << qPrintable(path);
    }
}

TEST(CrashReporter, AcceptsOnlyHttpsOrLoopbackAddresses)
{
    const std::pair<const char *, bool> cases[] = {
        {"https://www.corvane.example/desktop/crash/", true},
        {"http://127.0.0.1:8080/desktop/crash/", true},
        {"http://[::1]/desktop/crash/", true},
        {"http://localhost/desktop/crash/", true},
        {"http://www.corvane.example/desktop/crash/", false},
        {"ftp://127.0.0.1/desktop/crash/", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto &[address, accepted] : cases)
        EXPECT_EQ(VRKCrashReporter::isAcceptableServerAddress(QUrl(QString::fromLatin1(address))), accepted) << address;
}

// The crashed process that the crash hook names is waited for alone: other copies of the program running
// (the still-open check answers yes throughout) do not hold the reporter back, and its own log comes before
// a newer one of another crash. A process that never ends holds it back only up to the time limit.
TEST(CrashReporter, WaitsForTheCrashedProcessOnly)
{
    for (const bool ends : {true, false}) {
        SCOPED_TRACE(ends ? "the crashed process ends" : "the crashed process hangs");
        ReporterFixture fixture(KX_CRASH_REPORTER_DIALOG_TYPE_BASIC);
        QProcess crashed;
        crashed.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        ASSERT_TRUE(crashed.waitForStarted());
        const qint64 pid = crashed.processId();
        const QString own = writeLog(fixture.folder, QStringLiteral("Corvane_1_%1.crash").arg(pid), "own\n");
        writeLog(fixture.folder, QStringLiteral("Corvane_2_1.crash"), "another crash\n");
        fixture.stillOpen = 1000000;
        fixture.reporter.setCrashedProcess(pid);
        fixture.reporter.awakeFromNib();
        fixture.clock.advance(5.0);
        QCoreApplication::processEvents();
        EXPECT_FALSE(fixture.reporter.window()->isVisible());
        if (ends) {
            crashed.kill();
            crashed.waitForFinished();
            for (int i = 0; i < 50; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        } else {
            fixture.clock.advance(VRKCrashReporter::kMaximumWaitSeconds - 5.0);
        }
        fixture.clock.advance(3.0);
        EXPECT_TRUE(fixture.reporter.window()->isVisible());
        EXPECT_EQ(fixture.reporter.crashReportFilePath(), own);
        crashed.kill();
        crashed.waitForFinished();
    }
}

// "Show Details" shows what would be sent, read-only; a log that cannot be sent shows why instead.
TEST(CrashReporter, ShowsTheLogBeforeItIsSent)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"Process: Corvane\nSignal: 11 (SIGSEGV)\n", QStringLiteral("Process: Corvane\nSignal: 11 (SIGSEGV)\n")},
        {QByteArray("Process: Corvane\n\0\xff", 19), QStringLiteral("The crash report is not text.")},
        {QByteArray(VRKCrashReporter::kMaximumLogBytes + 1, 'x'),
         QStringLiteral("The crash report is too large to send.")},
    };
    for (const auto &[log, shown] : cases) {
        ReporterFixture fixture(KX_CRASH_REPORTER_DIALOG_TYPE_BASIC);
        writeLog(fixture.folder, QStringLiteral("Corvane_1_2.crash"), log);
        fixture.start();
        ASSERT_TRUE(fixture.reporter.window()->isVisible());
        EXPECT_FALSE(fixture.reporter.detailsView()->isVisible());
        fixture.reporter.detailsButton()->click();
        EXPECT_TRUE(fixture.reporter.detailsView()->isVisible());
        EXPECT_TRUE(fixture.reporter.detailsView()->isReadOnly());
        EXPECT_EQ(fixture.reporter.detailsView()->toPlainText(), shown);
        fixture.reporter.detailsButton()->click();
        EXPECT_FALSE(fixture.reporter.detailsView()->isVisible());
        EXPECT_EQ(fixture.quits, 0);
    }
}

// Without a crash address nothing is sent: the window says where the log is and opens its folder.
TEST(CrashReporter, WithoutAnAddressOffersTheLogsFolder)
{
    qunsetenv(VRKCrashReporter::kServerAddressVariable);
    EXPECT_TRUE(VRKCrashReporter::configuredServerAddress().isEmpty());
    qputenv(VRKCrashReporter::kServerAddressVariable, "https://crash.example.org/desktop/crash/");
    EXPECT_EQ(VRKCrashReporter::configuredServerAddress(),
              QUrl(QStringLiteral("https://crash.example.org/desktop/crash/")));
    qunsetenv(VRKCrashReporter::kServerAddressVariable);

    ReporterFixture fixture(KX_CRASH_REPORTER_DIALOG_TYPE_BASIC, QUrl());
    QList<QUrl> opened;
    bool fileManagerAnswers = true;
    fixture.reporter.setFolderOpener([&](const QUrl &folder) {
        opened << folder;
        return fileManagerAnswers;
    });
    const QString log = writeLog(fixture.folder, QStringLiteral("Corvane_1_2.crash"), "Process: Corvane\n");
    fixture.start();
    ASSERT_TRUE(fixture.reporter.window()->isVisible());
    EXPECT_FALSE(fixture.reporter.sendButton()->isVisible());
    ASSERT_TRUE(fixture.reporter.openFolderButton()->isVisible());
    const QList<QLabel *> labels = fixture.reporter.window()->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [&](const QLabel *label) { return label->isVisible() && label->text().contains(log); }));
    fixture.reporter.openFolderButton()->click();
    EXPECT_EQ(opened, QList<QUrl> {QUrl::fromLocalFile(fixture.folder)});
    EXPECT_EQ(fixture.quits, 0);
    // Where no file manager answers, the window says where the folder is.
    fileManagerAnswers = false;
    fixture.reporter.openFolderButton()->click();
    const QList<QLabel *> after = fixture.reporter.window()->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const QLabel *label) {
        return label->isVisible() && label->text().contains(QStringLiteral("No program on this computer opens folders"))
            && label->text().contains(fixture.folder);
    }));
}

// Send posts the log form-encoded to the crash endpoint; only a 2xx answer with a body counts as sent.
// Whatever the outcome, the result shows for 2 s and the reporter quits.
TEST(CrashReporter, SendsTheLogAndReportsTheOutcome)
{
    PhotoServiceStandin standin(QStringLiteral("key"), QStringLiteral("secret"));
    ASSERT_TRUE(standin.listen());
    const QUrl address(QStringLiteral("http://127.0.0.1:%1/desktop/crash/").arg(standin.port()));
    const QByteArray log = "Process: Corvane\nSignal: 11 (SIGSEGV)\nfields a&b=c+d%20 stay\n";
    enum Fault { None, ServerError, Refused, PlainHttp };
    const std::pair<Fault, const char *> cases[] = {{None, "Sent, thanks!"},
                                                    {ServerError, "Failed to send!"},
                                                    {Refused, "Failed to send!"},
                                                    {PlainHttp, "Failed to send! The crash address must use https."}};
    for (const auto &[fault, text] : cases) {
        standin.clearFaults();
        standin.setCrashStatus(fault == ServerError ? 500 : 200);
        standin.setRefuseConnections(fault == Refused);
        const int reports = int(standin.crashReports().size());
        ReporterFixture fixture(KX_CRASH_REPORTER_DIALOG_TYPE_BASIC,
                                fault == PlainHttp ? QUrl(QStringLiteral("http://www.corvane.example/desktop/crash/"))
                                                   : address);
        writeLog(fixture.folder, QStringLiteral("Corvane_1_2.crash"), log);
        fixture.start();
        ASSERT_TRUE(fixture.reporter.window()->isVisible()) << text;
        ASSERT_EQ(fixture.quits, 0);

        fixture.reporter.sendButton()->click();
        EXPECT_EQ(fixture.reporter.sendingCrashReportTextField()->text(), QString::fromLatin1(text));
        EXPECT_FALSE(fixture.reporter.sendButton()->isEnabled());
        EXPECT_FALSE(fixture.reporter.quitButton()->isEnabled());
        if (fault == None || fault == ServerError) {
            ASSERT_EQ(standin.crashReports().size(), reports + 1) << text;
            const QByteArray body = standin.crashReports().last();
            ASSERT_TRUE(body.startsWith("data="));
            EXPECT_FALSE(body.mid(5).contains('&'));
            EXPECT_EQ(QByteArray::fromPercentEncoding(body.mid(5)), log);
        } else {
            EXPECT_EQ(standin.crashReports().size(), reports) << text;
        }
        fixture.clock.advance(1.8);
        EXPECT_EQ(fixture.quits, 0);
        fixture.clock.advance(0.3);
        EXPECT_EQ(fixture.quits, 1);
    }
}

// The program's crash hook, in a child that crashes, writes its log and starts the real reporter with the
// setting that was in force; the reporter finds that log (it stays to offer it) and restores the setting.
TEST(CrashReporter, TheCrashHookStartsTheReporterWithItsLog)
{
    // Another copy of the program runs all the while, as on a machine where the user has started it again.
    const QString home = testsupport::makeTempDir(QStringLiteral("othercopy"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(variable), home + QLatin1Char('/') + QLatin1String(variable));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess otherCopy;
    otherCopy.setProcessEnvironment(environment);
    otherCopy.setStandardOutputFile(QProcess::nullDevice());
    otherCopy.setStandardErrorFile(QProcess::nullDevice());
    otherCopy.start(QStringLiteral(CORVANE_PROGRAM), {});
    ASSERT_TRUE(otherCopy.waitForStarted());
    struct StopOtherCopy
    {
        QProcess &process;
        ~StopOtherCopy()
        {
            process.kill();
            process.waitForFinished();
        }
    } stopOtherCopy {otherCopy};

    makeSettingFolder();
    ASSERT_EQ(kx_set_crash_reporter_dialog_type(KX_CRASH_REPORTER_DIALOG_TYPE_DEVELOPER), 0);
    const QString reporterPath = QString::fromUtf8(CORVANE_CRASH_REPORTER_PROGRAM);
    const QDir logs(QString::fromLocal8Bit(kx_crash_log_folder()));
    const QStringList before = logs.entryList({QStringLiteral("Corvane_*")}, QDir::Files);
    const QByteArray program = QFile::encodeName(reporterPath);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        kx_setup_signal_handler_and_crash_reporter_path(program.constData());
        ::raise(SIGSEGV);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    // The hook turned the setting off and wrote a fresh log naming the signal.
    const QStringList after = logs.entryList({QStringLiteral("Corvane_*")}, QDir::Files);
    ASSERT_EQ(after.size(), before.size() + 1);
    QString written;
    for (const QString &name : after)
        if (!before.contains(name))
            written = logs.filePath(name);
    QString error;
    EXPECT_TRUE(VRKCrashReporter::readCrashLog(written, &error).contains("Signal: 11")) << qPrintable(error);

    // The reporter runs with the old setting as its argument; after its pause it writes that setting back
    // and, having found the log, stays to offer it.
    auto findReporter = [&]() -> pid_t {
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry))
                != QFileInfo(reporterPath).canonicalFilePath())
                continue;
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').value(1) == "developer")
                return pid_t(entry.toInt());
        }
        return 0;
    };
    QElapsedTimer elapsed;
    elapsed.start();
    pid_t reporter = 0;
    // The reporter waits three seconds after the program has gone; a loaded machine can take many more to
    // start it. The loop ends as soon as the setting is back.
    while (elapsed.elapsed() < 60000
           && (!reporter || kx_get_crash_reporter_dialog_type() != KX_CRASH_REPORTER_DIALOG_TYPE_DEVELOPER)) {
        if (!reporter)
            reporter = findReporter();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ::usleep(50000);
    }
    ASSERT_NE(reporter, 0);
    EXPECT_EQ(kx_get_crash_reporter_dialog_type(), KX_CRASH_REPORTER_DIALOG_TYPE_DEVELOPER);
    EXPECT_EQ(otherCopy.state(), QProcess::Running) << "the other copy did not keep running";
    // The hook named the crashed process to the reporter.
    QFile reporterEnvironment(QStringLiteral("/proc/%1/environ").arg(reporter));
    ASSERT_TRUE(reporterEnvironment.open(QIODevice::ReadOnly));
    EXPECT_TRUE(reporterEnvironment.readAll().split('\0').contains(QByteArray("CORVANE_CRASHED_PID=")
                                                                   + QByteArray::number(child)));
    ::usleep(300000);
    EXPECT_EQ(::kill(reporter, 0), 0) << "the reporter quit: it found no log";
    ::kill(reporter, SIGTERM);
}
