#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
namespace platform {
class Window;
}

// Keeps a window of the program (a movie's progress) in sight in front of a window that floats above the others (the
// full-screen browser, from which a movie is saved) while one is up, without taking the keyboard from it: keys such as
// Escape stay the browser's, and a click on the window's buttons still reaches them. Once the browser's window goes,
// the window stays in sight among the windows there are then.
class FloatsOverTheBrowser : public QObject
{
    Q_OBJECT

public:
    // Follows `window`, which it belongs to.
    explicit FloatsOverTheBrowser(QWidget *window);

    // Shows the window in front, placed for the windows there are now: one already shown since before the browser
    // came (or went) is mapped anew, since a window manager reads where a window belongs only as it maps it.
    void showInFront();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The visible window of the program that floats above the others, if one does.
    static platform::Window *floatingWindow();
    void placeForWindowManager();

    QWidget *m_window;
    QPointer<platform::Window> m_floating;
};
