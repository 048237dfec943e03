#include "FilmstripWindow.h"

#include "FullScreenImageMatrix.h"
#include "FullScreenNotifications.h"
#include "SlideshowView.h"

#include <NotificationCenter.h>
#include <UserDefaults.h>

namespace {

// Where the strip sits in the window, as fractions of its content size.
constexpr QRectF kMatrixRatios(0.0, 0.05, 1.0, 0.9);

} // namespace

FilmstripWindow::FilmstripWindow(const QRectF &contentRect)
    : FullScreenMenuBase(contentRect)
{
    const double w = contentRect.width(), h = contentRect.height();
    m_imageMatrix = new FullScreenImageMatrix(
        QRectF(kMatrixRatios.x() * w, kMatrixRatios.y() * h, kMatrixRatios.width() * w, kMatrixRatios.height() * h));
    contentView()->addSubview(m_imageMatrix);
    setTitle(QStringLiteral("Filmstrip Viewer"));
    setHasShadow(false);
    auto &center = platform::NotificationCenter::defaultCenter();
    m_observers.push_back(center.addObserver(FullScreenNotifications::PrevImage, nullptr,
                                             [this](const platform::Notification &) { previousImage(); }));
    m_observers.push_back(center.addObserver(FullScreenNotifications::NextImage, nullptr,
                                             [this](const platform::Notification &) { nextImage(); }));
    m_observers.push_back(center.addObserver(
        FullScreenNotifications::SlideshowSelected, nullptr, [this](const platform::Notification &notice) {
            slideshowSelected(notice.userInfo.value(FullScreenNotifications::SlideshowFormatKey).toInt());
        }));
}

FilmstripWindow::~FilmstripWindow()
{
    m_observers.clear();
}

void FilmstripWindow::previousImage()
{
    m_imageMatrix->selectPreviousImage();
}

void FilmstripWindow::nextImage()
{
    m_imageMatrix->selectNextImage();
}

void FilmstripWindow::slideshowSelected(int settingsIndex)
{
    m_selectedSlideshow = settingsIndex;
}

void FilmstripWindow::spacebarPressed()
{
    orderWindow(Below, nullptr);
    post(FullScreenNotifications::WindowToBackground);
    const bool canRun = SlideshowView::ableToRunSlideshow();
    post(FullScreenNotifications::WindowToForeground);
    if (!canRun)
        return;
    if (m_selectedSlideshow == -1)
        m_selectedSlideshow = int(
            platform::UserDefaults::standardUserDefaults().integerForKey(FullScreenNotifications::DefaultSlideshowKey));
    post(FullScreenNotifications::StartSlideshow, {{FullScreenNotifications::SlideshowFormatKey, m_selectedSlideshow}});
    m_selectedSlideshow = -1;
}
