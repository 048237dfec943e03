#pragma once

#include <Photo.h>

#include <Codable.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class View;
}

// What the preview pane asks of the application shell: the main window's column divider and tag list, the
// slideshow player, the movie save sheet and the movie export. The shell gives the pane its implementation
// when the main window is built; without one the pane still plays its previews and the rest does nothing.
class PreviewShell
{
public:
    virtual ~PreviewShell() = default;

    // The column divider applies its limits again (the right column's minimum depends on the pane).
    virtual void updateResizeStripes() { }
    // The tag list's scroll view, which gives up its bottom to the pane; null when there is none.
    virtual platform::View *tagScrollView() { return nullptr; }
    // The tag grid lays itself out again for its current frame.
    virtual void updateTagGrid() { }
    // The pane opened (true) or closed: the window's preview button follows it.
    virtual void previewShown(bool shown) { (void)shown; }

    // Plays the photos full screen with the saved settings at the index, starting at the photo index.
    virtual void playSlideshow(const QList<PhotoPtr> &photos, int startIndex, int settingsIndex)
    {
        (void)photos, (void)startIndex, (void)settingsIndex;
    }
    // The index of the slide the player showed last.
    virtual int currentlyDisplayedSlideIndex() const { return 0; }

    // Asks for a movie file (a save sheet on the main window opened in `directory`); `done` gets whether
    // the user chose one, and its path.
    virtual void runMovieSavePanel(const QString &directory, std::function<void(bool, const QString &)> done)
    {
        (void)directory;
        done(false, QString());
    }
    // Hands the movie job to the movie export.
    virtual void encodeSlideshowToFile(const QString &path, const platform::CodablePtr &slideshow,
                                       const QStringList &imagePaths)
    {
        (void)path, (void)slideshow, (void)imagePaths;
    }
};
