#include "FullScreenShell.h"

#include "FullScreenNotifications.h"
#include "MovieSavePanel.h"
#include "QuickTimeHelper.h"
#include "SlideshowView.h"

#include <MainThread.h>
#include <SavePanel.h>
#include <Screen.h>
#include <Slideshow.h>
#include <UserDefaults.h>

#include <any>
#include <memory>

QList<PhotoPtr> FullScreenShell::currentViewPhotos() const
{
    switch (shownView()) {
    case ShownView::PhotoGrid:
        return gridPhotos();
    case ShownView::SinglePhoto:
    case ShownView::Tagger:
        return filmstripPhotos();
    case ShownView::Other:
        break;
    }
    return {};
}

void FullScreenShell::slideshowSelected(int settingsIndex)
{
    platform::UserDefaults::standardUserDefaults().setInteger(settingsIndex,
                                                              FullScreenNotifications::DefaultSlideshowKey);
}

QRectF FullScreenShell::displayBounds() const
{
    return platform::Screen::mainScreen().frame();
}

bool FullScreenShell::ableToRunSlideshow() const
{
    return SlideshowView::ableToRunSlideshow();
}

void FullScreenShell::runMovieSavePanel(platform::Window *parent, const QString &directory,
                                        std::function<void(bool, const QString &)> done)
{
    // The panel keeps itself alive until its sheet has ended, and is let go on the next turn.
    auto panel = std::make_shared<MovieSavePanel>();
    panel->beginSheetForDirectory(directory, QString(), parent,
                                  [panel, done](platform::SavePanel *sender, int code, const std::any &) mutable {
                                      const QString path = sender->filename();
                                      platform::MainThread::performOnNextTurn([keep = std::move(panel)] {});
                                      done(code == platform::SavePanel::OKButton && !path.isEmpty(), path);
                                  });
}

void FullScreenShell::encodeSlideshowToFile(const QString &path, const platform::CodablePtr &slideshow,
                                            const QStringList &imagePaths)
{
    // A record the library could not read back is played with the default settings, as a show plays it.
    const auto record = std::dynamic_pointer_cast<Slideshow>(slideshow);
    QuickTimeHelper::sharedManager().encodeSlideshowToFile(path, record ? *record : Slideshow(), imagePaths);
}
