/*
 * Makes Escape close the window once the base class has handled the key, and moves the first
 * responder to the window before closing.
 */
#include "PrefsWindow.h"

#include <platform/ui/Event.h>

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
