#pragma once

// The crash hook of the program. Set-up installs a handler for the fatal signals SIGILL, SIGTRAP, SIGFPE,
// SIGBUS, SIGSEGV and SIGPIPE. When one arrives the handler turns the crash dialog setting to "none",
// writes a crash log into $XDG_STATE_HOME/Corvane/CrashReports/ (named Corvane_<time>_<pid>.crash), starts
// the crash reporter with the setting that was in force before as its only argument and the crashed process's
// id in its environment (CORVANE_CRASHED_PID), and aborts.
//
// The crash dialog setting is the key "DialogType" of our small defaults domain "CrashReporter"
// ($XDG_CONFIG_HOME/Corvane/CrashReporter.plist), an XML property list like every other settings file.
// The crash reporter writes the old value back through kx_set_crash_reporter_dialog_type.
//
// The handler only makes async-signal-safe calls: every path, argument and file text is prepared at set-up.

enum KXCrashReporterDialogType {
    KX_CRASH_REPORTER_DIALOG_TYPE_NONE = 0,
    KX_CRASH_REPORTER_DIALOG_TYPE_BASIC = 1,
    KX_CRASH_REPORTER_DIALOG_TYPE_DEVELOPER = 2,
    KX_CRASH_REPORTER_DIALOG_TYPE_SERVER = 3,
};

// Indexed by the type: "none", "basic", "developer", "server".
extern const char *const KX_CRASH_REPORTER_DIALOG_TYPE_STRINGS[4];

// Copies the reporter's path (made absolute) and installs the handler; a second call does nothing.
void kx_setup_signal_handler_and_crash_reporter_path(const char *crashReporterPath);

// The setting, read from its file: "basic" when the file or the key is missing or unknown.
int kx_get_crash_reporter_dialog_type();
// Writes the setting (a temporary file renamed into place); 0 on success, -1 on failure.
int kx_set_crash_reporter_dialog_type(int type);
// "none" 0, "basic" 1, "developer" 2, "server" 3, exactly; anything else (null and "" too) 1.
int kx_crash_reporter_dialog_type_from_string(const char *text);
// Starts the reporter with the type's name as its one argument, without waiting; 0 when started, -1 when
// not (no set-up, or no reporter at the path).
int kx_launch_crash_reporter_with_original_dialog_type(int type);

// The crash sequence; never returns.
[[noreturn]] void kx_signal_handler(int signalNumber);

// Where the setting and the crash logs live for this process (after set-up; for the reporter and tests).
const char *kx_crash_reporter_setting_path();
const char *kx_crash_log_folder();
