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
#include <pthread.h>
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

// One sync's record at a time: two threads syncing the same folder (a save's and the managers' writes) would
// write its record into the same new file at once, and the one taken later must be the one that stays.
static pthread_mutex_t keeping = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

static void keep(int fd)
{
    struct stat status;
    if (!shadowFolder() || fstat(fd, &status) != 0)
        return;
    pthread_mutex_lock(&keeping);
    if (S_ISDIR(status.st_mode))
        keepFolder(fd, status.st_ino);
    else if (S_ISREG(status.st_mode))
        keepFile(fd, status.st_ino);
    pthread_mutex_unlock(&keeping);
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

// A folder record's lines that name the inode name `alias` instead.
static void renameInRecord(const char *record, ino_t inode, const char *alias)
{
    char path[4096], temp[4096], wanted[64];
    snprintf(path, sizeof path, "%s/%s", shadowFolder(), record);
    snprintf(temp, sizeof temp, "%s/%s.alias", shadowFolder(), record);
    snprintf(wanted, sizeof wanted, "%llu", (unsigned long long)inode);
    FILE *in = fopen(path, "r");
    if (!in)
        return;
    FILE *out = fopen(temp, "w");
    if (!out) {
        fclose(in);
        return;
    }
    char line[8192];
    int changed = 0;
    while (fgets(line, sizeof line, in)) {
        // NAME\tINODE\tKIND\n
        char *kind = strrchr(line, '\t');
        char *number = NULL;
        if (kind) {
            *kind = '\0';
            number = strrchr(line, '\t');
            *kind = '\t';
        }
        if (number && kind - number - 1 == (long)strlen(wanted) && !strncmp(number + 1, wanted, strlen(wanted))) {
            fprintf(out, "%.*s\t%s%s", (int)(number - line), line, alias, kind);
            changed = 1;
        } else {
            fputs(line, out);
        }
    }
    fclose(in);
    if (fclose(out) == 0 && changed)
        rename(temp, path);
    else
        unlink(temp);
}

// A new file has no synced contents, whatever file had its inode before. What was synced of that file stays
// under a name of its own for the folders whose records still name it: a name whose removal was never synced
// keeps the old file.
static int opened(int fd, int flags)
{
    struct stat status;
    if (fd >= 0 && (flags & (O_CREAT | O_TRUNC)) && shadowFolder() && fstat(fd, &status) == 0
        && S_ISREG(status.st_mode) && status.st_size == 0) {
        static unsigned long reused;
        char path[4096], alias[64], kept[4096];
        pthread_mutex_lock(&keeping);
        shadowPath(path, sizeof path, 'f', status.st_ino, "");
        snprintf(alias, sizeof alias, "%llu.%lu", (unsigned long long)status.st_ino, ++reused);
        snprintf(kept, sizeof kept, "%s/f-%s", shadowFolder(), alias);
        if (rename(path, kept) == 0) {
            DIR *shadow = opendir(shadowFolder());
            struct dirent *entry;
            while (shadow && (entry = readdir(shadow)) != NULL) {
                const size_t length = strlen(entry->d_name);
                if (!strncmp(entry->d_name, "d-", 2) && (length < 4 || strcmp(entry->d_name + length - 4, ".new"))
                    && (length < 6 || strcmp(entry->d_name + length - 6, ".alias")))
                    renameInRecord(entry->d_name, status.st_ino, alias);
            }
            if (shadow)
                closedir(shadow);
        }
        pthread_mutex_unlock(&keeping);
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

// The saves make their new files with mkstemp, whose open the C library makes inside itself.
int mkstemp(char *pattern)
{
    static int (*real)(char *);
    if (!real)
        real = (int (*)(char *))dlsym(RTLD_NEXT, "mkstemp");
    return opened(real(pattern), O_CREAT);
}

int mkstemp64(char *pattern)
{
    static int (*real)(char *);
    if (!real)
        real = (int (*)(char *))dlsym(RTLD_NEXT, "mkstemp64");
    return opened(real(pattern), O_CREAT);
}
