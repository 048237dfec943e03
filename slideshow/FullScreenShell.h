#pragma once

#include <Photo.h>

#include <Codable.h>

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class Window;
}
class FullScreenController;

// What the full-screen browser asks of the application shell: the photos of the view it opens on, the
// remote's routing, leaving full screen, the display it covers, the movie save panel and the movie export.
// The shell gives the browser its implementation; the default bodies stand for an empty main window.
class FullScreenShell
{
public:
    enum class ShownView { PhotoGrid, SinglePhoto, Tagger, Other };

    virtual ~FullScreenShell() = default;

    virtual ShownView shownView() const { return ShownView::Other; }
    // The photo grid's photos in display order, and its selection (indexes into them, ascending).
    virtual QList<PhotoPtr> gridPhotos() const { return {}; }
    virtual QList<qsizetype> gridSelectionIndexes() const { return {}; }
    // The photo of the single-photo (or tagging) view, and its filmstrip's photos and index.
    virtual PhotoPtr singleViewPhoto() const { return nullptr; }
    virtual QList<PhotoPtr> filmstripPhotos() const { return {}; }
    virtual int filmstripIndex() const { return 0; }
    // The photos a show plays when the browser has no strip to take them from: the current view's.
    virtual QList<PhotoPtr> currentViewPhotos() const;

    // Who receives the remote's buttons: 0 the browser, 1 the player.
    virtual void setCurrentRemoteView(int view) { (void)view; }
    // The browser asks to be closed; the shell closes it (closeFullScreenMode) inside its display fade.
    virtual void exitFullScreen(FullScreenController *sender) { (void)sender; }
    // The browser's windows have gone.
    virtual void fullscreenClosed() { }
    // Settings were chosen in the bar's gear menu: kept in "KXDefaultSlideshow" for later shows and movies.
    virtual void slideshowSelected(int settingsIndex);

    // The display the browser covers, in screen coordinates (origin bottom-left of the main screen).
    virtual QRectF displayBounds() const;
    // Whether a show can run on this display; tells the user why not.
    virtual bool ableToRunSlideshow() const;

    // Asks for a movie file with a sheet on `parent`, starting in `directory`; `done` gets whether one was
    // chosen, and its path.
    virtual void runMovieSavePanel(platform::Window *parent, const QString &directory,
                                   std::function<void(bool, const QString &)> done);
    // Hands a movie job to the movie export.
    virtual void encodeSlideshowToFile(const QString &path, const platform::CodablePtr &slideshow,
                                       const QStringList &imagePaths);
};
