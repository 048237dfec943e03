#pragma once

// The census of the main window: every item of the menu bar and of the views' context menus, every button and
// every key the views answer, each with the state it is pressed in and what it must do. A new command is added
// here, or the census fails (the program lists its menus and buttons with `--show commands`).
#include <QList>

namespace census {

enum class Kind {
    Menu, // an item of the menu bar, by its path ("View/Tag Size/Small")
    Context, // an item of a context menu: "MENU|PATH", MENU as the program lists it ("photo-grid|Rating/None")
    Button, // a button, by its outlet's name
    Key, // a key the view answers (no item of its own)
};

enum class Press {
    None, // not pressed: the entry's state alone is checked
    Keys, // xdotool keys sent to the main window (`press`)
    MenuClick, // its menu opened with a click on its title, then the arrow keys and Return
    Click, // a click on the button's middle
    ContextClick, // a right click on the first cell of the grid that `press` names (or the middle of a single view),
                  // then the arrow keys, passing over the items `value` names ("A|B") as disabled there, and Return
    DoubleClick, // a double click on the middle of the first cell of the grid that `press` names
    BarClick, // a click on the button of the alert bar that opened last, where the program reported it
    Drag, // a drag with the left button from the middle of the cell named before ">" to that named after it
};

enum class Effect {
    Disabled, // listed by the program, and disabled in this state
    Hidden, // a button that does not show in this state
    Listed, // listed and enabled, not pressed here; `note` says why
    View, // the stored main view becomes `argument`
    Window, // a window of the program opens (its title matching `argument` when given); `value` closes it
    Panel, // a file panel opens; the path `value` (from the Pictures folder, where the panel starts) is typed into
           // it and Return pressed; the saved library passes the check named `argument` after the run
    Sheet, // a sheet opens with the keyboard; the name `value` is typed into it and Return pressed; the sheet closes,
           // the main window takes clicks again, and the saved library passes the check named `argument` after the run
    Default, // the default `argument` becomes `value`
    Library, // the saved library passes the check named `argument` after the run
    Screen, // the main window's picture changes (compared before the press and once the change has stayed; a
            // context menu's own place is left out); the saved library passes the check `argument` after the run,
            // when given
    Worker, // a worker of the program starts and ends (the program reports that it has not settled, then that it has)
    Bar, // an alert bar with the text `argument` and a button opens (the program reports it)
    Shown, // the grid named in `argument` ("photo-grid=2") comes to show that many photos (the program reports it)
};

struct Entry
{
    const char *group; // the program run it belongs to
    Kind kind;
    const char *where;
    Press how;
    const char *press;
    Effect effect;
    const char *argument;
    const char *value;
    const char *note; // why an entry is only listed, or what its check stands for
    const char *before = nullptr; // keys that set up its state, sent to the main window first
};

// The runs, in the order of the table; each starts the program once, on the view it names.
struct Group
{
    const char *name;
    const char *view; // as `--show view:` names it
    // The cell that a right click must reach, opening its menu, once a window of the run has closed, and whether a
    // click on the empty place below the cell then lets go what the right click selected.
    const char *reach;
    bool letGo;
    bool lastTwoPhotosInTrash = false; // the library's second and third photos start in the trash
};

const QList<Group> &groups();
const QList<Entry> &entries();

} // namespace census
