#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The program's command-line options, read in this one place (docs/DEVELOPING.md lists them):
//   --screenshot FILE   once the main window shows and the program is idle, write a picture of the screen to
//                       FILE, then quit through the normal shutdown, as Quit from the menu does.
//   --import FOLDER     once the library is open, import FOLDER as the user's import does; a screenshot then
//                       waits until the import and its face detection have finished.
//   --show WHAT         once the program is idle, open a window, sheet or menu (ShowCommand lists them).
//   --type-search TEXT  once the library is open, type TEXT into the search field key by key, as the user
//                       would (before the screenshot), and print the status line it leaves.
//   --sign-in EMAIL     once the library is open, sign in to the sharing service with the password read from
//                       standard input, as the Sharing pane does, and print the outcome.
//   --share INDEX:EMAIL[,EMAIL...]  once the library is open, share the photo grid's photo at INDEX (from 1)
//                       with the addresses through the share tray, wait for the upload to end, print the
//                       outcome and quit (a screenshot is taken after the upload).
struct CommandLine
{
    QString screenshotPath;
    QString importFolder;
    QString show;
    QString typedSearch;
    QString signInEmail;
    QString share;

    // False with a message for the user (the usage when asked for help, the version when asked for it).
    bool ok = true;
    bool helpRequested = false;
    QString message;

    static CommandLine parse(const QStringList &arguments);
    // --help and --version only print: answered from the raw arguments before the application object (and its
    // display) is made. The exit code when one of them was given.
    static std::optional<int> answerPrintingOptions(int argc, char **argv);
};
