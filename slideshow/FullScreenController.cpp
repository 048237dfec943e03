#include "FullScreenController.h"

#include "FSWindow.h"
#include "FilmstripWindow.h"
#include "FullScreenBrowserMenu.h"
#include "FullScreenFade.h"
#include "FullScreenImageMatrix.h"
#include "FullScreenMenuBase.h"
#include "FullScreenNotifications.h"
#include "FullScreenShell.h"
#include "FullScreenView.h"
#include "LibrarySlideshowRecords.h"
#include "PhotoPictureSource.h"
#include "SinglePhotoMatrix.h"
#include "SlideshowView.h"

#include <NotificationCenter.h>
#include <UserDefaults.h>

#include <SlideshowController.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

PhotoPtr photoFrom(const platform::Notification &notice, const QString &key)
{
    return notice.userInfo.value(key).value<PhotoPtr>();
}

} // namespace

FullScreenController::FullScreenController(FullScreenShell *shell, SlideshowController *player)
    : m_shell(shell)
    , m_player(player)
{ }

FullScreenController::~FullScreenController()
{
    m_observers.clear();
    m_screenWatch.reset();
    m_fullScreenView.reset();
}

float FullScreenController::translatePhotoDirection(int code, bool flipVertical)
{
    switch (code) {
    case 1:
        return flipVertical ? 270 : 90;
    case 2:
        return 180;
    case 3:
        return flipVertical ? 90 : 270;
    case 4:
        return 360;
    default:
        return 0;
    }
}

// --- Fades -------------------------------------------------------------------------------------------------------

void FullScreenController::fadeOut()
{
    // Keys that arrive while the display is dark belong to no photo the user could see.
    FullScreenMenuBase::setKeysIgnored(true);
    FullScreenFade::current().fadeToBlack(m_fadeSeconds, kFadeReservationSeconds);
}

void FullScreenController::fadeIn()
{
    FullScreenFade::current().fadeBack(m_fadeSeconds);
    FullScreenMenuBase::setKeysIgnored(false);
}

// --- Opening and closing -----------------------------------------------------------------------------------------

void FullScreenController::enableFullScreenMode()
{
    m_shell->setCurrentRemoteView(0);
    const QRectF bounds = m_shell->displayBounds();
    m_observers.clear();
    m_fullScreenView.reset();
    m_fullScreenView = std::make_unique<FullScreenView>(bounds);
    m_fullScreenView->setShell(m_shell);
    m_fullScreenView->setShowKeyReceiver([this](unsigned short keyCode) { return passKeyToShow(keyCode); });
    FullScreenImageMatrix *strip = m_fullScreenView->filmstripWindow()->imageMatrix();

    switch (m_shell->shownView()) {
    case FullScreenShell::ShownView::PhotoGrid: {
        const QList<PhotoPtr> photos = m_shell->gridPhotos();
        const QList<qsizetype> selection = m_shell->gridSelectionIndexes();
        const qsizetype first = selection.isEmpty() ? -1 : selection.first();
        if (first >= 0 && first < photos.size()) {
            strip->setPhotoArray(photos);
            strip->setCurrentPhotoIndex(int(first));
            setImage(photos[first]);
        } else if (!photos.isEmpty()) {
            setImage(photos.first());
            strip->setPhotoArray(photos);
        }
        break;
    }
    case FullScreenShell::ShownView::SinglePhoto:
    case FullScreenShell::ShownView::Tagger:
        setImage(m_shell->singleViewPhoto());
        strip->setPhotoArray(m_shell->filmstripPhotos());
        strip->setCurrentPhotoIndex(m_shell->filmstripIndex());
        break;
    case FullScreenShell::ShownView::Other:
        break;
    }
    m_savedSlideIndex = 0;
    observeNotifications();
    m_fullScreenView->photoMatrix()->display();
    strip->display();
    m_displayed = true;

    // The display the browser covers may go away (unplugged): the browser then closes.
    m_screenWatch = std::make_unique<QObject>();
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, m_screenWatch.get(), [this] {
        if (m_displayed)
            exitFullScreenMode();
    });
}

void FullScreenController::observeNotifications()
{
    using namespace FullScreenNotifications;
    auto &center = platform::NotificationCenter::defaultCenter();
    const auto observe = [&](const QString &name, std::function<void(const platform::Notification &)> handler) {
        m_observers.push_back(center.addObserver(name, nullptr, std::move(handler)));
    };
    observe(ImageSelected, [this](const platform::Notification &n) { setImage(photoFrom(n, NewPhotoKey)); });
    observe(CloseFullScreenMode, [this](const platform::Notification &) { exitFullScreenMode(); });
    observe(RotateClockwise, [this](const platform::Notification &n) { rotateImageCW(photoFrom(n, PhotoKey)); });
    observe(RotateCounterClockwise,
            [this](const platform::Notification &n) { rotateImageCCW(photoFrom(n, PhotoKey)); });
    observe(StartSlideshow, [this](const platform::Notification &n) {
        const QVariant index = n.userInfo.value(SlideshowFormatKey);
        startSlideshow(index.isValid() ? std::optional<int>(index.toInt()) : std::nullopt);
    });
    observe(SelectQuickTimeFile,
            [this](const platform::Notification &n) { saveToQuickTime(n.userInfo.value(SlideshowFormatKey).toInt()); });
    observe(SlideshowSelected, [this](const platform::Notification &n) {
        m_shell->slideshowSelected(n.userInfo.value(SlideshowFormatKey).toInt());
    });
    observe(SlideshowNotifications::DidStop, [this](const platform::Notification &) { saveSlideIndex(); });
}

void FullScreenController::closeFullScreenMode()
{
    m_observers.clear();
    m_screenWatch.reset();
    if (m_fullScreenView)
        m_fullScreenView->closeFullScreenView();
    m_fullScreenView.reset();
    m_displayed = false;
}

void FullScreenController::exitFullScreenMode()
{
    m_shell->exitFullScreen(this);
}

// --- The photo ---------------------------------------------------------------------------------------------------

void FullScreenController::setImage(const PhotoPtr &photo)
{
    if (m_fullScreenView)
        m_fullScreenView->setPhoto(photo);
}

// --- Slideshows --------------------------------------------------------------------------------------------------

void FullScreenController::startSlideshow(std::optional<int> settingsIndex)
{
    fadeOut();
    QList<PhotoPtr> photos;
    int start = 0;
    if (m_fullScreenView && m_fullScreenView->filmstripWindow()) {
        const FullScreenImageMatrix *strip = m_fullScreenView->filmstripWindow()->imageMatrix();
        photos = strip->photoArray();
        start = strip->currentPhotoIndex();
    }
    if (photos.size() <= 1)
        photos = m_shell->currentViewPhotos();
    // Nothing to play (an empty view once the browser has closed): no show, the display comes back.
    if (photos.isEmpty() || !m_player) {
        fadeIn();
        return;
    }
    m_player->createSlideshow();
    m_player->setSlideshowPhotos(std::make_shared<PhotoPictureSource>(photos));
    m_player->setSlideshowIndex(start);
    if (m_fullScreenView)
        m_fullScreenView->hideWindows();
    m_player->initSlideshowByType(settingsIndex.value_or(0));
    m_player->startSlideshow();
    if (auto *widget = dynamic_cast<QWidget *>(m_player->slideshowView().get())) {
        widget->raise();
        widget->activateWindow();
    }
    fadeIn();
}

bool FullScreenController::passKeyToShow(unsigned short keyCode)
{
    if (!m_player || !m_player->running())
        return false;
    if (const std::shared_ptr<SlideshowSurface> show = m_player->slideshowView())
        show->keyUp(keyCode);
    return true;
}

void FullScreenController::saveSlideIndex()
{
    // The show's window has gone: the browser's windows come back and take the keyboard again, so that
    // Escape and the arrows reach the browser without a click first.
    if (m_fullScreenView) {
        m_fullScreenView->showWindows();
        m_fullScreenView->windowToForeground();
    }
    if (m_player)
        m_savedSlideIndex = m_player->slideIndex() - (m_player->currentRecord()->slideshowDisplayType() == 3 ? 2 : 1);
}

// --- Movies ------------------------------------------------------------------------------------------------------

void FullScreenController::saveToQuickTime(int settingsIndex)
{
    m_selectedSlideshowForQuickTime = settingsIndex;
    if (!m_fullScreenView)
        return;
    // The browser stays where it is: the panel, a sheet on the photo window, comes above it with the keyboard. (Sent
    // to the back first, the browser would take the panel down under the main window.)
    m_shell->runMovieSavePanel(m_fullScreenView->fullScreenWindow(), SlideshowView::movieFolder(),
                               [this](bool ok, const QString &path) { movieSavePanelDidEnd(ok, path); });
}

void FullScreenController::movieSavePanelDidEnd(bool ok, const QString &path)
{
    if (m_fullScreenView)
        m_fullScreenView->windowToForeground();
    if (!ok)
        return;
    // The movie is made of the photo grid's selection (all its photos when none), whatever the browser shows.
    const QList<PhotoPtr> grid = m_shell->gridPhotos();
    QList<PhotoPtr> photos;
    for (qsizetype index : m_shell->gridSelectionIndexes())
        if (index >= 0 && index < grid.size())
            photos.append(grid[index]);
    if (photos.isEmpty())
        photos = grid;
    // With no photos the export says so itself: a confirmed panel never ends in silence.
    QStringList paths;
    for (const PhotoPtr &photo : std::as_const(photos))
        paths.append(photo->imagePath());
    const int index = int(
        platform::UserDefaults::standardUserDefaults().integerForKey(FullScreenNotifications::DefaultSlideshowKey));
    const LibrarySlideshowRecords records;
    m_shell->encodeSlideshowToFile(path, SlideshowRecords::playable(&records, index), paths);
}

// --- Rotation ----------------------------------------------------------------------------------------------------

void FullScreenController::rotate(const PhotoPtr &photo, int newCode, float stripFrom, float stripTo, float viewAngle)
{
    if (m_fullScreenView && m_fullScreenView->filmstripWindow())
        m_fullScreenView->filmstripWindow()->imageMatrix()->setRotationFromAngle(stripFrom, stripTo, kRotationSeconds);
    photo->setRotation(newCode);
    if (m_fullScreenView)
        m_fullScreenView->setRotationAngle(viewAngle);
}

void FullScreenController::rotateImageCW(const PhotoPtr &photo)
{
    if (!photo)
        return;
    const int old = photo->rotation();
    const int code = old == 0 ? 3 : old - 1;
    rotate(photo, code, translatePhotoDirection(old == 0 ? 4 : old, false), translatePhotoDirection(code, false),
           translatePhotoDirection(code, true));
}

void FullScreenController::rotateImageCCW(const PhotoPtr &photo)
{
    if (!photo)
        return;
    const int old = photo->rotation();
    const int code = old == 3 ? 0 : old + 1;
    const int turned = code == 0 ? 4 : code;
    rotate(photo, code, translatePhotoDirection(old, false), translatePhotoDirection(turned, false),
           translatePhotoDirection(turned, true));
}

// --- The remote --------------------------------------------------------------------------------------------------

void FullScreenController::sendRemoteButtonEvent(int button, bool pressedDown)
{
    if (!pressedDown)
        return;
    switch (button) {
    case SlideshowController::RemotePlay:
        // The bar and the strip ask before they start a show; the remote asks too.
        if (m_shell->ableToRunSlideshow())
            startSlideshow(std::nullopt);
        break;
    case SlideshowController::RemoteMenu:
        exitFullScreenMode();
        break;
    case SlideshowController::RemoteRight:
        platform::NotificationCenter::defaultCenter().postNotificationName(FullScreenNotifications::NextImage, this);
        break;
    case SlideshowController::RemoteLeft:
        platform::NotificationCenter::defaultCenter().postNotificationName(FullScreenNotifications::PrevImage, this);
        break;
    default:
        break;
    }
}
