#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGTERM and SIGHUP (a logout, a closed terminal, a service manager stopping the program) end the program as
// Quit does: through the normal shutdown and its save. The handler only writes the signal's number into a
// pipe; the event loop reads it and asks for the quit, so nothing but async-signal-safe work runs inside the
// handler, on whichever thread the signal lands.
class QuitSignals : public QObject
{
public:
    // Installs the handlers, before the application object is made, so that a signal that comes during the
    // start-up waits in the pipe until the event loop runs. A signal the program was started with ignored
    // (nohup) stays ignored. False when the pipe cannot be made; the signals then keep their default action.
    static bool installHandlers();

    // Calls `quit` on the main thread once a signal has come, also one that came before this was made.
    explicit QuitSignals(std::function<void()> quit, QObject *parent = nullptr);
    ~QuitSignals() override;

private:
    void readPipe();

    std::function<void()> m_quit;
    QSocketNotifier *m_notifier = nullptr;
};
