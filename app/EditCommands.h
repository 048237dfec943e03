#pragma once

#include "MenuCommand.h"

class QObject;
class QString;

namespace platform {
class Window;
}

// The Edit menu's Cut, Copy, Paste, Select All and Select None: sent to the main window's first responder
// when it is one of the photo views, which answer and validate them themselves.
class EditCommands
{
public:
    static bool isEditCommand(MenuCommand command);
    static bool validate(platform::Window *window, MenuCommand command);
    static void perform(platform::Window *window, MenuCommand command);
    // True for the key equivalents of these commands while a text field has the keyboard: the field keeps them.
    static bool isTextEditingKey(QObject *receiver, const QString &characters);
};
