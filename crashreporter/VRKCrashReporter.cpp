#include "VRKCrashReporter.h"

#include <CrashHook.h>
#include <KXOS.h>
#include <UserDefaults.h>

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace {

constexpr double kStillOpenPollSeconds = 0.5;
constexpr double kSettleSeconds = 3.0;
constexpr double kResultSeconds = 2.0;

// Birth time where the file system keeps it, else the modification time; links are not followed. Answers
// an invalid date for anything but a regular file.
QDateTime fileDate(const QString &path)
{
    struct statx info
    {
    };
    const QByteArray name = QFile::encodeName(path);
    if (::statx(AT_FDCWD, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_BTIME | STATX_MTIME, &info) != 0
        || !S_ISREG(info.stx_mode))
        return {};
    // The oldest systems dated their logs by modification only.
    const bool birthTime
        = (info.stx_mask & STATX_BTIME) && !KXOS::isAtMostVersion(QString::fromLatin1(KXOS_VersionTiger));
    const auto stamp = birthTime ? info.stx_btime : info.stx_mtime;
    return QDateTime::fromMSecsSinceEpoch(qint64(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000);
}

} // namespace

VRKCrashReporter::VRKCrashReporter(int originalDialogType, const QUrl &serverAddress, QObject *parent)
    : QObject(parent)
    , m_originalDialogType(originalDialogType)
    , m_serverAddress(serverAddress)
    , m_crashLogFolder(QString::fromLocal8Bit(kx_crash_log_folder()))
    , m_quit([] { QCoreApplication::quit(); })
    , m_stillOpen(&VRKCrashReporter::CorvaneIsStillOpen)
    , m_openFolder([](const QUrl &folder) { return QDesktopServices::openUrl(folder); })
{
    buildWindow();
}

VRKCrashReporter::~VRKCrashReporter()
{
    if (m_timer)
        platform::Clock::current().cancel(m_timer);
    if (m_waitLimit)
        platform::Clock::current().cancel(m_waitLimit);
    if (m_pidfd >= 0)
        ::close(m_pidfd);
    delete m_window;
}

QUrl VRKCrashReporter::configuredServerAddress()
{
    const QString fromEnvironment = qEnvironmentVariable(kServerAddressVariable).trimmed();
    if (!fromEnvironment.isEmpty())
        return QUrl(fromEnvironment);
    const platform::UserDefaults settings(platform::UserDefaults::pathForDomain(QStringLiteral("Corvane")));
    const QString fromSettings = settings.stringForKey(QString::fromLatin1(kServerAddressKey)).trimmed();
    return fromSettings.isEmpty() ? QUrl() : QUrl(fromSettings);
}

qint64 VRKCrashReporter::crashedProcessFromEnvironment()
{
    bool ok = false;
    const qint64 pid = qEnvironmentVariable(kCrashedPidVariable).toLongLong(&ok);
    return ok && pid > 0 && pid <= INT_MAX ? pid : 0;
}

void VRKCrashReporter::buildWindow()
{
    m_window = new QWidget;
    m_window->setWindowTitle(tr("Corvane Crash Reporter"));
    m_message = new QLabel(tr("Corvane quit unexpectedly. Would you like to send the crash report so that "
                              "the problem can be fixed?"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_progressIndicator = new QProgressBar;
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->hide();
    m_sendingCrashReportTextField = new QLabel(tr("Sending crash report..."));
    m_sendingCrashReportTextField->setTextFormat(Qt::PlainText);
    m_sendingCrashReportTextField->hide();
    m_sendButton = new QPushButton(tr("Send"));
    m_sendButton->setDefault(true);
    m_quitButton = new QPushButton(tr("Quit"));
    m_detailsButton = new QPushButton(tr("Show Details"));
    m_openFolderButton = new QPushButton(tr("Open Folder"));
    m_openFolderButton->hide();
    m_savedLabel = new QLabel;
    m_savedLabel->setTextFormat(Qt::PlainText);
    m_savedLabel->setWordWrap(true);
    m_savedLabel->hide();
    m_detailsView = new QPlainTextEdit;
    m_detailsView->setReadOnly(true);
    m_detailsView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_detailsView->setMinimumHeight(240);
    m_detailsView->hide();
    connect(m_sendButton, &QPushButton::clicked, this, &VRKCrashReporter::sendCrashReport);
    connect(m_quitButton, &QPushButton::clicked, this, &VRKCrashReporter::quit);
    connect(m_detailsButton, &QPushButton::clicked, this, &VRKCrashReporter::toggleDetails);
    connect(m_openFolderButton, &QPushButton::clicked, this, &VRKCrashReporter::openLogFolder);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_detailsButton);
    buttons->addWidget(m_progressIndicator, 1);
    buttons->addWidget(m_sendingCrashReportTextField);
    buttons->addStretch();
    buttons->addWidget(m_quitButton);
    buttons->addWidget(m_openFolderButton);
    buttons->addWidget(m_sendButton);
    auto *layout = new QVBoxLayout(m_window);
    layout->addWidget(m_message);
    layout->addWidget(m_savedLabel);
    layout->addWidget(m_detailsView, 1);
    layout->addLayout(buttons);
    m_window->resize(520, 140);
}

void VRKCrashReporter::awakeFromNib()
{
    m_waiting = true;
    m_waitStart = platform::Clock::current().now();
    // A program that hangs instead of ending does not keep the setting away for ever.
    m_waitLimit = platform::Clock::current().schedule(kMaximumWaitSeconds, [this] {
        m_waitLimit = 0;
        programHasGone();
    });
    if (!waitForCrashedProcess())
        waitForProgramToQuit();
}

bool VRKCrashReporter::waitForCrashedProcess()
{
    if (m_crashedPid <= 0)
        return false;
    m_pidfd = int(::syscall(SYS_pidfd_open, pid_t(m_crashedPid), 0));
    if (m_pidfd < 0) {
        if (errno != ESRCH)
            return false;
        programHasGone();
        return true;
    }
    // The descriptor becomes readable when the process has ended.
    m_exitNotifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
    connect(m_exitNotifier, &QSocketNotifier::activated, this, &VRKCrashReporter::programHasGone);
    return true;
}

void VRKCrashReporter::waitForProgramToQuit()
{
    if (!m_waiting)
        return;
    if (m_stillOpen && m_stillOpen()) {
        m_timer = platform::Clock::current().schedule(kStillOpenPollSeconds, [this] {
            m_timer = 0;
            waitForProgramToQuit();
        });
        return;
    }
    programHasGone();
}

void VRKCrashReporter::programHasGone()
{
    if (!std::exchange(m_waiting, false))
        return;
    auto &clock = platform::Clock::current();
    for (platform::Clock::TimerId *timer : {&m_timer, &m_waitLimit})
        if (*timer) {
            clock.cancel(*timer);
            *timer = 0;
        }
    if (m_exitNotifier) {
        m_exitNotifier->setEnabled(false);
        m_exitNotifier->deleteLater();
        m_exitNotifier = nullptr;
    }
    // The program has gone: give the log a moment to be complete.
    m_timer = clock.schedule(kSettleSeconds, [this] {
        m_timer = 0;
        lookForLog();
    });
}

void VRKCrashReporter::lookForLog()
{
    // The log of a known crashed process was written before the reporter began to wait, however long the
    // process then took to end; otherwise the log must be fresh now.
    const QDateTime reference = m_crashedPid > 0 ? m_waitStart : platform::Clock::current().now();
    m_crashReportFilePath = crashReportPath(m_crashLogFolder, reference, m_crashedPid);
    kx_set_crash_reporter_dialog_type(m_originalDialogType);
    if (m_crashReportFilePath.isEmpty()) {
        quit();
        return;
    }
    offerLog();
}

void VRKCrashReporter::offerLog()
{
    if (m_serverAddress.isEmpty()) {
        // Nowhere to send it: say where it is and offer its folder.
        m_message->setText(tr("Corvane quit unexpectedly. A crash report was written."));
        m_sendButton->hide();
        m_openFolderButton->show();
        m_openFolderButton->setDefault(true);
        m_savedLabel->setText(tr("No crash report address is set, so the report cannot be sent. It was saved as "
                                 "%1.")
                                  .arg(QDir::toNativeSeparators(m_crashReportFilePath)));
        m_savedLabel->show();
    }
    // Centred on the screen the pointer is on, as a window that asks something of the user opens; left to itself
    // the window would come up wherever the window system puts new windows (the top-left corner, with none).
    m_window->adjustSize();
    m_window->resize(m_window->size().expandedTo(QSize(520, 140)));
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect place(QPoint(), m_window->size());
        place.moveCenter(screen->availableGeometry().center());
        m_window->setGeometry(place);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void VRKCrashReporter::toggleDetails()
{
    // The window grows and shrinks around its middle, so that it stays where it opened: in the middle of the screen.
    const QPoint middle = m_window->geometry().center();
    const auto keepMiddle = [this, middle](const QSize &size) {
        // No smaller than what the window holds now needs (a message may have come since it opened): its wrapped
        // lines at that width.
        QSize needed = size.expandedTo(m_window->minimumSizeHint());
        needed.setHeight(std::max(needed.height(), m_window->heightForWidth(needed.width())));
        QRect place(QPoint(), needed);
        place.moveCenter(middle);
        m_window->setGeometry(place);
    };
    if (m_detailsView->isVisible()) {
        m_detailsView->hide();
        m_detailsButton->setText(tr("Show Details"));
        keepMiddle(m_sizeWithoutDetails.isValid() ? m_sizeWithoutDetails : m_window->sizeHint());
        return;
    }
    QString error;
    const QByteArray log = readCrashLog(m_crashReportFilePath, &error);
    m_detailsView->setPlainText(error.isEmpty() ? QString::fromUtf8(log) : error);
    m_sizeWithoutDetails = m_window->size();
    m_detailsView->show();
    m_detailsButton->setText(tr("Hide Details"));
    keepMiddle(QSize(std::max(m_window->width(), 640), std::max(m_window->height(), 420)));
}

void VRKCrashReporter::openLogFolder()
{
    const QString folder = QFileInfo(m_crashReportFilePath).absolutePath();
    if (m_openFolder && m_openFolder(QUrl::fromLocalFile(folder)))
        return;
    m_savedLabel->setText(tr("No program on this computer opens folders. The crash report %1 is in the folder %2.")
                              .arg(QFileInfo(m_crashReportFilePath).fileName(), QDir::toNativeSeparators(folder)));
    m_savedLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_savedLabel->show();
}

int VRKCrashReporter::dialogTypeFromArguments(const QStringList &arguments)
{
    return arguments.isEmpty() ? KX_CRASH_REPORTER_DIALOG_TYPE_NONE
                               : kx_crash_reporter_dialog_type_from_string(arguments.first().toUtf8().constData());
}

QString VRKCrashReporter::programPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/corvane"));
}

bool VRKCrashReporter::CorvaneIsStillOpen()
{
    const QString program = programPath();
    const uid_t me = ::getuid();
    const QString self = QString::number(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        entry.toInt(&numeric);
        if (!numeric || entry == self)
            continue;
        struct stat info
        {
        };
        const QByteArray folder = QFile::encodeName(QStringLiteral("/proc/") + entry);
        if (::stat(folder.constData(), &info) != 0 || info.st_uid != me)
            continue;
        QString executable = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry));
        executable.remove(QStringLiteral(" (deleted)"));
        if (executable == program)
            return true;
    }
    return false;
}

QString VRKCrashReporter::crashReportPath(const QString &folder, const QDateTime &now, qint64 crashedPid)
{
    const QDateTime earliest = now.addSecs(-kFreshLogSeconds);
    const QString ownEnding = QStringLiteral("_%1.crash").arg(crashedPid);
    QString newest;
    QDateTime newestDate;
    bool newestIsOwn = false;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Unsorted);
    for (const QString &name : names) {
        if (name.startsWith(QLatin1Char('.')) || !name.contains(QLatin1String("Corvane")))
            continue;
        const QString path = QStringLiteral("%1/%2").arg(folder, name);
        const QDateTime date = fileDate(path);
        if (!date.isValid() || date < earliest)
            continue;
        const bool own = crashedPid > 0 && name.endsWith(ownEnding);
        if (newest.isEmpty() || (own && !newestIsOwn) || (own == newestIsOwn && date > newestDate)) {
            newest = path;
            newestDate = date;
            newestIsOwn = own;
        }
    }
    return newest;
}

QByteArray VRKCrashReporter::readCrashLog(const QString &path, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return QByteArray();
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(tr("The crash report cannot be read."));
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(tr("The crash report cannot be read."));
    }
    if (info.st_size > kMaximumLogBytes) {
        ::close(fd);
        return fail(tr("The crash report is too large to send."));
    }
    QByteArray text;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(chunk, got);
        if (text.size() > kMaximumLogBytes)
            break;
    }
    ::close(fd);
    if (text.size() > kMaximumLogBytes)
        return fail(tr("The crash report is too large to send."));
    // Stateless: a sequence cut off at the end is as much an error as a bad byte inside the log.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(text);
    if (text.contains('\0') || utf8.hasError() || text.isEmpty())
        return fail(tr("The crash report is not text."));
    Q_UNUSED(decoded);
    return text;
}

bool VRKCrashReporter::isAcceptableServerAddress(const QUrl &address)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    if (address.scheme() == QLatin1String("https"))
        return true;
    if (address.scheme() != QLatin1String("http"))
        return false;
    const QString host = address.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

void VRKCrashReporter::sendCrashReport()
{
    if (m_serverAddress.isEmpty())
        return;
    QString error;
    const QByteArray log = readCrashLog(m_crashReportFilePath, &error);
    if (log.isEmpty() && !QFileInfo::exists(m_crashReportFilePath)) {
        quit();
        return;
    }
    m_progressIndicator->show();
    m_sendingCrashReportTextField->show();
    m_sendButton->setEnabled(false);
    m_quitButton->setEnabled(false);
    if (!error.isEmpty()) {
        showResult(error);
        return;
    }
    if (!isAcceptableServerAddress(m_serverAddress)) {
        showResult(tr("Failed to send! The crash address must use https."));
        return;
    }
    m_window->repaint();
    showResult(post(log) ? tr("Sent, thanks!") : tr("Failed to send!"));
}

bool VRKCrashReporter::post(const QByteArray &log)
{
    QNetworkAccessManager network;
    QNetworkRequest request(m_serverAddress);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(kTransferTimeoutMs);
    // Form-encoded, so that "&", "+" and "%" in the log reach the server as they are.
    QNetworkReply *reply = network.post(request, QByteArrayLiteral("data=") + log.toPercentEncoding());
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool sent
        = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 && !reply->readAll().isEmpty();
    reply->deleteLater();
    return sent;
}

void VRKCrashReporter::showResult(const QString &text)
{
    m_progressIndicator->hide();
    m_sendingCrashReportTextField->setText(text);
    m_sendingCrashReportTextField->show();
    m_timer = platform::Clock::current().schedule(kResultSeconds, [this] {
        m_timer = 0;
        quit();
    });
}

void VRKCrashReporter::quit()
{
    if (m_quit)
        m_quit();
}
