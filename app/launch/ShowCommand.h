#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class AppController;

// What `--show WHAT` opens once the program is idle: a window, sheet or menu named "KIND" or "KIND:ARGUMENT".
// Each kind has a handler; other parts of the program add theirs with registerKind.
//
// "movie:PATH" exports the shown photos as a movie at PATH and, once it is written or has failed, prints
// "movie: PATH written" (or "movie: PATH not written: REASON", and the exit status 1) and quits, unless a screenshot of
// the finished window is to be taken first (the screenshot then quits).
class ShowCommand
{
public:
    // Opens what the argument names; false when there is no such thing.
    using Handler = std::function<bool(AppController *controller, const QString &argument)>;

    static void registerKind(const QString &kind, Handler handler);
    static bool isKnown(const QString &what);
    static QStringList kinds();
    // Opens it now; false when the kind is unknown or its handler refused the argument.
    static bool show(AppController *controller, const QString &what);
    // Opens it once the library is open and the main window shows.
    static void showWhenReady(AppController *controller, const QString &what);

    static bool isMovie(const QString &what) { return what.startsWith(QLatin1String("movie:")); }
    // Whether the movie that "movie:" started is written or has failed.
    static bool movieFinished();
    // Whether it ended with the movie written (the program then exits with 0, else with 1).
    static bool movieWasWritten();
    // Whether the program quits as soon as the movie is over (the default) or leaves that to a screenshot.
    static void setQuitWhenMovieFinished(bool quit);
};
