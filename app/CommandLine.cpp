/*
 * Turns the argument list into a CommandLine value and carries nothing out itself. Parse errors, a
 * request for help and stray arguments are checked in that order, and the first that applies
 * returns with ok false and a message. Callers must look at ok before using the option values,
 * which are filled in only when all three checks pass.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

// The list must begin with the program's name, as QCoreApplication::arguments() does: the parser
// skips the first element, so an option in that place would be lost.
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
    const QCommandLineOption importFolder(
        QStringLiteral("import"),
        QCoreApplication::translate("CommandLine",
                                    "Import the pictures in FOLDER into the library, as the Import command does."),
        QStringLiteral("FOLDER"));
    parser.addOption(importFolder);
    const QCommandLineOption show(
        QStringLiteral("show"),
        QCoreApplication::translate("CommandLine",
                                    "Once the program is idle, open WHAT: \"about\", \"menu:NAME\" (a menu of the "
                                    "menu bar), \"preferences[:PANE]\" or \"guide:N\"."),
        QStringLiteral("WHAT"));
    parser.addOption(show);
    const QCommandLineOption typeSearch(
        QStringLiteral("type-search"),
        QCoreApplication::translate("CommandLine",
                                    "Once the library is open, type TEXT into the search field as the user would."),
        QStringLiteral("TEXT"));
    parser.addOption(typeSearch);
    const QCommandLineOption signIn(
        QStringLiteral("sign-in"),
        QCoreApplication::translate("CommandLine",
                                    "Once the library is open, sign in to the sharing service as EMAIL with the "
                                    "password read from standard input, and print the outcome."),
        QStringLiteral("EMAIL"));
    parser.addOption(signIn);
    const QCommandLineOption share(
        QStringLiteral("share"),
        QCoreApplication::translate("CommandLine",
                                    "Once the library is open, share the photo at INDEX of the photo grid (from 1) "
                                    "with the e-mail addresses through the share tray, wait for the upload, then "
                                    "quit."),
        QStringLiteral("INDEX:EMAIL[,EMAIL...]"));
    parser.addOption(share);

    CommandLine result;
    // parse() only reports failure, where process() would print the message and end the program.
    // An unknown option or a missing value stops here, even when help was asked for as well.
    if (!parser.parse(arguments)) {
        result.ok = false;
        result.message = parser.errorText() + QLatin1Char('\n') + parser.helpText();
        return result;
    }
    // Help also sets ok to false, since the program should not go on to start; helpRequested tells
    // it apart from an error.
    if (parser.isSet(help)) {
        result.ok = false;
        result.helpRequested = true;
        result.message = parser.helpText();
        return result;
    }
    // No option-free arguments are accepted, and only the first is named: "one two" gives "Unknown
    // argument: one".
    if (!parser.positionalArguments().isEmpty()) {
        result.ok = false;
        result.message = QCoreApplication::translate("CommandLine", "Unknown argument: %1")
                             .arg(parser.positionalArguments().first())
            + QLatin1Char('\n') + parser.helpText();
        return result;
    }
    // An option that was not given yields an empty string, the same as one given an empty value.
    // If an option is repeated, the last value counts.
    result.screenshotPath = parser.value(screenshot);
    result.importFolder = parser.value(importFolder);
    result.show = parser.value(show);
    result.typedSearch = parser.value(typeSearch);
    result.signInEmail = parser.value(signIn).trimmed();
    // Passed on as typed: the INDEX:EMAIL form is not checked here, so "--share 3" still gives ok.
    result.share = parser.value(share);
    return result;
}
