// VRKCrashReporter: started by Corvane's crash hook with the crash dialog setting to restore as its only
// argument ("none", "basic", "developer" or "server"; another word restores "basic", none restores
// "none"). The crash hook names the crashed process in CORVANE_CRASHED_PID. The crash address comes from the
// environment variable CORVANE_CRASH_REPORT_URL or the setting "CrashReportServerAddress"; without one the
// reporter offers the saved log's folder instead of sending.
#include "VRKCrashReporter.h"

#include <ProgramUsage.h>

#include <QApplication>

#include <clocale>
#include <cstdio>

int main(int argc, char **argv)
{
    // Asked by a person at a terminal: no display is needed to answer. Any other argument is the setting to put
    // back, whatever it looks like.
    if (platform::asksForUsage(argc, argv)) {
        std::printf("usage: VRKCrashReporter [none|basic|developer|server]\n\nStarted by Corvane after a crash, "
                    "with the crash dialog setting to put back.\nIt waits until Corvane has gone and offers to send "
                    "Corvane's crash log.\n");
        return 0;
    }
    QApplication app(argc, argv);
    const int original = VRKCrashReporter::dialogTypeFromArguments(app.arguments().mid(1));
    std::setlocale(LC_NUMERIC, "C");
    VRKCrashReporter reporter(original, VRKCrashReporter::configuredServerAddress());
    reporter.setCrashedProcess(VRKCrashReporter::crashedProcessFromEnvironment());
    reporter.awakeFromNib();
    return app.exec();
}
