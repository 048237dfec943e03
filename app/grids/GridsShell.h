#pragma once

#include "GridCommands.h"
#include "MainViewState.h"
#include "MenuBarCommands.h"
#include "SelectionState.h"

// The whole of what the main views' controllers ask of the program: MainGrids answers for the main window
// and hands itself to every controller it builds, each of which keeps only the parts it uses.
class GridsShell : public GridCommands, public MainViewState, public SelectionState, public MenuBarCommands
{
public:
    // Without a main window no menu command applies.
    bool validateMenuItem(const QString &action) const override
    {
        (void)action;
        return mainWindowIsVisible();
    }
};
