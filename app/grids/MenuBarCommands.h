#pragma once

#include <QString>

// The menu bar's commands that the main views' menus send on, with the menu bar's validation and check marks.
// Each body is the answer of a program without a main window: nothing happens and nothing is checked.
class MenuBarCommands
{
public:
    virtual ~MenuBarCommands() = default;

    virtual void menuItemTagInfo() { }
    // The tag grid's size (0 small, 1 medium, 2 large) and whether it shows names.
    virtual void menuItemTagSize(int size) { (void)size; }
    virtual void menuItemTagDetails() { }
    virtual void menuItemSetRating(int rating) { (void)rating; }
    virtual void menuItemRotateClockwise() { }
    virtual void menuItemRotateCounterClockwise() { }
    virtual void menuItemRemoveFromTrash() { }
    virtual void menuItemEmptyFromTrash() { }
    virtual void menuItemEmptyTrash() { }
    // The menu bar's own validation of one of its commands (named by the action).
    virtual bool validateMenuItem(const QString &action) const
    {
        (void)action;
        return false;
    }
    // The check mark the menu bar gives one of its option commands with the item's tag: 1 on, 0 off.
    virtual int menuItemState(const QString &action, int tag) const
    {
        (void)action;
        (void)tag;
        return 0;
    }
};
