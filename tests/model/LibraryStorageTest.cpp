// Why the library's files cannot be written: a failed write's error number, or the state of the library's disk
// and folder, gives the cause and the words the user reads. Full and read-only disks are small disks mounted in a
// child process of the test's own (a mount namespace); folders of another user are checked by a child process
// that runs as another user when the test runs as root.
#include <LibraryStorage.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <grp.h>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace librarystoragetest {

using Problem = LibraryStorage::Problem;

const char *name(Problem problem)
{
    switch (problem) {
    case Problem::None:
        return "None";
    case Problem::DiskFull:
        return "DiskFull";
    case Problem::ReadOnly:
        return "ReadOnly";
    case Problem::NotPermitted:
        return "NotPermitted";
    }
    return "?";
}

// Runs `check` in a child process once `enter` has readied it (a namespace, another user); the problems it
// found, or nothing when `enter` could not ready it. The child only calls the class under test and the system.
std::optional<std::vector<Problem>> inChild(const std::function<bool()> &enter,
                                            const std::function<std::vector<Problem>()> &check)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const bool ready = enter();
        if (ready)
            for (const Problem problem : check()) {
                const int value = int(problem);
                if (::write(pipeEnds[1], &value, sizeof value) != ssize_t(sizeof value))
                    ::_exit(2);
            }
        ::_exit(ready ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::vector<Problem> found;
    int value = 0;
    while (child > 0 && ::read(pipeEnds[0], &value, sizeof value) == ssize_t(sizeof value))
        found.push_back(Problem(value));
    ::close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return found;
}

bool writeFile(const char *path, const QByteArray &contents)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// A mount namespace of the child's own: as root a plain one, otherwise one with a user namespace in which the user
// is root.
bool ownMountNamespace()
{
    if (::geteuid() != 0) {
        const QByteArray uid = QByteArray::number(::geteuid()), gid = QByteArray::number(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeFile("/proc/self/setgroups", "deny")
            || !writeFile("/proc/self/uid_map", "0 " + uid + " 1")
            || !writeFile("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

struct Row
{
    const char *state;
    const char *folder; // below the test's folder
    qint64 neededBytes;
    Problem problem;
};

TEST(LibraryStorage, ErrorNumbersNameTheirCauseInTheUsersWords)
{
    const struct
    {
        int error;
        Problem problem;
        const char *text;
    } rows[] = {
        {ENOSPC, Problem::DiskFull, "the library's disk is full"},
        {EDQUOT, Problem::DiskFull, "the library's disk is full"},
        {EROFS, Problem::ReadOnly, "the library's disk is read-only"},
        {EACCES, Problem::NotPermitted, "you may not write to the library's folder"},
        {EPERM, Problem::NotPermitted, "you may not write to the library's folder"},
        // Any other failure has no cause the user could act on: the caller says what failed without one.
        {EIO, Problem::None, ""},
        {ENOENT, Problem::None, ""},
        {EEXIST, Problem::None, ""},
        {0, Problem::None, ""},
    };
    for (const auto &row : rows) {
        const Problem problem = LibraryStorage::fromError(row.error);
        EXPECT_STREQ(name(problem), name(row.problem)) << std::strerror(row.error);
        EXPECT_EQ(LibraryStorage::describe(problem), QString::fromUtf8(row.text)) << std::strerror(row.error);
    }
}

// Folders on the test's own disk: one that can be written, one not made yet below it, a file larger than the disk
// has room for, and a folder that is not the user's to write.
TEST(LibraryStorage, TheFoldersStateNamesTheCause)
{
    // Another user must reach the folders: as root, they are made in the system's temporary folder rather than in
    // the test's own, which is private.
    QTemporaryDir root(::geteuid() == 0 ? QStringLiteral("/tmp/corvane-storage-XXXXXX")
                                        : QDir::tempPath() + QStringLiteral("/storage-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString base = root.path();
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/open")) && QDir().mkpath(base + QStringLiteral("/locked")));
    // Another user reaches both; only the open one is everybody's to write.
    const auto mode
        = [](const QString &path, QFile::Permissions permissions) { return QFile::setPermissions(path, permissions); };
    const QFile::Permissions reach
        = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const QFile::Permissions everybody = reach | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    ASSERT_TRUE(mode(base, reach | QFile::WriteOwner));
    ASSERT_TRUE(mode(base + QStringLiteral("/open"), everybody));
    ASSERT_TRUE(mode(base + QStringLiteral("/locked"), reach));

    const Row rows[] = {
        {"a folder the user may write", "open", 0, Problem::None},
        {"a folder not made yet, below one the user may write", "open/Corvane Library.vrklib/Photo/Thumb", 0,
         Problem::None},
        {"a file larger than the disk's free room", "open", qint64(1) << 60, Problem::DiskFull},
        {"a folder that is not the user's to write", "locked", 0, Problem::NotPermitted},
        {"a folder not made yet, below one that is not the user's", "locked/Corvane Library.vrklib", 0,
         Problem::NotPermitted},
    };
    // Root may write anywhere: as root, the folders are looked at by a child process that is another user.
    const std::optional<std::vector<Problem>> found = inChild(
        [] {
            return ::geteuid() != 0
                || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0
                    && ::geteuid() == 65534);
        },
        [&] {
            std::vector<Problem> problems;
            for (const Row &row : rows)
                problems.push_back(LibraryStorage::problemOf(base + u'/' + QLatin1String(row.folder), row.neededBytes));
            return problems;
        });
    mode(base + QStringLiteral("/locked"), everybody);
    ASSERT_TRUE(found) << "the child process could not become another user";
    ASSERT_EQ(found->size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_STREQ(name((*found)[i]), name(rows[i].problem)) << rows[i].state;
}

// Disks of their own: read-only, full, and one with some room left.
TEST(LibraryStorage, AFullOrReadOnlyDiskNamesTheCause)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = root.path();
    for (const char *disk : {"read-only", "full", "roomy"})
        ASSERT_TRUE(QDir().mkpath(base + u'/' + QLatin1String(disk)));
    const Row rows[] = {
        {"a read-only disk", "read-only", 0, Problem::ReadOnly},
        {"a folder not made yet on a read-only disk", "read-only/Corvane Library.vrklib/Backup", 0, Problem::ReadOnly},
        {"a disk with less than a megabyte free", "full", 0, Problem::DiskFull},
        {"a disk with room", "roomy", 0, Problem::None},
        {"a disk with room, but not for this file", "roomy", qint64(8) << 20, Problem::DiskFull},
    };
    const auto mountDisk = [&](const char *disk, unsigned long flags, const char *size) {
        const QByteArray path = QFile::encodeName(base + u'/' + QLatin1String(disk));
        return ::mount("corvane-test", path.constData(), "tmpfs", flags, size) == 0;
    };
    const std::optional<std::vector<Problem>> found = inChild(
        [&] {
            return ownMountNamespace() && mountDisk("read-only", MS_RDONLY, "size=4m")
                && mountDisk("full", 0, "size=512k") && mountDisk("roomy", 0, "size=4m");
        },
        [&] {
            std::vector<Problem> problems;
            for (const Row &row : rows)
                problems.push_back(LibraryStorage::problemOf(base + u'/' + QLatin1String(row.folder), row.neededBytes));
            return problems;
        });
    if (!found)
        GTEST_SKIP() << "needs to mount small disks: neither root nor a user namespace could";
    ASSERT_EQ(found->size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_STREQ(name((*found)[i]), name(rows[i].problem)) << rows[i].state;
}

} // namespace librarystoragetest
