#pragma once

// A library of small pictures for the full-screen browser's tests, a shell that stands for the main
// window's photo grid, a player that plays on a surface without GL, and a clock that the blocking
// animations and fades move instead of real time.
#include "SlideshowTestSupport.h"

#include <FullScreenController.h>
#include <FullScreenShell.h>
#include <LibrarySlideshowRecords.h>
#include <SlideshowController.h>
#include <SlideshowPlayerDelegate.h>

#include <ManualClock.h>
#include <NotificationCenter.h>
#include <PictureServices.h>

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace fullscreentest {

// Stands for the main window: a photo grid with a selection, the remote's routing and the movie export.
class FakeShell : public FullScreenShell
{
public:
    ShownView shownView() const override { return view; }
    QList<PhotoPtr> gridPhotos() const override { return grid; }
    QList<qsizetype> gridSelectionIndexes() const override { return selection; }
    void setCurrentRemoteView(int v) override { remoteView = v; }
    void exitFullScreen(FullScreenController *sender) override
    {
        ++exits;
        if (sender)
            sender->closeFullScreenMode();
    }
    void fullscreenClosed() override { ++closedNotices; }
    QRectF displayBounds() const override { return QRectF(0, 0, 1280, 800); }
    bool ableToRunSlideshow() const override { return canRun; }
    void runMovieSavePanel(platform::Window *, const QString &directory,
                           std::function<void(bool, const QString &)> done) override
    {
        panelDirectory = directory;
        done(panelAnswer.has_value(), panelAnswer.value_or(QString()));
    }
    void encodeSlideshowToFile(const QString &path, const platform::CodablePtr &slideshow,
                               const QStringList &imagePaths) override
    {
        movies.push_back({path, slideshow, imagePaths});
    }

    ShownView view = ShownView::PhotoGrid;
    QList<PhotoPtr> grid;
    QList<qsizetype> selection;
    int remoteView = -1;
    int exits = 0;
    int closedNotices = 0;
    bool canRun = true;
    std::optional<QString> panelAnswer;
    QString panelDirectory;
    struct Movie
    {
        QString path;
        platform::CodablePtr slideshow;
        QStringList paths;
    };
    std::vector<Movie> movies;
};

// The program's side of the player: shows play on a surface without GL and stop at once.
class FakePlayerShell : public SlideshowPlayerDelegate
{
public:
    void menuItemPlay(SlideshowController &player) override
    {
        ++stops;
        player.stopSlideshow();
    }
    void setCurrentRemoteView(int view) override { remoteView = view; }
    std::shared_ptr<SlideshowSurface> createFullScreenView() override
    {
        surface = std::make_shared<slideshowtest::PlainSurface>(1280, 800);
        return surface;
    }

    int stops = 0;
    int remoteView = -1;
    std::shared_ptr<slideshowtest::PlainSurface> surface;
};

class FullScreenFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Photos of the library with picture files of their own, in grid order.
    QList<PhotoPtr> addPhotos(int count);
    // Saved slideshow settings named after their index.
    void addSlideshows(int count);
    // A controller for the fake shell and player, fades at 0 s.
    std::unique_ptr<FullScreenController> makeController();
    // Releases a key in a window as the window system would deliver it.
    static void releaseKey(QWidget *window, int qtKey, bool autoRepeat = false);
    // Lets the windows that were closed go.
    static void deleteClosedWindows();

    platform::ManualClock clock;
    std::unique_ptr<platform::ManualClock::Installer> installer;
    PictureServices pictures;
    QString libraryDir;
    FakeShell shell;
    FakePlayerShell playerShell;
    SlideshowController player {std::make_shared<LibrarySlideshowRecords>()};
};

// Records the notices of the given names.
struct Heard
{
    explicit Heard(const QStringList &names);
    int count(const QString &name) const { return int(notices.count(name)); }
    QStringList notices;
    std::vector<QVariantMap> userInfos;
    std::vector<platform::ObserverToken> tokens;
};

} // namespace fullscreentest
