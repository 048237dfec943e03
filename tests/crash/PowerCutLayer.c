// An interposed write layer for the power-cut tests, loaded into the library tool with LD_PRELOAD. It keeps, in
// the folder CORVANE_POWERCUT_SHADOW, what a power cut would leave of the files: a file's contents only as they
// were at its last fsync or fdatasync, a folder's names only as they were at the folder's last fsync. The test
// kills the tool and builds the library package again from that alone: every write that was not synced is
// dropped, and so is every name made, renamed or removed in a folder that was not synced after.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef int (*OpenFunction)(const char *, int, ...);
typedef int (*SyncFunction)(int);

static OpenFunction realOpen(void)
{
    static OpenFunction function;
    if (!function)
        function = (OpenFunction)dlsym(RTLD_NEXT, "open");
    return function;
}

static const char *shadowFolder(void)
{
    return getenv("CORVANE_POWERCUT_SHADOW");
}

static void shadowPath(char *path, size_t size, char kind, ino_t inode, const char *suffix)
{
    snprintf(path, size, "%s/%c-%llu%s", shadowFolder(), kind, (unsigned long long)inode, suffix);
}

static int writeAllTo(int out, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(out, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        data += n;
        length -= (size_t)n;
    }
    return 0;
}

// The file's contents as they are now become what survives of it.
static void keepFile(int fd, ino_t inode)
{
    char source[64], temp[4096], path[4096];
    snprintf(source, sizeof source, "/proc/self/fd/%d", fd);
    const int in = realOpen()(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    shadowPath(temp, sizeof temp, 'f', inode, ".new");
    shadowPath(path, sizeof path, 'f', inode, "");
    const int out = realOpen()(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
        char block[65536];
        ssize_t n;
        int ok = 0;
        while ((n = read(in, block, sizeof block)) > 0)
            if (writeAllTo(out, block, (size_t)n) != 0) {
                ok = -1;
                break;
            }
        close(out);
        if (ok == 0 && n == 0)
            rename(temp, path);
    }
    close(in);
}

// The folder's names as they are now become what survives of it: one line each, "NAME\tINODE\tD|F".
static void keepFolder(int fd, ino_t inode)
{
    char temp[4096], path[4096];
    const int copy = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
        return;
    DIR *dir = fdopendir(copy);
    if (!dir) {
        close(copy);
        return;
    }
    shadowPath(temp, sizeof temp, 'd', inode, ".new");
    shadowPath(path, sizeof path, 'd', inode, "");
    FILE *out = fopen(temp, "w");
    if (out) {
        struct dirent *entry;
        while ((entry = readdir(dir)) != NULL) {
            if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
                continue;
            struct stat status;
            if (fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode))
                continue;
            fprintf(out, "%s\t%llu\t%c\n", entry->d_name, (unsigned long long)status.st_ino,
                    S_ISDIR(status.st_mode) ? 'D' : 'F');
        }
        if (fclose(out) == 0)
            rename(temp, path);
    }
    closedir(dir);
}

static void keep(int fd)
{
    struct stat status;
    if (!shadowFolder() || fstat(fd, &status) != 0)
        return;
    if (S_ISDIR(status.st_mode))
        keepFolder(fd, status.st_ino);
    else if (S_ISREG(status.st_mode))
        keepFile(fd, status.st_ino);
}

int fsync(int fd)
{
    static SyncFunction real;
    if (!real)
        real = (SyncFunction)dlsym(RTLD_NEXT, "fsync");
    const int result = real(fd);
    if (result == 0)
        keep(fd);
    return result;
}

int fdatasync(int fd)
{
    static SyncFunction real;
    if (!real)
        real = (SyncFunction)dlsym(RTLD_NEXT, "fdatasync");
    const int result = real(fd);
    if (result == 0)
        keep(fd);
    return result;
}

// A new file has no synced contents, whatever file had its inode before.
static int opened(int fd, int flags)
{
    struct stat status;
    if (fd >= 0 && (flags & (O_CREAT | O_TRUNC)) && shadowFolder() && fstat(fd, &status) == 0
        && S_ISREG(status.st_mode) && status.st_size == 0) {
        char path[4096];
        shadowPath(path, sizeof path, 'f', status.st_ino, "");
        unlink(path);
    }
    return fd;
}

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    return opened(realOpen()(path, flags, mode), flags);
}

int open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    return opened(realOpen()(path, flags, mode), flags);
}
