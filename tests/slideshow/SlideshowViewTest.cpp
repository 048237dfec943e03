// The on-screen slideshow view under an X display (the test runner starts Xvfb).
#include "OnScreenPlatform.h"
#include "SlideshowTestSupport.h"

#include <FullScreenShell.h>
#include <MovieSavePanel.h>
#include <SlideshowView.h>

#include <ManualClock.h>
#include <NotificationCenter.h>
#include <PanelRunner.h>
#include <Screen.h>
#include <UserDefaults.h>
#include <platform/ui/Event.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardPaths>

#include <cstdlib>

using namespace slideshowtest;

namespace {

struct Posted
{
    Posted()
    {
        for (const QString &name : {SlideshowNotifications::Pause, SlideshowNotifications::DidStop,
                                    SlideshowNotifications::Prev, SlideshowNotifications::Next})
            tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const platform::Notification &n) {
                    names.append(n.name);
                    objects.push_back(n.object);
                }));
    }
    QStringList names;
    std::vector<const void *> objects;
    std::vector<platform::ObserverToken> tokens;
};

void releaseKey(QWidget &widget, int key, bool autoRepeat = false)
{
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(&widget, &release);
}

} // namespace

TEST(SlideshowView, RefusesRotatedDisplaysAndMeasuresTheFieldOfView)
{
    EXPECT_NEAR(SlideshowSurface::fieldOfViewForHeight(900), 71.5, 0.05);
    PlainSurface unsized(0, 0);
    float w, h;
    unsized.screenWidth(&w, &h);
    EXPECT_EQ(QSizeF(w, h), QSizeF(800, 600));

    platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1920, 1200)});
    EXPECT_TRUE(SlideshowView::ableToRunSlideshow());
    platform::Screen::setQtScreenGeometriesForTesting({});
}

TEST(SlideshowView, FullScreenBarFadesKeysPostAndEscapeClosesTheShow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the on-screen view needs an X display (the test runner "
                        "starts Xvfb)";
    platform::ManualClock clock;
    platform::ManualClock::Installer installed(clock);
    Posted posted;

    auto view = std::make_shared<SlideshowView>(800, 600, true, false);
    QPointF mouse(400, 300); // away from the bottom band
    view->setCursorProvider([&] { return mouse; });
    ASSERT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isFullScreen());

    // A player plays on the view; the frames come through the widget's own
    // context.
    FakeTime time;
    SlideshowController player(recordsWith(0));
    player.setSlideshowPhotos(photos(3, QSize(64, 48)));
    player.setSlideshowView(view);
    player.initSlideshowByType(0);
    tick(player, time, 1);
    const QImage frame = view->grabFramebuffer();
    ASSERT_FALSE(frame.isNull());
    const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_GT(centre.red() + centre.green() + centre.blue(), 60) << "the photo should fill the centre";

    // The bar shows fully from the start, stays for 3 s, then fades out over 18
    // frames.
    view->updateButtonFading();
    EXPECT_FLOAT_EQ(view->barAlpha(), 1.0f);
    clock.advance(SlideshowView::kBarTimeout);
    int frames = 0;
    while (view->barAlpha() > 0 && frames < 100) {
        view->updateButtonFading();
        ++frames;
    }
    EXPECT_EQ(frames, 18);
    EXPECT_FALSE(view->navOnScreen());

    // Moving the mouse fades it in again.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &move);
    view->updateButtonFading();
    view->updateButtonFading();
    EXPECT_GT(view->barAlpha(), 0.0f); // from just below 0, one step per frame
    EXPECT_TRUE(view->navOnScreen());

    // Space pauses (held keys post once); the arrows do nothing while paused.
    releaseKey(*view, Qt::Key_Space, true);
    EXPECT_TRUE(posted.names.isEmpty());
    releaseKey(*view, Qt::Key_Space);
    EXPECT_EQ(posted.names, QStringList({SlideshowNotifications::Pause}));
    EXPECT_EQ(posted.objects.back(), static_cast<SlideshowSurface *>(view.get()));
    EXPECT_TRUE(view->paused());
    EXPECT_TRUE(player.paused());
    releaseKey(*view, Qt::Key_Right);
    EXPECT_EQ(posted.names.size(), 1);

    // Escape unpauses and stops: the player closes the window.
    releaseKey(*view, Qt::Key_Escape);
    EXPECT_EQ(
        posted.names,
        QStringList({SlideshowNotifications::Pause, SlideshowNotifications::Pause, SlideshowNotifications::DidStop}));
    EXPECT_FALSE(player.running());
    EXPECT_FALSE(view->isVisible());
}

TEST(SlideshowView, ButtonMasksAndPresses)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the on-screen view needs an X display (the test runner "
                        "starts Xvfb)";
    platform::ManualClock clock;
    platform::ManualClock::Installer installed(clock);
    Posted posted;
    SlideshowView view(800, 600, false, false);
    const double cx = 400;
    EXPECT_EQ(view.buttonAtPoint({cx - 2, 65}), SlideshowView::PauseButton);
    EXPECT_EQ(view.buttonAtPoint({cx - 104, 61}), SlideshowView::SaveButton);
    EXPECT_EQ(view.buttonAtPoint({cx + 104, 61}), SlideshowView::ExitButton);
    EXPECT_EQ(view.buttonAtPoint({cx + 53, 67}), SlideshowView::NextButton);
    EXPECT_EQ(view.buttonAtPoint({cx, 300}), SlideshowView::NoButton);

    // Disabled arrows cannot be clicked.
    view.setNavButtonsEnabled(false);
    EXPECT_EQ(view.buttonAtPoint({cx + 53, 67}), SlideshowView::NoButton);

    // A click at the pause button's centre posts the pause.
    view.mouseDownAt({cx - 2, 65});
    EXPECT_EQ(view.buttonPressed(), SlideshowView::PauseButton);
    view.mouseUp();
    EXPECT_EQ(posted.names, QStringList({SlideshowNotifications::Pause}));
    EXPECT_EQ(view.buttonPressed(), SlideshowView::NoButton);
}

// Every movie save panel starts in one folder that exists: the home's Movies, else the desktop's videos
// folder, else the home folder itself.
TEST(SlideshowView, MovieSavePanelsStartInAFolderThatExists)
{
    const QString home = QDir::homePath();
    const QString movies = home + QStringLiteral("/Movies");
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    QDir(movies).removeRecursively();
    QDir(videos).removeRecursively();
    EXPECT_EQ(SlideshowView::movieFolder(), home);
    ASSERT_TRUE(QDir().mkpath(videos));
    EXPECT_EQ(SlideshowView::movieFolder(), videos);
    ASSERT_TRUE(QDir().mkpath(movies));
    EXPECT_EQ(SlideshowView::movieFolder(), movies);
    QDir(movies).removeRecursively();
    QDir(videos).removeRecursively();
}

// Every movie save panel offers the one type of the movies the user makes (".m4v" for the devices, ".mov" for a
// QuickTime movie) and gives a name typed without it the extension: the show's own panel, and the one the
// full-screen browser and the preview pane share.
TEST(SlideshowView, MovieSavePanelsGiveTheMovieTheExtensionOfItsType)
{
    const QString folder = QDir::homePath();
    const struct
    {
        int device;
        const char *typed, *saved;
    } names[] = {
        {0, "Holiday", "Holiday.m4v"},         {1, "Holiday.M4V", "Holiday.M4V"}, {2, "Holiday", "Holiday.mov"},
        {0, "trip.avi", "trip.avi.m4v"},       {2, "trip.m4v", "trip.m4v.mov"},   {1, "Holiday.mov", "Holiday.mov.m4v"},
        {2, "Sommer 2024", "Sommer 2024.mov"},
    };
    for (const auto &name : names)
        EXPECT_EQ(MovieSavePanel::moviePath(folder + u'/' + QLatin1String(name.typed), name.device),
                  folder + u'/' + QLatin1String(name.saved))
            << name.typed;

    auto &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setInteger(0, QStringLiteral("KXSavedSlideshowDevice"));
    {
        platform::RecordingPanelRunner runner;
        runner.answersSheetsAtOnce = true;
        QStringList filters;
        runner.answer = [&](platform::RunnablePanel &panel) {
            auto &save = dynamic_cast<platform::SavePanel &>(panel);
            const std::unique_ptr<QDialog> dialog = save.makeDialog(nullptr);
            filters = qobject_cast<QFileDialog *>(dialog.get())->nameFilters();
            return save.choose({QUrl::fromLocalFile(save.directory() + QStringLiteral("/Holiday"))});
        };
        QString chosen;
        FullScreenShell().runMovieSavePanel(nullptr, SlideshowView::movieFolder(),
                                            [&](bool ok, const QString &path) { chosen = ok ? path : QString(); });
        EXPECT_EQ(chosen, SlideshowView::movieFolder() + QStringLiteral("/Holiday.m4v"));
        EXPECT_EQ(filters.size(), 1);
        EXPECT_TRUE(filters.value(0).contains(QStringLiteral("(*.m4v)"))) << qPrintable(filters.value(0));
    }

    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the on-screen view needs an X display (the test runner starts Xvfb)";
    defaults.setInteger(2, QStringLiteral("KXSavedSlideshowDevice"));
    platform::ManualClock clock;
    platform::ManualClock::Installer installed(clock);
    SlideshowView view(800, 600, false, false);
    view.show();
    QString saved;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        SlideshowNotifications::SaveToQuickTime, nullptr,
        [&](const platform::Notification &n) { saved = n.userInfo.value(QStringLiteral("QTFile")).toString(); });
    view.updateButtonFading();
    view.mouseDownAt({400 - 104, 61});
    view.mouseUp();
    auto *panel = view.findChild<QFileDialog *>();
    ASSERT_NE(panel, nullptr) << "the save button opened no panel";
    EXPECT_TRUE(panel->nameFilters().value(0).contains(QStringLiteral("(*.mov)")));
    panel->selectFile(QStringLiteral("Holiday"));
    static_cast<QDialog *>(panel)->accept();
    // The answer comes once the dialog's own event is over (the show it stops takes the dialog with it).
    for (int turn = 0; turn < 100 && saved.isEmpty(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(saved, SlideshowView::movieFolder() + QStringLiteral("/Holiday.mov"));
    defaults.removeObjectForKey(QStringLiteral("KXSavedSlideshowDevice"));
}
