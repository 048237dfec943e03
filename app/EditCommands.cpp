/*
 * Routes Edit menu commands to the photo grid or single photo view that has the keyboard. A
 * command is first turned into an action name; validation asks the focused view by that name, and
 * performing validates again before it acts. No state is kept, so the first responder is looked up
 * afresh on each call.
 */
#include "EditCommands.h"

#include <KXPhotoView.h>
#include <KXSinglePhotoView.h>
#include <Window.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTextEdit>

namespace {

QString actionName(MenuCommand command)
{
    switch (command) {
    case MenuCommand::Cut:
        return QStringLiteral("cut:");
    case MenuCommand::Copy:
        return QStringLiteral("copy:");
    case MenuCommand::Paste:
        return QStringLiteral("paste:");
    case MenuCommand::SelectAll:
        return QStringLiteral("selectAll:");
    case MenuCommand::SelectNone:
        return QStringLiteral("selectNone:");
    // The empty name marks a command that does not belong here, and isEditCommand relies on it.
    default:
        return QString();
    }
}

platform::Responder *firstResponder(platform::Window *window)
{
    return window ? window->firstResponder() : nullptr;
}

} // namespace

bool EditCommands::isEditCommand(MenuCommand command)
{
    return !actionName(command).isEmpty();
}

bool EditCommands::validate(platform::Window *window, MenuCommand command)
{
    platform::Responder *responder = firstResponder(window);
    const QString action = actionName(command);
    // A view that gives no answer for the action counts as refusing it. A null responder, or one
    // of another type, fails both casts and ends in false.
    if (auto *grid = dynamic_cast<KXPhotoView *>(responder))
        return grid->validateMenuItem(action).value_or(false);
    if (auto *single = dynamic_cast<KXSinglePhotoView *>(responder))
        return single->validateMenuItem(action).value_or(false);
    return false;
}

void EditCommands::perform(platform::Window *window, MenuCommand command)
{
    if (!validate(window, command))
        return;
    platform::Responder *responder = firstResponder(window);
    if (auto *grid = dynamic_cast<KXPhotoView *>(responder)) {
        if (command == MenuCommand::Copy)
            grid->copy();
        else if (command == MenuCommand::SelectAll)
            grid->selectAll();
        else if (command == MenuCommand::SelectNone)
            grid->selectNone();
    } else if (auto *single = dynamic_cast<KXSinglePhotoView *>(responder)) {
        if (command == MenuCommand::Copy)
            single->copy();
    }
}

bool EditCommands::isTextEditingKey(QObject *receiver, const QString &characters)
{
    static const QString keys = QStringLiteral("xcva");
    // The match is case-sensitive and takes one character: "c" passes, "C" does not. The length is
    // tested first because contains would also find "xc" or an empty string.
    if (characters.size() != 1 || !keys.contains(characters))
        return false;
    return qobject_cast<QLineEdit *>(receiver) || qobject_cast<QTextEdit *>(receiver)
        || qobject_cast<QPlainTextEdit *>(receiver);
}
