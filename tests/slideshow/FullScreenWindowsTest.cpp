// The browser's windows on their own: the strip's layout and slides, the photo view's geometry and control
// fades, the control windows' timer, keys and tracking, and the bar's requests.
#include "FullScreenFixture.h"

#include <FSWindow.h>
#include <FilmstripWindow.h>
#include <FullScreenBrowserMenu.h>
#include <FullScreenImageMatrix.h>
#include <FullScreenNotifications.h>
#include <FullScreenView.h>
#include <PhotoPictureSource.h>
#include <SinglePhotoMatrix.h>

#include <Box.h>
#include <Menu.h>
#include <MenuItem.h>
#include <ObjectManager.h>
#include <UserDefaults.h>
#include <platform/ui/Event.h>

#include <QFile>

using namespace fullscreentest;
namespace fsn = FullScreenNotifications;

class FullScreenWindows : public FullScreenFixture
{
};

TEST_F(FullScreenWindows, TheStripLaysOutSlidesAndAnswersClicks)
{
    FilmstripWindow window(FullScreenView::filmstripRect(QRectF(0, 0, 1280, 800)));
    FullScreenImageMatrix *strip = window.imageMatrix();
    EXPECT_EQ(strip->frame(), QRectF(0, 6, 1260, 108));
    EXPECT_FLOAT_EQ(strip->gridSize(), 108);
    EXPECT_EQ(strip->cellsAcross(), 11);
    EXPECT_EQ(strip->reach(), 6);
    EXPECT_FLOAT_EQ(strip->middleX(), 576);

    const QList<PhotoPtr> photos = addPhotos(20);
    strip->setPhotoArray(photos);
    for (int i = 0; i <= 6; ++i)
        ASSERT_TRUE(strip->recordAt(i) && strip->recordAt(i)->gridRect.x() == 576 + i * 108) << i;
    EXPECT_EQ(strip->recordAt(7), nullptr);
    EXPECT_EQ(strip->drawnRange(), std::make_pair(0, 6));

    // Out of range does nothing.
    strip->setCurrentPhotoIndex(20);
    strip->setCurrentPhotoIndex(-1);
    EXPECT_EQ(strip->currentPhotoIndex(), 0);

    // Next from 0 visits 0 ... 7, slides them a cell left over 0.25 s and announces photo 1.
    Heard heard({fsn::ImageSelected});
    const double before = clock.monotonicSeconds();
    strip->selectNextImage();
    EXPECT_NEAR(clock.monotonicSeconds() - before, 0.25, 0.05);
    EXPECT_EQ(strip->currentPhotoIndex(), 1);
    for (int i = 0; i <= 7; ++i)
        EXPECT_DOUBLE_EQ(strip->recordAt(i)->gridRect.x(), 576 + (i - 1) * 108) << i;
    ASSERT_EQ(heard.notices.size(), 1);
    EXPECT_EQ(heard.userInfos[0].value(fsn::NewPhotoKey).value<PhotoPtr>(), photos[1]);

    // Previous twice: the second is a slide by 0 that announces the same photo again.
    strip->selectPreviousImage();
    strip->selectPreviousImage();
    EXPECT_EQ(strip->currentPhotoIndex(), 0);
    EXPECT_EQ(heard.notices.size(), 3);

    // Clicks: 200 points right of the middle is two cells; 50 points is none.
    strip->mouseUpAt(QPointF(630 + 50, 54));
    EXPECT_EQ(strip->currentPhotoIndex(), 0);
    strip->mouseUpAt(QPointF(630 + 200, 54));
    EXPECT_EQ(strip->currentPhotoIndex(), 2);

    // Off screen, a slide takes no time and leaves every thumbnail at its target.
    strip->setOnScreen(false);
    const double still = clock.monotonicSeconds();
    strip->selectNextImage();
    EXPECT_EQ(clock.monotonicSeconds(), still);
    EXPECT_DOUBLE_EQ(strip->recordAt(3)->gridRect.x(), 576);
}

TEST_F(FullScreenWindows, ThumbnailsAreFittedAndTurnedAsThePhotoViewTurnsThem)
{
    const QRectF cell(576, 0, 108, 108);
    EXPECT_EQ(FullScreenImageMatrix::centerRectInRect(cell, QSizeF(300, 200)), QRectF(578, 20, 104, 68));
    EXPECT_EQ(FullScreenImageMatrix::centerRectInRect(cell, QSizeF(200, 300)), QRectF(596, 2, 68, 104));
    EXPECT_TRUE(FullScreenImageMatrix::centerRectInRect(cell, QSizeF(0, 10)).isEmpty());
    const std::pair<float, float> turns[] = {{0, 0}, {90, 270}, {180, 180}, {270, 90}};
    for (const auto &[degrees, drawn] : turns)
        EXPECT_FLOAT_EQ(FullScreenImageMatrix::drawingAngle(degrees), drawn);
}

TEST_F(FullScreenWindows, ThePhotoViewPlacesItsWindowsAndFitsThePhoto)
{
    FullScreenView view(QRectF(0, 0, 1280, 800));
    EXPECT_EQ(view.browserMenu()->frame(), QRectF(510, 10, 260, 94));
    EXPECT_EQ(view.filmstripWindow()->frame(), QRectF(10, 675, 1260, 120));
    EXPECT_EQ(view.fullScreenWindow()->frame(), QRectF(0, 0, 1280, 800));
    EXPECT_FALSE(view.fullScreenWindow()->canBecomeKeyWindow());
    EXPECT_EQ(view.fullScreenWindow()->level(), FullScreenView::kPhotoWindowLevel);
    EXPECT_EQ(view.browserMenu()->level(), FullScreenView::kControlWindowLevel);
    view.windowToBackground();
    EXPECT_EQ(view.filmstripWindow()->level(), platform::Window::NormalWindowLevel);

    const QSizeF area(1260, 780);
    EXPECT_DOUBLE_EQ(FullScreenView::photoRequestSize(1.5f, area), 1170);
    EXPECT_DOUBLE_EQ(FullScreenView::photoRequestSize(0.75f, area), 780);
    EXPECT_DOUBLE_EQ(FullScreenView::photoRequestSize(0.0f, area), 1260);

    view.photoMatrix()->setRotationAngle(-90);
    EXPECT_FLOAT_EQ(view.photoMatrix()->rotationAngle(), 0);
    view.photoMatrix()->setRotationAngle(450);
    EXPECT_FLOAT_EQ(view.photoMatrix()->rotationAngle(), 360);

    // A quarter-turned landscape photo is scaled to fit the screen's height; an unturned one is not scaled.
    FullScreenView small(QRectF(0, 0, 100, 60));
    const PhotoPtr photo = addPhotos(1).first();
    small.setPhoto(photo);
    // Read at the size that fits the 80 x 40 area inside the screen's margin.
    EXPECT_EQ(small.photoMatrix()->imageRect().size(), QSizeF(53, 40));
    EXPECT_FLOAT_EQ(small.photoMatrix()->imageScale(), 1);
    photo->setRotation(1);
    small.setPhoto(photo);
    EXPECT_FLOAT_EQ(small.photoMatrix()->rotationAngle(), 90);
    EXPECT_FLOAT_EQ(small.photoMatrix()->imageScale(), 40.0f / 53.0f);
}

// The photo window holds the window system's keyboard for the control windows above it, which never take it: when the
// program hands the keyboard on itself, a sheet on the photo window or another window of the program keeps its own.
TEST_F(FullScreenWindows, ThePhotoWindowTakesTheKeysOfItsControlWindowsOnly)
{
    FullScreenView view(QRectF(0, 0, 1280, 800));
    FSWindow *photoWindow = view.fullScreenWindow();
    platform::Window sheet(QRectF(400, 400, 300, 200));
    photoWindow->addChildWindow(&sheet, platform::Window::Above);
    platform::Window other(QRectF(0, 0, 300, 200));
    const struct
    {
        const char *what;
        const platform::Window *keyWindow;
        bool takes;
    } cases[] = {{"the bar", view.browserMenu(), true},   {"the strip", view.filmstripWindow(), true},
                 {"the photo window", photoWindow, true}, {"a titled window on it", &sheet, false},
                 {"another window", &other, false},       {"no key window", nullptr, false}};
    for (const auto &c : cases)
        EXPECT_EQ(photoWindow->takesKeysOf(c.keyWindow), c.takes) << c.what;
    photoWindow->removeChildWindow(&sheet);
}

TEST_F(FullScreenWindows, ControlsFadeOnlyWhenTheMouseIsOutsideTheirWindows)
{
    FullScreenView view(QRectF(0, 0, 1280, 800));
    view.setControlsFadeDuration(0);
    view.showControls();
    EXPECT_FALSE(view.controlsHidden());

    // The mouse over the bar: no fade out.
    view.browserMenu()->mouseEntered(platform::Event(platform::Event::MouseEntered, QPointF(10, 10)));
    view.hideControls();
    EXPECT_FALSE(view.controlsHidden());
    view.browserMenu()->mouseExited(platform::Event(platform::Event::MouseExited, QPointF(-10, -10)));

    // The window's own timer asks for the fade 3 s after the last movement outside it.
    clock.advance(FullScreenMenuBase::kHideDelay);
    EXPECT_TRUE(view.controlsHidden());
    EXPECT_DOUBLE_EQ(view.browserMenu()->alphaValue(), 0);
    EXPECT_FALSE(view.filmstripWindow()->imageMatrix()->onScreen());

    // Movement brings them back; the photo window hands its movement on.
    view.fullScreenWindow()->sendEvent(platform::Event(platform::Event::MouseMoved, QPointF(600, 400)));
    EXPECT_FALSE(view.controlsHidden());
    EXPECT_DOUBLE_EQ(view.filmstripWindow()->alphaValue(), 1);
    EXPECT_TRUE(view.filmstripWindow()->imageMatrix()->onScreen());

    // Hiding and showing the windows for a show leaves the controls' state alone.
    view.hideWindows();
    EXPECT_FALSE(view.controlsHidden());
}

TEST_F(FullScreenWindows, ControlWindowsTurnReleasedKeysAndMovementIntoNotices)
{
    Heard heard({fsn::CloseFullScreenMode, fsn::PrevImage, fsn::NextImage, fsn::ShowControls, fsn::HideControls});
    FullScreenBrowserMenu bar(QRectF(510, 10, 260, 94));
    EXPECT_TRUE(bar.hideTimerPending());

    releaseKey(&bar, Qt::Key_Escape);
    releaseKey(&bar, Qt::Key_Left);
    releaseKey(&bar, Qt::Key_Right);
    releaseKey(&bar, Qt::Key_A);
    EXPECT_EQ(heard.notices, QStringList({fsn::CloseFullScreenMode, fsn::PrevImage, fsn::NextImage}));

    // Inside: movement asks to show, and no hide timer runs.
    bar.mouseEntered(platform::Event(platform::Event::MouseEntered, QPointF(5, 5)));
    EXPECT_FALSE(bar.hideTimerPending());
    bar.mouseMoved(platform::Event(platform::Event::MouseMoved, QPointF(6, 5)));
    EXPECT_FALSE(bar.hideTimerPending());
    EXPECT_EQ(heard.count(fsn::ShowControls), 2);

    // Outside: movement restarts the 3 s.
    bar.mouseExited(platform::Event(platform::Event::MouseExited, QPointF(-5, -5)));
    bar.mouseMoved(platform::Event(platform::Event::MouseMoved, QPointF(-6, -5)));
    clock.advance(2.9);
    EXPECT_EQ(heard.count(fsn::HideControls), 0);
    bar.mouseMoved(platform::Event(platform::Event::MouseMoved, QPointF(-7, -5)));
    clock.advance(2.9);
    EXPECT_EQ(heard.count(fsn::HideControls), 0);
    clock.advance(0.2);
    EXPECT_EQ(heard.count(fsn::HideControls), 1);
}

TEST_F(FullScreenWindows, TheBarRequestsShowsAndMoviesWithTheChosenSettings)
{
    addSlideshows(3);
    platform::UserDefaults::standardUserDefaults().setInteger(1, fsn::DefaultSlideshowKey);
    FullScreenBrowserMenu bar(QRectF(510, 10, 260, 94));
    bar.addMenuControls();
    EXPECT_EQ(bar.windowTitle(), "Image Selector");
    EXPECT_EQ(FullScreenBrowserMenu::toolTipForTag(FullScreenBrowserMenu::GearTag), "Slideshow settings");
    EXPECT_EQ(FullScreenBrowserMenu::toolTipForTag(FullScreenBrowserMenu::SaveTag),
              "Save slideshow as a QuickTime movie");
    EXPECT_TRUE(FullScreenBrowserMenu::toolTipForTag(FullScreenBrowserMenu::BackgroundTag).isEmpty());

    Heard heard({fsn::StartSlideshow, fsn::SelectQuickTimeFile, fsn::SlideshowSelected});
    const auto formats = [&] {
        QList<int> list;
        for (const QVariantMap &info : heard.userInfos)
            list.append(info.value(fsn::SlideshowFormatKey).toInt());
        return list;
    };
    // Nothing chosen: the default. A choice goes with the save and the next play, then is forgotten.
    bar.startSlideshow();
    const std::shared_ptr<platform::Menu> menu = bar.makeSlideshowMenu();
    ASSERT_EQ(menu->numberOfItems(), 3);
    EXPECT_EQ(menu->itemAtIndex(1)->state(), 1);
    EXPECT_EQ(menu->itemAtIndex(2)->title(), "Show 2");
    bar.slideshowSelected(menu->itemAtIndex(2));
    bar.saveToQuickTime();
    bar.startSlideshow();
    bar.spacebarPressed();
    EXPECT_EQ(heard.notices,
              QStringList({fsn::StartSlideshow, fsn::SlideshowSelected, fsn::SelectQuickTimeFile, fsn::StartSlideshow,
                           fsn::StartSlideshow}));
    EXPECT_EQ(formats(), QList<int>({1, 2, 2, 2, 1}));

    // A disabled Play button starts nothing.
    bar.enableSlideshowPlayButton(false);
    bar.startSlideshow();
    EXPECT_EQ(heard.count(fsn::StartSlideshow), 3);
}

TEST_F(FullScreenWindows, SpaceInTheStripRemovesItsTrackingAndStartsAShow)
{
    Heard heard({fsn::StartSlideshow, fsn::WindowToBackground, fsn::WindowToForeground});
    platform::UserDefaults::standardUserDefaults().setInteger(2, fsn::DefaultSlideshowKey);
    FilmstripWindow window(QRectF(10, 675, 1260, 120));
    window.mouseEntered(platform::Event(platform::Event::MouseEntered, QPointF(5, 5)));
    platform::NotificationCenter::defaultCenter().postNotificationName(fsn::SlideshowSelected, nullptr,
                                                                       {{fsn::SlideshowFormatKey, 1}});
    releaseKey(&window, Qt::Key_Space);
    releaseKey(&window, Qt::Key_Space);
    EXPECT_EQ(heard.notices,
              QStringList({fsn::WindowToBackground, fsn::WindowToForeground, fsn::StartSlideshow,
                           fsn::WindowToBackground, fsn::WindowToForeground, fsn::StartSlideshow}));
    EXPECT_EQ(heard.userInfos[2].value(fsn::SlideshowFormatKey).toInt(), 1);
    EXPECT_EQ(heard.userInfos[5].value(fsn::SlideshowFormatKey).toInt(), 2);
    // The tracking rectangle went with the first Space: leaving no longer changes the flag.
    window.sendEvent(platform::Event(platform::Event::MouseMoved, QPointF(-50, -50)));
    EXPECT_TRUE(window.isMouseInTrackingRect());
}

TEST_F(FullScreenWindows, LibraryPhotosPlayWithTheirPicturesTurnsAndFaces)
{
    const QList<PhotoPtr> photos = addPhotos(2);
    photos[1]->setRotation(1);
    const BoxPtr face = Box::createWithFaceScaleRect(QRectF(0.25, 0.5, 0.25, 0.25), photos[1]);
    ObjectManager::sharedManager().addBoxToPhoto(face, photos[1]);
    PhotoPictureSource source({photos[0], nullptr, photos[1]});
    ASSERT_EQ(source.count(), 2);
    EXPECT_EQ(source.pixelSize(0), QSize(64, 48));
    EXPECT_EQ(source.picture(0, 32).size(), QSize(32, 24));
    EXPECT_EQ(source.picture(0, 0).size(), QSize(64, 48));
    EXPECT_EQ(source.directionInDegrees(1), 90);
    EXPECT_EQ(source.masterBoxForImageSize(0, QSizeF(64, 48)), QRectF());
    EXPECT_EQ(source.masterBoxForImageSize(1, QSizeF(64, 48)), QRectF(16, 24, 16, 12));
    EXPECT_TRUE(source.picture(2, 0).isNull());

    // A photo whose file went: its recorded shape stands in for the size.
    QFile::remove(photos[0]->imagePath());
    EXPECT_EQ(source.pixelSize(0), QSize(256, 192));
}
