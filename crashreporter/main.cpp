// VRKCrashReporter: started by Corvane's crash hook with the crash dialog setting to restore as its only
// argument ("none", "basic", "developer" or "server"; another word restores "basic", none restores
// "none"). The crash address is https://www.corvane.example/desktop/crash/ unless the environment variable
// CORVANE_CRASH_REPORT_URL names another.
#include "VRKCrashReporter.h"

#include <QApplication>

#include <clocale>
#include <cstdlib>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int original = VRKCrashReporter::dialogTypeFromArguments(app.arguments().mid(1));
    std::setlocale(LC_NUMERIC, "C");
    const char *address = std::getenv("CORVANE_CRASH_REPORT_URL");
    VRKCrashReporter reporter(
        original, QUrl(QString::fromUtf8(address && *address ? address : VRKCrashReporter::kDefaultServerAddress)));
    reporter.awakeFromNib();
    return app.exec();
}
