/*
 * Turns a fatal signal into a crash log and a started crash reporter. Set-up does the work that
 * needs allocation: it fills the static paths, argument lists and file texts, creates the folders
 * and only then installs the handler. The handler reads the dialog setting, replaces it with
 * "none", writes the log, forks the reporter with the old setting and aborts. The setting
 * functions also work without set-up, because they prepare the paths on demand.
 */
#include "CrashHook.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

const char *const KX_CRASH_REPORTER_DIALOG_TYPE_STRINGS[4] = {"none", "basic", "developer", "server"};

namespace {

// Stops at the first entry below 1.
const int HANDLED_SIGNALS[] = {SIGILL, SIGTRAP, SIGFPE, SIGBUS, SIGSEGV, SIGPIPE, -1};

// settingValue searches for this key as literal text, so the two spellings must change together.
constexpr const char *kSettingKey = "DialogType";
constexpr const char kCrashedPidVariable[] = "CORVANE_CRASHED_PID=";
constexpr size_t kMostEnvironmentEntries = 1024;
constexpr size_t kAltStackSize = 256 * 1024;

// Everything below is filled once at set-up and then only read (also by the handler).
const char *crash_reporter_path = nullptr;
// One finished argument list for each dialog type: the reporter's path, the type's name and the
// closing null. The launch picks one by index and builds nothing.
char *reporter_argv[4][3];
const char *setting_texts[4];
size_t setting_text_lengths[4];
std::string setting_path;
std::string setting_temp_path;
std::string crash_log_folder;
std::atomic<bool> crashing {false};
// The local time's offset from UTC in seconds, taken at set-up: the handler cannot ask the time zone.
long local_utc_offset = 0;
// The reporter's environment, made in the handler from the one in force plus the crashed process's id.
char crashed_pid_entry[sizeof kCrashedPidVariable + 21];
char *reporter_envp[kMostEnvironmentEntries + 2];

// An unset, empty or relative value falls back to the folder below HOME. Without HOME the fallback
// stands alone, as in "/.config".
std::string environmentFolder(const char *variable, const char *fallbackBelowHome)
{
    const char *value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + fallbackBelowHome;
}

void makeFolders(const std::string &path)
{
    // For "/a/b" this makes "/a" and then "/a/b"; the last pass finds no further slash and takes
    // the whole path. Results are ignored because existing folders make mkdir fail too.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
}

std::string settingText(const char *name)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\">\n<dict>\n\t<key>")
        + kSettingKey + "</key>\n\t<string>" + name + "</string>\n</dict>\n</plist>\n";
}

// The paths and file texts; for the reporter, which uses the setting without installing the hook, too.
void preparePaths()
{
    // Set-up gets here before it installs the handler, so the handler's own calls through the
    // setting functions return at once and allocate nothing.
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    const std::string config = environmentFolder("XDG_CONFIG_HOME", "/.config") + "/Corvane";
    setting_path = config + "/CrashReporter.plist";
    // In the same folder as the setting, so that the rename stays within one file system and
    // replaces the file in one step.
    setting_temp_path = setting_path + ".crash-tmp";
    crash_log_folder = environmentFolder("XDG_STATE_HOME", "/.local/state") + "/Corvane/CrashReports";
    for (int type = 0; type < 4; ++type) {
        const std::string text = settingText(KX_CRASH_REPORTER_DIALOG_TYPE_STRINGS[type]);
        setting_texts[type] = ::strdup(text.c_str());
        setting_text_lengths[type] = text.size();
    }
}

bool writeAll(int fd, const char *bytes, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= size_t(written);
    }
    return true;
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

// Decimal digits without printf; `out` holds at least 21 bytes.
const char *formatNumber(unsigned long long value, char *out)
{
    // The largest 64-bit value has 20 digits, which leaves one byte for the terminator in the
    // output. Digits come lowest first, 407 as 7, 0, 4, and are reversed below; the do loop makes
    // 0 come out as "0".
    char digits[21];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = 0; i < count; ++i)
        out[i] = digits[count - 1 - i];
    out[count] = '\0';
    return out;
}

// Appends text to a fixed buffer, always leaving it terminated.
void append(char *buffer, size_t size, const char *text)
{
    // The buffer must already hold a terminated string. Text that does not fit is cut off.
    size_t used = std::strlen(buffer);
    while (*text && used + 1 < size)
        buffer[used++] = *text++;
    buffer[used] = '\0';
}

// Two digits, zero-padded, into `out` (3 bytes).
const char *twoDigits(long value, char *out)
{
    out[0] = char('0' + value / 10 % 10);
    out[1] = char('0' + value % 10);
    out[2] = '\0';
    return out;
}

// The local date and time of a moment as "2026-12-16 14:03:01 +0100", with the offset taken at set-up, worked
// out without the C library's time functions (none is safe in a signal handler). `out` holds at least 32 bytes.
void formatLocalTime(long long seconds, char *out)
{
    seconds += local_utc_offset;
    long long days = seconds / 86400;
    long secondOfDay = long(seconds % 86400);
    // The remainder of a negative number is negative: one second before 1970 gives -1, which
    // becomes second 86399 of the day before.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // Days since 1970-01-01 to the civil date (proleptic Gregorian calendar).
    const long long shifted = days + 719468;
    // An era is 400 years of 146097 days, counted from 1 March so that a leap day falls at the end
    // of its year. Day 0, 1970-01-01, gives shifted 719468, era 4, day of era 135080, year of era
    // 369 and day of year 306. The month index is then 10, so the result is day 1, month 1, year
    // 369 + 1600 + 1 = 1970.
    const long long era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const long long dayOfEra = shifted - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, and five of them from there span 153 days. Indexes 10 and 11
    // are January and February, which belong to the next civil year.
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long day = long(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const long month = long(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    char number[21];
    char pair[3];
    out[0] = '\0';
    const size_t size = 32;
    append(out, size, formatNumber(static_cast<unsigned long long>(year < 0 ? 0 : year), number));
    append(out, size, "-");
    append(out, size, twoDigits(month, pair));
    append(out, size, "-");
    append(out, size, twoDigits(day, pair));
    append(out, size, " ");
    append(out, size, twoDigits(secondOfDay / 3600, pair));
    append(out, size, ":");
    append(out, size, twoDigits(secondOfDay / 60 % 60, pair));
    append(out, size, ":");
    append(out, size, twoDigits(secondOfDay % 60, pair));
    // The sign is written separately, so the digits come from the absolute value: -12600 seconds
    // are 210 minutes and give " -0330".
    const long offsetMinutes = (local_utc_offset < 0 ? -local_utc_offset : local_utc_offset) / 60;
    append(out, size, local_utc_offset < 0 ? " -" : " +");
    append(out, size, twoDigits(offsetMinutes / 60, pair));
    append(out, size, twoDigits(offsetMinutes % 60, pair));
}

// The value of <key>DialogType</key><string>...</string> in the file's text, at most 15 characters:
// a longer value reads as its first 15, which names no type.
void settingValue(const char *text, char value[16])
{
    value[0] = '\0';
    const char *key = std::strstr(text, "<key>DialogType</key>");
    if (!key)
        return;
    const char *open = std::strstr(key, "<string>");
    if (!open)
        return;
    open += std::strlen("<string>");
    const char *close = std::strstr(open, "</string>");
    if (!close)
        return;
    size_t length = size_t(close - open);
    if (length > 15)
        length = 15;
    std::memcpy(value, open, length);
    value[length] = '\0';
}

void writeCrashLog(int signalNumber)
{
    char number[21];
    char name[4096] = "";
    const unsigned long long now = static_cast<unsigned long long>(::time(nullptr));
    append(name, sizeof name, crash_log_folder.c_str());
    append(name, sizeof name, "/Corvane_");
    append(name, sizeof name, formatNumber(now, number));
    append(name, sizeof name, "_");
    append(name, sizeof name, formatNumber(static_cast<unsigned long long>(::getpid()), number));
    append(name, sizeof name, ".crash");
    // O_EXCL refuses a name that already exists, so no earlier log is overwritten. Without a file
    // the function just returns and the crash sequence goes on.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeText(fd, "Process: Corvane\nPID: ");
    writeText(fd, formatNumber(static_cast<unsigned long long>(::getpid()), number));
    writeText(fd, "\nSignal: ");
    writeText(fd, formatNumber(static_cast<unsigned long long>(signalNumber), number));
    if (const char *abbreviation = sigabbrev_np(signalNumber)) {
        writeText(fd, " (SIG");
        writeText(fd, abbreviation);
        writeText(fd, ")");
    }
    char localTime[32];
    formatLocalTime(static_cast<long long>(now), localTime);
    writeText(fd, "\nTime: ");
    writeText(fd, localTime);
    writeText(fd, "\n\nBacktrace:\n");
    void *frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);
    ::fsync(fd);
    ::close(fd);
}

void installAlternateStack()
{
    // A fault from an overflowing stack leaves no room to run the handler there. The alternate
    // stack belongs to the calling thread alone, and it is not freed because the handler may need
    // it until the process ends.
    stack_t stack {};
    stack.ss_sp = std::malloc(kAltStackSize);
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    if (stack.ss_sp)
        ::sigaltstack(&stack, nullptr);
}

} // namespace

void kx_setup_signal_handler_and_crash_reporter_path(const char *crashReporterPath)
{
    if (crash_reporter_path)
        return;
    // Null becomes an empty path: the handler is still installed and writes logs, but the launch
    // fails at its access check.
    std::string path = crashReporterPath ? crashReporterPath : "";
    // Made absolute now, because the working folder may be another one by the time of a crash.
    if (!path.empty() && path[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            path = std::string(cwd) + "/" + path;
    }
    crash_reporter_path = ::strdup(path.c_str());
    preparePaths();
    const time_t now = ::time(nullptr);
    struct tm local
    {
    };
    if (::localtime_r(&now, &local))
        local_utc_offset = local.tm_gmtoff;
    for (int type = 0; type < 4; ++type) {
        reporter_argv[type][0] = const_cast<char *>(crash_reporter_path);
        reporter_argv[type][1] = const_cast<char *>(KX_CRASH_REPORTER_DIALOG_TYPE_STRINGS[type]);
        reporter_argv[type][2] = nullptr;
    }
    makeFolders(crash_log_folder);
    makeFolders(setting_path.substr(0, setting_path.rfind('/')));
    // backtrace() loads libgcc on first use, which must not happen inside the handler.
    void *warmUp[4];
    ::backtrace(warmUp, 4);
    installAlternateStack();

    struct sigaction action
    {
    };
    action.sa_handler = kx_signal_handler;
    // SA_RESETHAND restores the default action on entry, so the same signal raised again inside
    // the handler ends the process instead of starting the handler anew.
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int *signal = HANDLED_SIGNALS; *signal >= 1; ++signal)
        ::sigaction(*signal, &action, nullptr);
}

int kx_crash_reporter_dialog_type_from_string(const char *text)
{
    if (!text)
        return KX_CRASH_REPORTER_DIALOG_TYPE_BASIC;
    for (int type = 0; type < 4; ++type)
        if (std::strcmp(text, KX_CRASH_REPORTER_DIALOG_TYPE_STRINGS[type]) == 0)
            return type;
    return KX_CRASH_REPORTER_DIALOG_TYPE_BASIC;
}

int kx_get_crash_reporter_dialog_type()
{
    preparePaths();
    char text[4096];
    size_t used = 0;
    const int fd = ::open(setting_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // Collects short reads until the end of the file. With 4095 bytes read the next request is
        // for 0 bytes, which returns 0 and ends the loop too.
        for (;;) {
            const ssize_t got = ::read(fd, text + used, sizeof text - 1 - used);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            used += size_t(got);
        }
        ::close(fd);
    }
    text[used] = '\0';
    char value[16];
    settingValue(text, value);
    return kx_crash_reporter_dialog_type_from_string(value);
}

int kx_set_crash_reporter_dialog_type(int type)
{
    if (type < 0 || type > 3)
        return -1;
    preparePaths();
    const int fd = ::open(setting_temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // The bytes are flushed before the rename, so the setting's name moves only to a completely
    // written file. After a failure the old file stays in force.
    const bool written = writeAll(fd, setting_texts[type], setting_text_lengths[type]) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(setting_temp_path.c_str(), setting_path.c_str()) != 0) {
        ::unlink(setting_temp_path.c_str());
        return -1;
    }
    return 0;
}

namespace {

// The environment in force with CORVANE_CRASHED_PID set to the process that crashed, so that the reporter
// waits for that process and no other. Async-signal-safe: fixed buffers only.
char **reporterEnvironment(pid_t crashed)
{
    char number[21];
    crashed_pid_entry[0] = '\0';
    append(crashed_pid_entry, sizeof crashed_pid_entry, kCrashedPidVariable);
    append(crashed_pid_entry, sizeof crashed_pid_entry, formatNumber(static_cast<unsigned long long>(crashed), number));
    size_t count = 0;
    reporter_envp[count++] = crashed_pid_entry;
    // Leaves out an inherited entry of the same name, so the reporter finds only the new id. At
    // most 1024 entries are copied after it, which keeps the last slot for the closing null.
    for (char **entry = environ; entry && *entry && count < kMostEnvironmentEntries + 1; ++entry)
        if (std::strncmp(*entry, kCrashedPidVariable, sizeof kCrashedPidVariable - 1) != 0)
            reporter_envp[count++] = *entry;
    reporter_envp[count] = nullptr;
    return reporter_envp;
}

} // namespace

int kx_launch_crash_reporter_with_original_dialog_type(int type)
{
    // Checked before the fork, since the parent does not learn of a failed exec: the child then
    // exits with 127.
    if (!crash_reporter_path || type < 0 || type > 3 || ::access(crash_reporter_path, X_OK) != 0)
        return -1;
    // Taken before the fork, because in the child getpid gives the child's own id.
    const pid_t crashed = ::getpid();
    // _Fork takes none of the C library's locks, so it works even after a crash inside malloc.
    const pid_t child = ::_Fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The signal being handled is blocked here, and a signal mask survives exec; without this
        // the reporter would start with that signal blocked.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(crash_reporter_path, reporter_argv[type], reporterEnvironment(crashed));
        ::_exit(127);
    }
    return 0;
}

void kx_signal_handler(int signalNumber)
{
    if (crashing.exchange(true)) {
        // Another thread is already reporting; the abort at its end ends this one too.
        for (;;)
            ::pause();
    }
    // The old setting must be read before "none" replaces it, since only the reporter's argument
    // carries it on. The log comes before the launch, so that it is written when the reporter
    // starts. A step that fails does not stop the next.
    const int previous = kx_get_crash_reporter_dialog_type();
    kx_set_crash_reporter_dialog_type(KX_CRASH_REPORTER_DIALOG_TYPE_NONE);
    writeCrashLog(signalNumber);
    kx_launch_crash_reporter_with_original_dialog_type(previous);
    // SIGABRT is not among the handled signals, so this does not lead back here.
    std::abort();
}

const char *kx_crash_reporter_setting_path()
{
    // The string is filled only once, so the returned pointer stays valid while the process runs
    // normally.
    preparePaths();
    return setting_path.c_str();
}

const char *kx_crash_log_folder()
{
    preparePaths();
    return crash_log_folder.c_str();
}
