#include "MappedFile.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MappedFile", text);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Files up to this size are mapped in at once; larger ones as their reader walks them, or not at all when it
// copies them (a large keyed archive is read in pieces, each copied into a buffer of its own).
constexpr qint64 kPopulatedUpTo = qint64(8) << 20;

// A mapped file that another program cuts short while it is read would end the process with SIGBUS at the first
// page past its new end. The mappings being read are listed here; the signal handler puts a page of zeros in
// place of the one that faulted and notes that the file changed, so the reader goes on and is then refused.
// A fault anywhere else goes to the handler that was there before (the crash hook's, or the default).
struct Guarded
{
    std::atomic<uintptr_t> from {0};
    std::atomic<uintptr_t> to {0};
    std::atomic<bool> cut {false};
};
constexpr int kMostGuarded = 64;
Guarded guarded[kMostGuarded];
struct sigaction previousAction;
std::mutex slotsMutex;

void onBusError(int signal, siginfo_t *info, void *context)
{
    const auto address = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
    for (Guarded &slot : guarded) {
        const uintptr_t from = slot.from.load(std::memory_order_acquire);
        if (from == 0 || address < from || address >= slot.to.load(std::memory_order_acquire))
            continue;
        const uintptr_t page = address & ~uintptr_t(::sysconf(_SC_PAGESIZE) - 1);
        if (::mmap(reinterpret_cast<void *>(page), size_t(::sysconf(_SC_PAGESIZE)), PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
            != MAP_FAILED) {
            slot.cut.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction)
            previousAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousAction.sa_handler == SIG_DFL || previousAction.sa_handler == SIG_IGN) {
        // Returning faults again, now with the default action: the process ends as it would have.
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(SIGBUS, &fallback, nullptr);
        return;
    }
    previousAction.sa_handler(signal);
}

void installBusErrorHandler()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action = {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousAction);
    });
}

// The slot that now guards the range, or -1 when every slot is taken (the range is then read unguarded).
int guard(const void *data, size_t size)
{
    installBusErrorHandler();
    const std::lock_guard lock(slotsMutex);
    for (int i = 0; i < kMostGuarded; ++i) {
        if (guarded[i].from.load() != 0)
            continue;
        guarded[i].cut.store(false);
        guarded[i].to.store(reinterpret_cast<uintptr_t>(data) + size, std::memory_order_release);
        guarded[i].from.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
        return i;
    }
    return -1;
}

void unguard(int slot)
{
    if (slot < 0)
        return;
    const std::lock_guard lock(slotsMutex);
    guarded[slot].from.store(0, std::memory_order_release);
    guarded[slot].to.store(0, std::memory_order_release);
}

} // namespace

MappedFile::~MappedFile()
{
    close();
}

bool MappedFile::open(const QString &path, QString *error, qint64 maxBytes)
{
    close();
    const auto failed = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // Non-blocking, so that opening a FIFO does not wait for a writer before it is refused.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failed(tr("cannot read %1: %2").arg(path, systemError()));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(tr("cannot read %1: not a regular file").arg(path));
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return failed(tr("%1 is too large").arg(path));
    }
    if (st.st_size == 0) {
        ::close(fd);
        return true;
    }
    // A small file is populated at once: the kernel maps the cached pages in one go instead of one fault at a
    // time.
    const int populate = st.st_size <= kPopulatedUpTo ? MAP_POPULATE : 0;
    void *data = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | populate, fd, 0);
    if (data == MAP_FAILED) {
        const int mapError = errno;
        ::close(fd);
        errno = mapError;
        return failed(tr("cannot read %1: %2").arg(path, systemError()));
    }
    m_data = data;
    m_size = size_t(st.st_size);
    m_descriptor = fd; // kept for copy()
    m_modified = st.st_mtim;
    m_guardSlot = guard(data, m_size);
    return true;
}

void MappedFile::close()
{
    unguard(m_guardSlot);
    m_guardSlot = -1;
    if (m_data)
        ::munmap(m_data, m_size);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_data = nullptr;
    m_size = 0;
    m_descriptor = -1;
}

bool MappedFile::copy(const char *from, const char *to, char *into) const
{
    const char *begin = static_cast<const char *>(m_data);
    if (!m_data || from < begin || to > begin + m_size || to < from)
        return false;
    off_t offset = off_t(from - begin);
    size_t left = size_t(to - from);
    while (left > 0) {
        const ssize_t got = ::pread(m_descriptor, into, left, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // an error, or the file was cut short under us
        into += got;
        offset += got;
        left -= size_t(got);
    }
    return true;
}

void MappedFile::doneWith(const char *from, const char *to) const
{
    constexpr uintptr_t kPage = 4096;
    const char *begin = static_cast<const char *>(m_data);
    from = std::max(from, begin);
    to = std::min(to, begin + m_size);
    const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(to) & ~(kPage - 1);
    if (!m_data || last <= first)
        return;
    // The mapping is private and never written, so its pages are the file's: dropping them loses nothing.
    ::madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
}

bool MappedFile::changedWhileRead() const
{
    if (!m_data)
        return false;
    if (m_guardSlot >= 0 && guarded[m_guardSlot].cut.load(std::memory_order_acquire))
        return true;
    struct stat st;
    return ::fstat(m_descriptor, &st) != 0 || st.st_size != off_t(m_size) || st.st_mtim.tv_sec != m_modified.tv_sec
        || st.st_mtim.tv_nsec != m_modified.tv_nsec;
}

QByteArray MappedFile::bytes() const
{
    return m_data ? QByteArray::fromRawData(static_cast<const char *>(m_data), qsizetype(m_size)) : QByteArray();
}

} // namespace platform
