#pragma once

#include <QString>

#include <functional>

class AppController;

// Writes a picture of the screen once the program has opened its library and its grids show their
// pictures at full quality with nothing more under way, then quits through
// the normal shutdown. A panel open over the window (a start-up question) is in the picture too; it is
// then dismissed as Escape would.
class Screenshot
{
public:
    // `alsoWaitFor`, when given, holds the picture back until it answers true (work the caller started).
    static void takeWhenIdle(AppController *controller, const QString &path, std::function<bool()> alsoWaitFor = {});
    // What the screen shows now: the whole screen where the window system lets us read it, else the
    // program's own visible windows, each at its place.
    static bool saveScreen(const QString &path);
    // What the user would see is final: every window on screen is up and has drawn itself, and every grid
    // on screen has drawn its pictures at full quality with nothing more under way (the small stored
    // pictures of a scroll or resize give way to the full ones a moment later).
    static bool drawingSettled(AppController *controller);

private:
    static void quitWhenOpened(AppController *controller);
};
