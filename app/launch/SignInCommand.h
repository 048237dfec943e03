#pragma once

#include <QString>

class AppController;

// Signs in to the photo web service from the command line, once the library is open, as the Sharing pane's
// Existing Account tab does when the user fills it in and presses Enable Sharing, and prints the outcome on
// one line: "sharing: signed in as EMAIL" or "sharing: sign-in failed: REASON". When the keyring did not keep
// the password (there is none, or its prompt was dismissed or not answered), the user is signed in for this run
// and the line says so: "sharing: signed in as EMAIL for this run only: the password was not kept ...".
class SignInCommand
{
public:
    // The password: the first line of standard input.
    static QString readPassword();
    // With quitWhenDone the program then quits through the normal shutdown, as Quit does.
    static void signInWhenOpen(AppController *controller, const QString &email, const QString &password,
                               bool quitWhenDone);
    // Whether a sign-in asked for has ended (true when none was asked for).
    static bool finished();
    // The program's exit status for it: 0 signed in or none asked for, 1 failed or unfinished.
    static int exitStatus();
};
