#include "FloatsOverTheBrowser.h"

#include <Window.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

FloatsOverTheBrowser::FloatsOverTheBrowser(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

bool FloatsOverTheBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_floating && event->type() == QEvent::Hide) {
        // The window it belonged to went (the browser closed, or its window was made anew for another level): a
        // window manager keeps it where that window was, which may be under all others (xfwm4). Shown again, it is
        // placed among the windows there are now.
        QTimer::singleShot(0, this, [this] {
            if (m_window->isVisible() && m_floating != floatingWindow()) {
                m_window->hide();
                m_window->show();
            }
        });
        return false;
    }
    if (watched != m_window)
        return false;
    if (event->type() == QEvent::Show)
        placeForWindowManager();
    else if (event->type() == QEvent::WindowActivate && m_floating)
        m_floating->makeKeyWindow();
    return false;
}

void FloatsOverTheBrowser::placeForWindowManager()
{
    platform::Window *floating = floatingWindow();
    if (m_floating != floating) {
        if (m_floating)
            m_floating->removeEventFilter(this);
        m_floating = floating;
        if (floating)
            floating->installEventFilter(this);
    }
    // Told before the window is mapped, which is when the window manager reads it: a dialog of the browser's window,
    // which the window manager keeps above that window also in the full-screen layer; an ordinary window otherwise.
    m_window->winId();
    QWindow *handle = m_window->windowHandle();
    if (!handle)
        return;
    handle->setTransientParent(floating ? floating->windowHandle() : nullptr);
    const Qt::WindowFlags others = m_window->windowFlags() & ~(Qt::WindowType_Mask | Qt::WindowStaysOnTopHint);
    const Qt::WindowFlags flags = floating ? others | Qt::Dialog | Qt::WindowStaysOnTopHint : others | Qt::Window;
    m_window->overrideWindowFlags(flags);
    handle->setFlags(flags);
}

platform::Window *FloatsOverTheBrowser::floatingWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<platform::Window *>(widget); window && window->isVisible()
            && window->level() > platform::Window::NormalWindowLevel
            && window->windowKind() != platform::Window::DecorationWindowKind)
            return window;
    return nullptr;
}
