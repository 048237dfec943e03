#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class AppController;

// What `--show WHAT` opens once the program is idle: a window, sheet or menu named "KIND" or "KIND:ARGUMENT".
// Each kind has a handler; other parts of the program add theirs with registerKind.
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
};
