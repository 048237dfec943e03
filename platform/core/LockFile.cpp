#include "LockFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// How long a holder that has its lock but has not written its name yet is waited for.
constexpr int HolderWaitTurns = 20;
constexpr int HolderWaitMicroseconds = 50000;
// The holder's lines are short: a host name and a number.
constexpr qsizetype MaximumHolderText = 1024;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

double seconds(const timespec &time)
{
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

} // namespace

LockFile::LockFile(QString path)
    : m_path(std::move(path))
{ }

LockFile::~LockFile()
{
    if (m_fd < 0)
        return;
    {
        const std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_heartbeat.joinable())
        m_heartbeat.join();
    [[maybe_unused]] const int emptied = ::ftruncate(m_fd, 0);
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}

QString LockFile::hostName()
{
    return QSysInfo::machineHostName();
}

QString LockFile::notOneFile() const
{
    return QCoreApplication::translate("LockFile",
                                       "%1 is not a plain file of its own (it is a link, a folder or another kind of "
                                       "file), and is left as it is")
        .arg(m_path);
}

LockFile::Result LockFile::tryLock()
{
    if (m_fd >= 0)
        return Result::Locked;
    m_holderHost.clear();
    m_holderPid = 0;
    m_error.clear();
    m_notOneFile = false;
    const QByteArray name = QFile::encodeName(m_path);
    // Never through a link, symbolic or hard: the holder empties the file and writes into it, and a link would
    // take that to a file elsewhere. Never waiting either: a FIFO in its place would block the open.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | flags, 0644);
    const bool writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(name.constData(), O_RDONLY | flags);
    if (fd < 0) {
        m_notOneFile = errno == ELOOP || errno == EISDIR || errno == ENXIO;
        m_error = m_notOneFile ? notOneFile() : systemError(errno);
        return Result::Failed;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
        m_notOneFile = true;
        m_error = notOneFile();
        ::close(fd);
        return Result::Failed;
    }

    bool locksWork = true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            for (int turn = 0; turn < HolderWaitTurns; ++turn) {
                readHolder(fd);
                if (m_holderPid > 0)
                    break;
                ::usleep(HolderWaitMicroseconds);
            }
            ::close(fd);
            return Result::Held;
        }
        // A filesystem without locks (or one that takes them only on files open for writing): the file's
        // contents and its heartbeat decide alone.
        locksWork = false;
    }
    if (heldByAnotherHost(fd)) {
        ::close(fd);
        return Result::Held;
    }
    // Without locks a holder on this host is asked directly whether it still runs.
    if (!locksWork && m_holderHost == hostName() && m_holderPid > 0 && m_holderPid != ::getpid()
        && (::kill(pid_t(m_holderPid), 0) == 0 || errno == EPERM)) {
        ::close(fd);
        return Result::Held;
    }
    m_holderHost.clear();
    m_holderPid = 0;
    if (writable) {
        const QByteArray text = hostName().toUtf8() + '\n' + QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.constData(), size_t(text.size()), 0) == text.size())
            ::futimens(fd, nullptr);
    }
    m_fd = fd;
    startHeartbeat();
    return Result::Locked;
}

void LockFile::readHolder(int fd)
{
    QByteArray text(MaximumHolderText, '\0');
    const ssize_t length = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.truncate(length > 0 ? qsizetype(length) : 0);
    const QList<QByteArray> lines = text.split('\n');
    m_holderHost.clear();
    m_holderPid = 0;
    if (lines.size() < 2)
        return;
    bool ok = false;
    const qint64 pid = lines[1].trimmed().toLongLong(&ok);
    const QString host = QString::fromUtf8(lines[0].trimmed());
    if (!ok || pid <= 0 || host.isEmpty())
        return;
    m_holderHost = host;
    m_holderPid = pid;
}

bool LockFile::heldByAnotherHost(int fd)
{
    readHolder(fd);
    if (m_holderPid <= 0 || m_holderHost == hostName())
        return false;
    struct stat before = {};
    if (::fstat(fd, &before) != 0)
        return false;
    // The filesystem's "now", from a touch of the file; its times are put back when the holder is live, so
    // that asking again and again never keeps a dead holder's file fresh.
    double now = double(std::time(nullptr));
    struct stat touched = {};
    if (::futimens(fd, nullptr) == 0 && ::fstat(fd, &touched) == 0)
        now = seconds(touched.st_mtim);
    const double age = now - seconds(before.st_mtim);
    if (age >= StaleSeconds)
        return false;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::futimens(fd, times);
    return true;
}

void LockFile::startHeartbeat()
{
    m_heartbeat = std::thread([this] {
        std::unique_lock guard(m_mutex);
        while (!m_wake.wait_for(guard, std::chrono::seconds(HeartbeatSeconds), [this] { return m_stopping; }))
            ::futimens(m_fd, nullptr);
    });
}

} // namespace platform
