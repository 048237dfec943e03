#pragma once

#include <QString>
#include <QStringList>

// The program's command-line options, read in this one place (README.md lists them):
//   --screenshot FILE   once the main window shows and the program is idle, write a picture of the screen to
//                       FILE, then quit through the normal shutdown, as Quit from the menu does.
//   --show WHAT         open a named window or view first (fullscreen:INDEX, the full-screen browser on the
//                       photo grid's photo at INDEX).
struct CommandLine
{
    QString screenshotPath;
    QString show;

    // False with a message for the user (the usage when asked for help).
    bool ok = true;
    bool helpRequested = false;
    QString message;

    static CommandLine parse(const QStringList &arguments);
};
