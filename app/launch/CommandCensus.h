#pragma once

#include <QString>

class AppController;

// `--show commands[:VIEW]`: once the program is idle (and, with a view name, once that view shows), prints on
// standard output everything the user can choose in the main window, one line each, fields apart by tabs:
//   title    MENU  x y w h                  a title of the menu bar and its place in the window
//   menu     PATH  KEY  ENABLED  CHECKED    an item of the menu bar ("View/Tag Size/Small"), as it validates now
//   context  MENU  PATH  ENABLED  CHECKED   an item of a view's context menu ("photo-grid", "tag-grid", ...)
//   button   NAME  x y w h  ENABLED         a button that shows now, by its outlet's name, framed in the window
//   cell     NAME  x y w h                  a grid's first cell, a tray, a single view or a face on its photo
//   window   x y w h                        the main window's content on the screen
// and "end" last. The program stays open, and reports each alert bar that opens with a button ("bar") and each
// time the share tray has opened or closed ("share-tray" with 1 or 0, then the button and cell lines again, taken
// once no share is under way and no alert bar shows, and "end").
// The census of the end-to-end tests reads it.
class CommandCensus
{
public:
    static bool print(AppController *controller, const QString &view);
};
