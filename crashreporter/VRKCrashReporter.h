#pragma once

#include <Clock.h>

#include <QDateTime>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSocketNotifier;
class QWidget;

// The crash reporter's window controller. After the program has crashed it waits until the crashed process
// has gone (at most kMaximumWaitSeconds), pauses, looks for the program's fresh crash log, puts the crash
// dialog setting back and, when a log was found, offers to send it; "Show Details" shows the log as it would
// be sent, read-only. Sending is one form post of the log to the crash address; the result shows for 2 s and
// the reporter quits. Without a crash address (none in the environment or the settings) nothing can be
// sent: the window says where the log was saved and offers to open its folder instead.
//
// The crashed process is the one the crash hook names; without one, any process of this user running the
// program counts, within the same time limit. The waits run on the platform clock (tests use a manual
// one), never in nested loops. The log is read only when it is a regular file of at most kMaximumLogBytes
// of text, and it goes only to an https address or to the loopback machine.
class VRKCrashReporter : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *CORVANE_BUNDLE_IDENTIFIER = "com.tarnwick.corvane";
    // Where the crash address may be set: the environment, else this key of the "CrashReporter" settings.
    static constexpr const char *kServerAddressVariable = "CORVANE_CRASH_REPORT_URL";
    static constexpr const char *kServerAddressKey = "CrashReportServerAddress";
    // The crash hook names the crashed process here.
    static constexpr const char *kCrashedPidVariable = "CORVANE_CRASHED_PID";
    static constexpr double kMaximumWaitSeconds = 600;
    static constexpr qint64 kMaximumLogBytes = 8 * 1024 * 1024;
    static constexpr int kFreshLogSeconds = 30;
    static constexpr int kTransferTimeoutMs = 30000;

    // An empty address: none is configured (the settings' key lives in the program's own "Corvane" domain).
    VRKCrashReporter(int originalDialogType, const QUrl &serverAddress, QObject *parent = nullptr);
    ~VRKCrashReporter() override;

    // Called instead of quitting the application (tests).
    void setQuitHandler(std::function<void()> handler) { m_quit = std::move(handler); }
    // Whether the program still runs (tests replace the look into /proc).
    void setStillOpenCheck(std::function<bool()> check) { m_stillOpen = std::move(check); }
    void setCrashLogFolder(const QString &folder) { m_crashLogFolder = folder; }
    // The process that crashed (0: unknown); the reporter waits for it alone and prefers its log.
    void setCrashedProcess(qint64 pid) { m_crashedPid = pid; }
    // Opens the log's folder in the file manager and answers whether a program took it (tests see the address
    // instead).
    void setFolderOpener(std::function<bool(const QUrl &)> opener) { m_openFolder = std::move(opener); }

    // The crash address configured for this user: the environment's, else the setting's; empty when none.
    static QUrl configuredServerAddress();
    // The crashed process named in the environment (0 when none or malformed).
    static qint64 crashedProcessFromEnvironment();

    // The start: wait, pause, find the log, restore the setting, then offer or quit.
    void awakeFromNib();

    // The setting to restore for the program's arguments (without the program's name): the first names
    // it; none means "none".
    static int dialogTypeFromArguments(const QStringList &arguments);
    // The program that this reporter belongs to: bin/corvane beside the reporter's libexec/corvane.
    static QString programPath();
    // True while a process of this user runs that program.
    static bool CorvaneIsStillOpen();
    // The newest log in the folder whose name holds "Corvane" (not hidden, a regular file), dated by its
    // birth time (its modification time where the file system keeps none) no earlier than now - 30 s. When
    // the crashed process is known, its own log ("…_<pid>.crash") comes before any other.
    static QString crashReportPath(const QString &folder, const QDateTime &now, qint64 crashedPid = 0);
    // The log's text, or empty with the reason when it is no regular file, too large, or not text.
    static QByteArray readCrashLog(const QString &path, QString *error);
    // https anywhere, plain http only to the loopback machine.
    static bool isAcceptableServerAddress(const QUrl &address);

    void sendCrashReport();
    // Shows or hides the log as it would be sent.
    void toggleDetails();
    // Opens the log's folder; where no program opens folders, the window says where the folder is.
    void openLogFolder();

    QWidget *window() const { return m_window; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QLabel *sendingCrashReportTextField() const { return m_sendingCrashReportTextField; }
    QPushButton *sendButton() const { return m_sendButton; }
    QPushButton *quitButton() const { return m_quitButton; }
    QPushButton *detailsButton() const { return m_detailsButton; }
    QPushButton *openFolderButton() const { return m_openFolderButton; }
    QPlainTextEdit *detailsView() const { return m_detailsView; }
    const QString &crashReportFilePath() const { return m_crashReportFilePath; }

private:
    void buildWindow();
    void waitForProgramToQuit();
    // Waits on the crashed process itself; false when it cannot be watched that way.
    bool waitForCrashedProcess();
    void programHasGone();
    void offerLog();
    void lookForLog();
    void showResult(const QString &text);
    void quit();
    bool post(const QByteArray &log);

    int m_originalDialogType = 0;
    QUrl m_serverAddress;
    QString m_crashLogFolder;
    std::function<void()> m_quit;
    std::function<bool()> m_stillOpen;
    std::function<bool(const QUrl &)> m_openFolder;
    platform::Clock::TimerId m_timer = 0;
    platform::Clock::TimerId m_waitLimit = 0;
    qint64 m_crashedPid = 0;
    // When the wait began: a known crashed process wrote its log before that.
    QDateTime m_waitStart;
    int m_pidfd = -1;
    QSocketNotifier *m_exitNotifier = nullptr;
    bool m_waiting = false;

    QWidget *m_window = nullptr;
    QProgressBar *m_progressIndicator = nullptr;
    QLabel *m_sendingCrashReportTextField = nullptr;
    QPushButton *m_sendButton = nullptr;
    QPushButton *m_quitButton = nullptr;
    QPushButton *m_detailsButton = nullptr;
    // The window's size before Show Details made it larger, which Hide Details gives back.
    QSize m_sizeWithoutDetails;
    QPushButton *m_openFolderButton = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_savedLabel = nullptr;
    QPlainTextEdit *m_detailsView = nullptr;
    QString m_crashReportFilePath;
};
