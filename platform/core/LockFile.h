#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

// A file that one process at a time holds, to keep a folder to itself. The holder has an exclusive
// flock(2) on it, which the kernel lets go of when the process ends however it ends, and writes its host and
// process id into it, so that a second process can say who has it. Local and network filesystems that pass
// locks between hosts (NFS, SMB) need nothing more.
//
// A filesystem that keeps locks to each host would let a process on another host in beside the holder. So
// the holder also touches the file every HeartbeatSeconds: a file that names another host and was touched
// within StaleSeconds is taken as held even when its lock is free. A file another host left behind when it
// went down is free StaleSeconds later. The file's age is measured against the filesystem's own clock (a
// touch of the file), so the hosts' clocks need not agree.
class LockFile
{
public:
    static constexpr int HeartbeatSeconds = 60;
    static constexpr int StaleSeconds = 300;

    enum class Result {
        Locked, // this process holds it
        Held, // another process does: holderHost() and holderPid() say which
        // It could not be made or opened, or it is no plain file of its own: a link (symbolic or hard), a folder,
        // a FIFO or a device (errorString()). Nothing is held, and the file is left as it is.
        Failed,
    };

    explicit LockFile(QString path);
    // Lets go of a lock held, emptying the file first so that no one takes it for a live holder's.
    ~LockFile();
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    Result tryLock();
    bool isLocked() const { return m_fd >= 0; }

    // The holder named by the file after a Held answer; empty and 0 when the file named none.
    QString holderHost() const { return m_holderHost; }
    qint64 holderPid() const { return m_holderPid; }
    QString errorString() const { return m_error; }
    // After a Failed answer: the file was refused for what it is (a link, a folder, a FIFO, a device), not for
    // a disk that could not make or open it.
    bool isNotOneFile() const { return m_notOneFile; }

    // This machine's name as holders write it.
    static QString hostName();

private:
    QString notOneFile() const;
    void readHolder(int fd);
    bool heldByAnotherHost(int fd);
    void startHeartbeat();

    QString m_path;
    int m_fd = -1;
    QString m_holderHost;
    qint64 m_holderPid = 0;
    QString m_error;
    bool m_notOneFile = false;
    std::thread m_heartbeat;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

} // namespace platform
