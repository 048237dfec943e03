#pragma once

#include <Clock.h>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// The crash reporter's window controller. After the program has crashed it waits until the program has
// gone, pauses, looks for the program's fresh crash log, puts the crash dialog setting back and, when a
// log was found, offers to send it. Sending is one form post of the log to the crash address; the result
// shows for 2 s and the reporter quits.
//
// The waits run on the platform clock (tests use a manual one), never in nested loops. The log is read
// only when it is a regular file of at most kMaximumLogBytes of text, and it goes only to an https address
// or to the loopback machine.
class VRKCrashReporter : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *CORVANE_BUNDLE_IDENTIFIER = "com.tarnwick.corvane";
    static constexpr const char *kDefaultServerAddress = "https://www.corvane.example/desktop/crash/";
    static constexpr qint64 kMaximumLogBytes = 8 * 1024 * 1024;
    static constexpr int kFreshLogSeconds = 30;
    static constexpr int kTransferTimeoutMs = 30000;

    VRKCrashReporter(int originalDialogType, const QUrl &serverAddress, QObject *parent = nullptr);
    ~VRKCrashReporter() override;

    // Called instead of quitting the application (tests).
    void setQuitHandler(std::function<void()> handler) { m_quit = std::move(handler); }
    // Whether the program still runs (tests replace the look into /proc).
    void setStillOpenCheck(std::function<bool()> check) { m_stillOpen = std::move(check); }
    void setCrashLogFolder(const QString &folder) { m_crashLogFolder = folder; }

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
    // birth time (its modification time where the file system keeps none) no earlier than now - 30 s.
    static QString crashReportPath(const QString &folder, const QDateTime &now);
    // The log's text, or empty with the reason when it is no regular file, too large, or not text.
    static QByteArray readCrashLog(const QString &path, QString *error);
    // https anywhere, plain http only to the loopback machine.
    static bool isAcceptableServerAddress(const QUrl &address);

    void sendCrashReport();

    QWidget *window() const { return m_window; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QLabel *sendingCrashReportTextField() const { return m_sendingCrashReportTextField; }
    QPushButton *sendButton() const { return m_sendButton; }
    QPushButton *quitButton() const { return m_quitButton; }
    const QString &crashReportFilePath() const { return m_crashReportFilePath; }

private:
    void buildWindow();
    void waitForProgramToQuit();
    void lookForLog();
    void showResult(const QString &text);
    void quit();
    bool post(const QByteArray &log);

    int m_originalDialogType = 0;
    QUrl m_serverAddress;
    QString m_crashLogFolder;
    std::function<void()> m_quit;
    std::function<bool()> m_stillOpen;
    platform::Clock::TimerId m_timer = 0;

    QWidget *m_window = nullptr;
    QProgressBar *m_progressIndicator = nullptr;
    QLabel *m_sendingCrashReportTextField = nullptr;
    QPushButton *m_sendButton = nullptr;
    QPushButton *m_quitButton = nullptr;
    QString m_crashReportFilePath;
};
