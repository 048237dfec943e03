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
    if (watched == m_floating && event->type() == QEvent::Show) {
        // The window it belongs to was mapped anew (the browser's level changed while it had no keyboard): the
        // window manager puts that window at the top of its layer, and this one, told it belonged to the window as
        // it was, may stay behind it (xfwm4). Shown again, it is placed in front of the window as it is now.
        QTimer::singleShot(0, this, [this] {
            if (m_window->isVisible() && m_floating && m_floating->isVisible()) {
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

void FloatsOverTheBrowser::showInFront()
{
    if (m_window->isVisible() && floatingWindow() != m_floating)
        m_window->hide();
    m_window->show();
    m_window->raise();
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
    const auto floats = [](const platform::Window *window) {
        return window && window->isVisible() && window->level() > platform::Window::NormalWindowLevel
            && window->windowKind() != platform::Window::DecorationWindowKind;
    };
    // The window the others belong to (the browser's photo window, not one of its control windows), whichever
    // the toolkit lists first: a window belonging to a control window that fades away would be the window
    // manager's to place.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<platform::Window *>(widget); floats(window)) {
            while (floats(window->parentWindow()))
                window = window->parentWindow();
            return window;
        }
    return nullptr;
}
