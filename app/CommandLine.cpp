#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Corvane organises your photos by the people in them."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QCoreApplication::translate("CommandLine",
                                    "Once the program is idle, write a picture of the screen to FILE, then quit."),
        QStringLiteral("FILE"));
    parser.addOption(screenshot);
    const QCommandLineOption show(
        QStringLiteral("show"),
        QCoreApplication::translate("CommandLine", "Open a named window or view first (fullscreen:INDEX)."),
        QStringLiteral("WHAT"));
    parser.addOption(show);

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.ok = false;
        result.message = parser.errorText() + QLatin1Char('\n') + parser.helpText();
        return result;
    }
    if (parser.isSet(help)) {
        result.ok = false;
        result.helpRequested = true;
        result.message = parser.helpText();
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.ok = false;
        result.message = QCoreApplication::translate("CommandLine", "Unknown argument: %1")
                             .arg(parser.positionalArguments().first())
            + QLatin1Char('\n') + parser.helpText();
        return result;
    }
    result.screenshotPath = parser.value(screenshot);
    result.show = parser.value(show);
    return result;
}
