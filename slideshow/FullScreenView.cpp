#include "FullScreenView.h"

#include "ControlsBackdrop.h"
#include "FSWindow.h"
#include "FilmstripWindow.h"
#include "FullScreenBrowserMenu.h"
#include "FullScreenImageMatrix.h"
#include "FullScreenNotifications.h"
#include "FullScreenShell.h"
#include "SinglePhotoMatrix.h"

#include <Animation.h>
#include <Application.h>
#include <NotificationCenter.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Steps the opacity of the control windows; blocking, as the browser's fades are.
class ControlsFade : public platform::Animation
{
public:
    ControlsFade(double duration, QList<platform::Window *> windows, bool fadeIn)
        : platform::Animation(duration, EaseInOut)
        , m_windows(std::move(windows))
        , m_fadeIn(fadeIn)
    {
        setFrameRate(30);
    }

    void setCurrentProgress(float progress) override
    {
        platform::Animation::setCurrentProgress(progress);
        const double value = currentValue();
        for (platform::Window *window : std::as_const(m_windows))
            if (window)
                window->setAlphaValue(m_fadeIn ? value : 1.0 - value);
    }

private:
    QList<platform::Window *> m_windows;
    bool m_fadeIn;
};

} // namespace

QRectF FullScreenView::browserMenuRect(const QRectF &b)
{
    return QRectF(b.x() + b.width() / 2 - 130, b.y() + 10, 260, 94);
}

QRectF FullScreenView::filmstripRect(const QRectF &b)
{
    return QRectF(b.x() + 10, b.y() + b.height() - 125, b.width() - 20, 120);
}

FullScreenView::FullScreenView(const QRectF &displayBounds)
{
    m_fullScreenWindow = new FSWindow(displayBounds);
    // Over the desktop's task bars and panels too, where a window manager keeps them above ordinary windows.
    m_fullScreenWindow->setFullScreenState(true);
    m_photoMatrix = new SinglePhotoMatrix(QRectF(QPointF(0, 0), displayBounds.size()));
    m_photoMatrix->setBackgroundColor(Qt::black);
    m_fullScreenWindow->setContentView(m_photoMatrix);
    m_controlsHidden = false;
    m_isAnimating = false;
    m_browserMenu = new FullScreenBrowserMenu(browserMenuRect(displayBounds));
    m_browserMenu->addMenuControls();
    m_filmstripWindow = new FilmstripWindow(filmstripRect(displayBounds));
    // The control windows belong to the photo window: a window manager keeps them above it, also in the full-screen
    // layer.
    m_fullScreenWindow->addChildWindow(m_browserMenu, platform::Window::Above);
    m_fullScreenWindow->addChildWindow(m_filmstripWindow, platform::Window::Above);
    // Movement over the photo reaches the control window that holds the keys, as it would on its own.
    m_fullScreenWindow->setMouseMovedHandler([this](const platform::Event &event) {
        if (m_filmstripWindow)
            m_filmstripWindow->mouseMoved(event);
    });
    // The keys the photo window gets are the key control window's (the strip's when neither is key).
    m_fullScreenWindow->setKeyHandler([this](const platform::Event &event) {
        platform::Window *key = platform::Application::shared().keyWindow();
        if (!key || (key != m_browserMenu && key != m_filmstripWindow))
            key = m_filmstripWindow;
        if (key)
            key->sendEvent(event);
    });

    auto &center = platform::NotificationCenter::defaultCenter();
    const auto observe = [&](const QString &name, void (FullScreenView::*handler)()) {
        m_observers.push_back(
            center.addObserver(name, nullptr, [this, handler](const platform::Notification &) { (this->*handler)(); }));
    };
    observe(FullScreenNotifications::ShowControls, &FullScreenView::showControls);
    observe(FullScreenNotifications::HideControls, &FullScreenView::hideControls);
    observe(FullScreenNotifications::SlideshowSelected, &FullScreenView::restoreControls);
    observe(FullScreenNotifications::WindowToBackground, &FullScreenView::windowToBackground);
    observe(FullScreenNotifications::WindowToForeground, &FullScreenView::windowToForeground);
    // Without a compositor the panels are given what lies under them; their shadows, which nothing could
    // blend, are left out.
    if (ControlsBackdrop::isNeeded()) {
        m_browserMenu->setHasShadow(false);
        m_controlsBackdrop
            = new ControlsBackdrop(m_fullScreenWindow, {m_browserMenu, m_filmstripWindow}, m_fullScreenWindow);
    }
    hideLayersOfTheMainWindow();
    windowToForeground();
    showWindows();
    // Another program the user goes to shows in front of the browser; back in the program, the browser comes to
    // the front again and has the keys (the window manager gives them to the window it chose, often the main
    // window hidden behind the browser).
    auto &application = platform::Application::shared();
    m_activation.push_back(
        QObject::connect(&application, &platform::Application::didResignActive, [this] { otherProgramActive(); }));
    m_activation.push_back(
        QObject::connect(&application, &platform::Application::didBecomeActive, [this] { programActiveAgain(); }));
    m_activation.push_back(QObject::connect(&application, &platform::Application::windowSystemFocusChanged,
                                            [this](platform::Window *window) { keysWentTo(window); }));
}

FullScreenView::~FullScreenView()
{
    stopFollowingActivation();
    if (!m_closed)
        closeFullScreenView();
}

void FullScreenView::stopFollowingActivation()
{
    for (const QMetaObject::Connection &connection : m_activation)
        QObject::disconnect(connection);
    m_activation.clear();
}

void FullScreenView::otherProgramActive()
{
    // Hidden for a show, the windows are the show's business; in the background they are at the normal level.
    if (m_closed || m_inBackground || !m_fullScreenWindow || m_fullScreenWindow->alphaValue() == 0.0)
        return;
    m_leftForAnotherProgram = true;
    // All come down to the normal level first: a window manager may lift a window it moves to another level to the
    // top of that level (xfwm4 does, with the photo window the control windows belong to). The bar and the strip go
    // out of sight (a window manager keeps them above the windows of the program, the main window too); the photo
    // goes to the back with the main window behind it, so that the other program shows in front of the photo.
    const QList<platform::Window *> browser = windows();
    for (platform::Window *window : browser)
        window->setLevel(platform::Window::NormalWindowLevel);
    for (platform::Window *window : browser)
        if (window != m_fullScreenWindow)
            window->orderOut();
    m_fullScreenWindow->lower();
    if (m_coveredWindow && m_coveredWindow->isVisible())
        m_coveredWindow->lower();
}

void FullScreenView::programActiveAgain()
{
    if (m_closed || !std::exchange(m_leftForAnotherProgram, false))
        return;
    windowToForeground();
}

void FullScreenView::keysWentTo(platform::Window *window)
{
    // The window manager gave the keyboard to the main window, which lies hidden behind the browser: it does so for a
    // program the user comes back to (through its task bar or Alt+Tab), also after the browser has asked for the
    // keyboard. The browser takes it back, unless it is out of the way of a panel or an alert, or of a show.
    if (m_closed || m_inBackground || m_leftForAnotherProgram || !m_fullScreenWindow
        || m_fullScreenWindow->alphaValue() == 0.0 || !window || window != platform::Application::shared().mainWindow())
        return;
    m_fullScreenWindow->makeKeyWindow();
}

void FullScreenView::hideLayersOfTheMainWindow()
{
    // Windows that bypass the window manager are stacked by nobody: some window managers (xfwm4) put the browser
    // under them, where a shadow of the main window's crosses the photo as a dark line.
    m_coveredWindow = platform::Application::shared().mainWindow();
    if (!m_coveredWindow)
        return;
    for (platform::Window *layer : m_coveredWindow->childWindows())
        if (layer->isVisible() && (layer->windowFlags() & Qt::BypassWindowManagerHint)) {
            layer->QWidget::hide();
            m_coveredLayers.append(layer);
        }
}

void FullScreenView::showLayersOfTheMainWindow()
{
    // Those its window still carries (a layer taken off meanwhile stays hidden), above the window again.
    if (m_coveredWindow && m_coveredWindow->isVisible())
        for (const QPointer<platform::Window> &layer : std::as_const(m_coveredLayers))
            if (layer && layer->parentWindow() == m_coveredWindow)
                layer->QWidget::show();
    m_coveredLayers.clear();
}

QList<platform::Window *> FullScreenView::windows() const
{
    QList<platform::Window *> list;
    for (platform::Window *window : {static_cast<platform::Window *>(m_fullScreenWindow.data()),
                                     static_cast<platform::Window *>(m_browserMenu.data()),
                                     static_cast<platform::Window *>(m_filmstripWindow.data())})
        if (window)
            list.append(window);
    return list;
}

// --- The photo ---------------------------------------------------------------------------------------------------

double FullScreenView::photoRequestSize(float aspectRatio, const QSizeF &area)
{
    const double w = area.width(), h = area.height();
    if (!(aspectRatio > 0) || !std::isfinite(aspectRatio))
        return std::max(w, h);
    const double a = aspectRatio;
    return a * h > w ? std::max(w, w / a) : std::max(a * h, h);
}

void FullScreenView::setPhoto(const PhotoPtr &photo)
{
    if (!m_fullScreenWindow || !m_photoMatrix)
        return;
    if (!photo) {
        m_photoMatrix->setPhoto(nullptr, QImage());
        return;
    }
    const QSizeF area
        = m_fullScreenWindow->frame().adjusted(kPhotoInset, kPhotoInset, -kPhotoInset, -kPhotoInset).size();
    const KXImage image = photo->imageForMaxSize(float(photoRequestSize(photo->aspectRatio(), area)));
    m_photoMatrix->setPhoto(photo, image.isNull() ? QImage() : image.toQImage());
    setRotationAngle(photo->rotatedDegrees());
    m_photoMatrix->display();
}

void FullScreenView::setRotationAngle(float degrees)
{
    if (!m_photoMatrix)
        return;
    m_photoMatrix->setRotationAngle(degrees);
    float scale = 1.0f;
    const PhotoPtr photo = m_photoMatrix->photo();
    if (photo && (photo->rotation() == 1 || photo->rotation() == 3) && m_fullScreenWindow) {
        // The picture was fitted to the screen unturned: turned, it must fit the other way round.
        const QSizeF fitted = m_photoMatrix->imageRect().size();
        const QSizeF area
            = m_fullScreenWindow->frame().adjusted(kPhotoInset, kPhotoInset, -kPhotoInset, -kPhotoInset).size();
        if (fitted.width() > 0 && fitted.height() > 0)
            scale = float(std::min({1.0, area.width() / fitted.height(), area.height() / fitted.width()}));
    }
    m_photoMatrix->setImageScale(scale);
    m_photoMatrix->setNeedsDisplay(true);
}

// --- Windows -----------------------------------------------------------------------------------------------------

void FullScreenView::setShowKeyReceiver(const std::function<bool(unsigned short)> &receiver)
{
    if (m_browserMenu)
        m_browserMenu->setShowKeyReceiver(receiver);
    if (m_filmstripWindow)
        m_filmstripWindow->setShowKeyReceiver(receiver);
}

void FullScreenView::hideWindows()
{
    for (platform::Window *window : windows())
        window->setAlphaValue(0.0);
}

void FullScreenView::showWindows()
{
    for (platform::Window *window : windows())
        window->setAlphaValue(1.0);
}

void FullScreenView::windowToForeground()
{
    m_inBackground = false;
    m_leftForAnotherProgram = false;
    for (platform::Window *window : windows()) {
        window->setLevel(window == m_fullScreenWindow ? kPhotoWindowLevel : kControlWindowLevel);
        window->makeKeyAndOrderFront();
    }
}

void FullScreenView::windowToBackground()
{
    m_inBackground = true;
    for (platform::Window *window : windows()) {
        window->setLevel(platform::Window::NormalWindowLevel);
        window->makeKeyAndOrderFront();
    }
}

void FullScreenView::restoreControls()
{
    windowToForeground();
    showWindows();
}

void FullScreenView::showControls()
{
    if (!m_controlsHidden || m_isAnimating)
        return;
    fadeControls(true);
}

void FullScreenView::hideControls()
{
    if (m_controlsHidden || m_isAnimating)
        return;
    if ((m_browserMenu && m_browserMenu->isMouseInTrackingRect())
        || (m_filmstripWindow && m_filmstripWindow->isMouseInTrackingRect()))
        return;
    fadeControls(false);
}

void FullScreenView::fadeControls(bool in)
{
    if (!m_browserMenu || !m_filmstripWindow)
        return;
    m_isAnimating = true;
    ControlsFade fade(m_fadeDuration, {m_browserMenu.data(), m_filmstripWindow.data()}, in);
    fade.startAnimation();
    if (m_filmstripWindow)
        m_filmstripWindow->imageMatrix()->setOnScreen(in);
    // Hidden or shown by where the fade ended.
    if (m_browserMenu && m_browserMenu->alphaValue() == 0.0)
        m_controlsHidden = true;
    else if (m_browserMenu && m_browserMenu->alphaValue() == 1.0)
        m_controlsHidden = false;
    m_isAnimating = false;
}

void FullScreenView::closeFullScreenView()
{
    if (m_closed)
        return;
    m_closed = true;
    stopFollowingActivation();
    windowToBackground();
    m_observers.clear();
    showLayersOfTheMainWindow();
    // The windows may be in the middle of handling the event that closes them: they go on the next turn.
    for (platform::Window *window : windows()) {
        window->closeWindow();
        window->deleteLater();
    }
    m_photoMatrix = nullptr;
    m_fullScreenWindow = nullptr;
    m_browserMenu = nullptr;
    m_filmstripWindow = nullptr;
    if (m_shell)
        m_shell->fullscreenClosed();
}
