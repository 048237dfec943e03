#include "PrefsWindow.h"

#include <Event.h>

#include <QCloseEvent>

PrefsWindow::PrefsWindow(const QRectF &contentRect, unsigned styleMask)
    : platform::Window(contentRect, styleMask)
{ }

void PrefsWindow::keyDown(const platform::Event &event)
{
    platform::Window::keyDown(event);
    if (event.keyCode() == platform::keycode::Escape)
        closeWindow();
}

void PrefsWindow::closeWindow()
{
    makeFirstResponder(this);
    platform::Window::closeWindow();
}

// Closing from the window manager commits the edited field as well.
void PrefsWindow::closeEvent(QCloseEvent *event)
{
    makeFirstResponder(this);
    platform::Window::closeEvent(event);
}
