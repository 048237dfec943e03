#pragma once

#include <QString>

class AppController;

// `--show commands[:VIEW]`: once the program is idle (and, with a view name, once that view shows), prints on
// standard output everything the user can choose in the main window, one line each, fields apart by tabs:
//   title    MENU  x y w h                  a title of the menu bar and its place in the window
//   menu     PATH  KEY  ENABLED  CHECKED    an item of the menu bar ("View/Tag Size/Small"), as it validates now
//   context  MENU  PATH  ENABLED  CHECKED   an item of a view's context menu ("photo-grid", "tag-grid", ...)
//   button   NAME  x y w h  ENABLED         a button that shows now, by its outlet's name, framed in the window
//   cell     NAME  x y w h                  a place to click or drop on: a grid's first cell ("photo-grid"), the
//                                           first photo's faces ("photo-grid-face"), a tray, a single view or a
//                                           face on its photo
//   shown    photo-grid  N                  how many photos the photo grid shows
//   window   x y w h                        the main window's content on the screen
// and "end" last. From the start, and before, among and after those lines, "said" and the text of each alert
// bar that comes into the queue, once, and "showing" and the text of the bar in front each time another bar has
// its turn. The program stays open and goes on reporting what the census needs to click: the alert bars
// that open, whether the places may still move by themselves, the places again when they have moved, and each
// time the share tray has opened or closed ("share-tray" with 1 or 0, then the places again, and "end"). The
// census of the end-to-end tests reads it.
class CommandCensus
{
public:
    static bool print(AppController *controller, const QString &view);
};
