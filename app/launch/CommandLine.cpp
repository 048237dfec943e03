#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "1.0"
#endif

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Corvane organises your photos by the people in them."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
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
        QCoreApplication::translate(
            "CommandLine",
            "Once the program is idle, open WHAT: \"about\", \"menu:NAME\" (a menu of the menu bar: corvane, "
            "file, edit, view, photos, tags, slideshow or help), \"preferences[:PANE]\" (general, personal, "
            "sharing or slideshow), \"guide:N\", \"smart-slideshows\", \"preview[:play]\", \"movie:PATH\", "
            "\"hint:NAME\" (the hint of a button: toggle, vsToggle, vsClear, rotate, fullscreen, slideshow, "
            "showHideBoxes, trashPhoto or deleteBox), \"view:NAME\" (photos, faces, photo, tagger or trash), "
            "\"tag-editor:NAME\", \"new-tag[:NAME]\", \"duplicate-chooser\", \"tag-groups\", \"speed-dial\", "
            "\"help[:PATH]\", \"share-tray[:EMAIL,...]\", \"commands[:VIEW]\" (every command, button and first "
            "cell, the text of each alert bar as it is said and as it is showing, and the status line each time it "
            "changes) or \"fullscreen:INDEX\"."),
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
    // Answered before the application object is made (PlaceCommand); listed here for --help.
    const QCommandLineOption place(
        QStringLiteral("place"),
        QCoreApplication::translate("CommandLine",
                                    "Print the place of the position LAT,LON (decimal degrees, south and west "
                                    "negative, or followed by N, S, E or W) as the program names photos' places, "
                                    "then quit. Needs no display."),
        QStringLiteral("LAT,LON"));
    parser.addOption(place);

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.ok = false;
        result.message = parser.errorText() + QLatin1Char('\n') + parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.ok = false;
        result.helpRequested = true;
        result.message = QStringLiteral("Corvane %1").arg(QCoreApplication::applicationVersion());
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
    result.importFolder = parser.value(importFolder);
    result.show = parser.value(show);
    result.typedSearch = parser.value(typeSearch);
    result.signInEmail = parser.value(signIn).trimmed();
    result.share = parser.value(share);
    return result;
}

std::optional<int> CommandLine::answerPrintingOptions(int argc, char **argv)
{
    static const QStringList printing
        = {QStringLiteral("--help"),     QStringLiteral("-h"),        QStringLiteral("-?"),
           QStringLiteral("--help-all"), QStringLiteral("--version"), QStringLiteral("-v")};
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    bool asked = false;
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1String("--"))
            break;
        asked = asked || printing.contains(argument);
    }
    if (!asked)
        return std::nullopt;
    QCoreApplication::setApplicationName(QStringLiteral("corvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    const CommandLine options = parse(arguments);
    QString message = options.message;
    message.replace(QLatin1String("<executable_name>"), QLatin1String("corvane"));
    std::fprintf(options.helpRequested ? stdout : stderr, "%s\n", qPrintable(message));
    return options.helpRequested ? 0 : 2;
}
