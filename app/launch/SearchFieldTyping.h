#pragma once

#include <QString>

#include <functional>

class AppController;
class MainWindow;

// Types a text into the main window's search field once the library is open, one key event per
// character through the field's editor, as the user's typing arrives. For showing and checking the search
// from the command line.
class SearchFieldTyping
{
public:
    // Prints the status line the search leaves, as: search "TEXT": 1 of 3 photos
    static void typeWhenOpen(AppController *controller, const QString &text, std::function<void()> done);
    // Types now; false when the field cannot be edited.
    static bool type(MainWindow *window, const QString &text);
};
