/*
 * Hosts a running slideshow in an OpenGL widget and turns clicks and keys into notifications. A
 * painted frame draws the scene, moves the button bar's opacity by at most one step and draws the
 * bar on top, so fading keeps pace with the frames. A button is remembered when the mouse goes
 * down and acted on when it is released. Button sprites are made and released with the GL context
 * current, while clicks are tested against mask images held in memory. Positions count y upwards
 * from the bottom edge. A preview gets no bar and takes no clicks.
 */
#include "SlideshowView.h"

#include "MovieSavePanel.h"

#include <SlideshowController.h>

#include <Image.h>
#include <MainThread.h>
#include <NotificationCenter.h>
#include <Screen.h>
#include <platform/ui/Event.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QStandardPaths>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// Layout of one button. The blue value is the one that marks the button's clickable pixels in its
// mask picture.
struct ButtonSpec
{
    const char *name;
    QSizeF size;
    QPointF offset; // from (centre x, 0)
    int maskBlue;
};

// The order must follow the Button enum, because the index here is also the index into m_buttons
// and the value that buttonAtPoint returns. In a view 1280 wide the centre is 640, so the save
// button is centred at (536, 61).
const ButtonSpec kButtons[] = {
    {"button_dv_save", {27, 27}, {-104, 61}, 225}, {"button_dv_left_arrow", {35, 35}, {-56, 67}, 215},
    {"button_dv_pause", {58, 58}, {-2, 65}, 255},  {"button_dv_right_arrow", {35, 35}, {53, 67}, 205},
    {"button_dv_exit", {30, 30}, {104, 61}, 235},
};

QImage namedPicture(const QString &name)
{
    return platform::Image::imageNamed(name).toQImage();
}

std::shared_ptr<QVTSprite> buttonSprite(const QString &name, const QSizeF &size, const QPointF &centre)
{
    auto sprite = std::make_shared<QVTSprite>(float(size.width()), float(size.height()), namedPicture(name));
    sprite->setPositionWithXYZ(float(centre.x()), float(centre.y()), 0);
    return sprite;
}

} // namespace

SlideshowView::SlideshowView(float width, float height, bool fullScreen, bool previewMode, QWidget *parent)
    : platform::OnScreenGLHost(parent, 0)
    , m_screenMode(fullScreen ? 0 : 1)
    , m_previewMode(previewMode)
{
    // The sizes are set before setUp(), which places the buttons by the desired width and uses
    // size() for the full-screen geometry.
    setDesiredSize(width, height);
    m_projectionMode = 1;
    resize(int(width), int(height));
    setUp();
}

SlideshowView::~SlideshowView()
{
    // The timer's callback holds a plain pointer to this view, so it must not outlive it. An id of
    // 0 means that no timer is pending.
    if (m_fadeTimer)
        platform::Clock::current().cancel(m_fadeTimer);
}

void SlideshowView::setUp()
{
    // Taken before this view is activated, or it would find itself. closeSlideshow() raises that
    // window again; the QPointer turns null if it is destroyed meanwhile.
    m_savedWindow = QApplication::activeWindow();
    // A preview only shows: its keys would reach the players of other views.
    setFocusPolicy(m_previewMode ? Qt::NoFocus : Qt::StrongFocus);
    if (m_screenMode == 0) {
        // Multisampling is not asked for: the hit test needs no read-back, and llvmpipe gains nothing.
        m_multisampleSupported = false;
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAutoFillBackground(false);
        // Without tracking, Qt reports mouse moves only while a button is held, and the bar would
        // not appear on a plain move.
        setMouseTracking(true);
        QPalette blue = palette();
        blue.setColor(QPalette::Window, Qt::blue);
        setPalette(blue);
    }
    m_paused = false;
    // In a preview these flags keep their defaults and no sprites exist, so the fading step
    // returns early and mouseUp() posts nothing.
    if (!m_previewMode) {
        m_okToFadeIn = true;
        m_navButtonsEnabled = true;
        m_navOnScreen = true;
        m_buttonPressed = NoButton;
        m_desiredNavButtonAlpha = 1.0f;
        makeButtons();
    }
    setCameraPositionWithXYZ(0, 0, -15);
    if (m_screenMode == 0) {
        setGeometry(QRect(QPoint(0, 0), size()));
        showFullScreen();
        raise();
        activateWindow();
        setFocus();
    }
    // Sent last, when the flags, the buttons and the window have been set up for whoever receives
    // it.
    post(SlideshowNotifications::ViewDidInitialize);
}

// May run a second time, from prepareContext(), when the context does not share its objects; the
// sprites are then replaced. Without a context nothing changes, and the drawing code copes with
// the empty pointers.
void SlideshowView::makeButtons()
{
    if (!makeContextCurrent())
        return;
    const double cx = m_desiredWidth * 0.5;
    m_navBackground = buttonSprite(QStringLiteral("background_dv_ogl"), {260, 94}, {cx, 60});
    for (int i = 0; i < 5; ++i) {
        const ButtonSpec &spec = kButtons[i];
        ButtonPictures &button = m_buttons[size_t(i)];
        const QString base = QString::fromLatin1(spec.name);
        button.centre = QPointF(cx + spec.offset.x(), spec.offset.y());
        button.size = spec.size;
        button.maskBlue = spec.maskBlue;
        button.sprites[0] = buttonSprite(base + QStringLiteral("_up"), spec.size, button.centre);
        button.sprites[1] = buttonSprite(base + QStringLiteral("_dn"), spec.size, button.centre);
        // The mask is kept as an image as well, because the hit test reads its pixels without
        // touching OpenGL.
        button.mask = namedPicture(base + QStringLiteral("_mask"));
        button.sprites[2] = buttonSprite(base + QStringLiteral("_mask"), spec.size, button.centre);
        if (i == PauseButton)
            button.sprites[3] = buttonSprite(QStringLiteral("button_dv_play"), spec.size, button.centre);
    }
    // The gear is not among m_buttons, so a click on it matches no button. Its opacity stays at
    // 0.2 or below, here and in setFade().
    m_gearButton = buttonSprite(QStringLiteral("button_dv_gear_up"), {28, 20}, {cx, 25});
    m_gearButton->setAlpha(0.2f);
}

bool SlideshowView::ableToRunSlideshow()
{
    const QSizeF display = mainDisplaySize();
    // A square display passes. For a taller one, exec() blocks until the user has dismissed the
    // message.
    if (display.height() <= display.width())
        return true;
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setTextFormat(Qt::PlainText);
    alert.setText(QCoreApplication::translate("SlideshowView", "Unable to start slideshow..."));
    alert.setInformativeText(QCoreApplication::translate(
        "SlideshowView",
        "Slideshow does not currently support rotated monitors. Please set the monitor rotation "
        "to 'Standard' and restart the slideshow."));
    alert.addButton(QCoreApplication::translate("SlideshowView", "OK"), QMessageBox::AcceptRole);
    alert.exec();
    return false;
}

QSizeF SlideshowView::mainDisplaySize()
{
    return platform::Screen::mainScreen().frame().size();
}

QString SlideshowView::movieFolder()
{
    const QString movies = QDir::homePath() + QStringLiteral("/Movies");
    if (QFileInfo(movies).isDir())
        return movies;
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir())
        return videos;
    return QDir::homePath();
}

double SlideshowView::screenRatio() const
{
    const QSizeF display = mainDisplaySize();
    // A display with no height would divide by zero, so the base class's ratio is used instead.
    // 1920 by 1080 gives about 1.78.
    return display.height() > 0 ? display.width() / display.height() : SlideshowSurface::screenRatio();
}

bool SlideshowView::makeContextCurrent()
{
    return makeCurrent();
}

void SlideshowView::setNavButtonsEnabled(bool enabled)
{
    SlideshowSurface::setNavButtonsEnabled(enabled);
    // Only stored here: setFade() applies it as the upper limit of the arrows' opacity in its next
    // step.
    m_desiredNavButtonAlpha = enabled ? 1.0f : 0.2f;
}

void SlideshowView::closeSlideshow()
{
    // Cancelled first, so that the callback cannot run on a view that is being closed.
    if (m_fadeTimer) {
        platform::Clock::current().cancel(m_fadeTimer);
        m_fadeTimer = 0;
    }
    if (m_savedWindow)
        m_savedWindow->raise();
    // The button textures go while their context is current.
    if (makeContextCurrent()) {
        m_navBackground.reset();
        m_gearButton.reset();
        for (ButtonPictures &button : m_buttons)
            button.sprites = {};
        doneCurrent();
    }
    // Only the full-screen view is a window of its own; a view inside another window is left for
    // its owner to remove.
    if (m_screenMode == 0)
        close();
}

// --- Drawing -----------------------------------------------------------------------------------------------------

void SlideshowView::prepareContext()
{
    // Window-mode views get the same state as full screen: the fades need blending.
    prepareOpenGL(m_multisampleSupported);
    // A context that does not share the hidden one's objects cannot draw the pictures made before it.
    if (!sharesWithApplication() && !m_previewMode && m_navBackground)
        makeButtons();
}

void SlideshowView::paintFrame()
{
    // The viewport is in device pixels, which differ from widget units on a scaled display.
    glViewport(0, 0, pixelSize().width(), pixelSize().height());
    drawScene();
    if (m_previewMode)
        return;
    updateButtonFading();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one unit of the desired size, with the origin at the bottom left. Button centres
    // and hit tests use the same coordinates, so this projection must change together with them.
    glOrtho(0, m_desiredWidth, 0, m_desiredHeight, 0, 500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    drawButtons();
}

void SlideshowView::drawButtons()
{
    if (m_navBackground)
        m_navBackground->render();
    for (int i = 0; i < 5; ++i) {
        const ButtonPictures &button = m_buttons[size_t(i)];
        // While a button is held it shows its pressed picture and the others their normal one, so
        // even a paused show briefly has the pause picture back. With nothing held, a paused show
        // has the play picture.
        int picture = 0;
        if (m_buttonPressed >= 0)
            picture = m_buttonPressed == i ? 1 : 0;
        else if (i == PauseButton && m_paused)
            picture = 3;
        // Only the normal pause picture is skipped when the bar is gone. The play picture is still
        // drawn, and setFade() does not touch its opacity, so a paused show keeps it visible.
        if (i == PauseButton && m_buttonPressed < 0 && picture == 0 && m_barFadedOut)
            continue;
        if (button.sprites[size_t(picture)])
            button.sprites[size_t(picture)]->render();
    }
    if (m_gearButton)
        m_gearButton->render();
    glBindTexture(GL_TEXTURE_2D, 0);
}

float SlideshowView::barAlpha() const
{
    return m_navBackground ? m_navBackground->alpha() : 0.0f;
}

float SlideshowView::buttonAlpha(Button button, int picture) const
{
    const auto &sprite = m_buttons[size_t(button)].sprites[size_t(picture)];
    return sprite ? sprite->alpha() : 0.0f;
}

QPointF SlideshowView::cursorInView() const
{
    if (m_cursor)
        return m_cursor();
    const QPoint local = mapFromGlobal(QCursor::pos());
    // Qt counts y from the top. In a view 600 high, a cursor 590 down becomes y = 10.
    return QPointF(local.x(), height() - local.y());
}

// Runs one step of the fading, with the cases in order of priority. A mouse move asks for a
// fade-in, which goes on until the bar is opaque and then starts the timeout. A cursor near the
// bottom edge holds the bar or brings it back. Otherwise the bar fades out once the timeout has
// passed. Until then, with the cursor elsewhere, nothing changes.
void SlideshowView::updateButtonFading()
{
    if (!m_navBackground)
        return;
    const float a = barAlpha();
    const QPointF mouse = cursorInView();
    // The band is the lowest 13 percent of the view: up to y = 140.4 at a height of 1080.
    const bool inHotBand
        = mouse.x() >= 0 && mouse.x() <= m_desiredWidth && mouse.y() >= 0 && mouse.y() <= m_desiredHeight * 0.13;
    if (m_okToFadeIn) {
        m_navOnScreen = true;
        if (a >= 1.0f) {
            m_okToFadeIn = false;
            m_okToFadeOut = false;
            // A mouse move over an opaque bar leads here again, so the old timer is dropped and
            // the three seconds start afresh.
            if (m_fadeTimer)
                platform::Clock::current().cancel(m_fadeTimer);
            m_fadeTimer = platform::Clock::current().schedule(kBarTimeout, [this] {
                // Cleared at once, so that a later cancel does not use the id of a timer that has
                // already fired.
                m_fadeTimer = 0;
                m_okToFadeOut = true;
            });
        } else {
            // The step is 15/256, so a fade from 0 takes 18 frames: 17 steps reach 255/256, still
            // short of 1.
            setFade(a + kFadeStep);
        }
    } else if (inHotBand) {
        m_navOnScreen = true;
        if (a < 1.0f)
            setFade(a + kFadeStep);
    } else if (m_okToFadeOut) {
        // Cleared with the first step of the fade-out, so mouseUp() ignores buttons from then on
        // although the bar can still be seen.
        m_navOnScreen = false;
        if (a > 0)
            setFade(a - kFadeStep);
    }
}

// Needs the background sprite, which updateButtonFading() checks before calling. The value may lie
// a little beyond 0 or 1, since the callers add or subtract a whole step.
void SlideshowView::setFade(float alpha)
{
    m_barFadedOut = alpha <= 0;
    m_navBackground->setAlpha(alpha);
    for (int i = 0; i < 5; ++i) {
        const bool arrow = i == PreviousButton || i == NextButton;
        // Arrows follow the bar up to their own limit. When disabled, with a limit of 0.2, a bar
        // at 0.7 gives 0.2 and a bar at 0.1 gives 0.1. Values below zero become 0.
        const float value = arrow ? (alpha <= 0 ? 0 : std::min(alpha, m_desiredNavButtonAlpha)) : alpha;
        for (int picture : {0, 1})
            if (const auto &sprite = m_buttons[size_t(i)].sprites[size_t(picture)])
                sprite->setAlpha(value);
    }
    if (m_gearButton)
        m_gearButton->setAlpha(alpha <= 0 ? 0 : std::min(alpha, 0.2f));
}

// --- Input -------------------------------------------------------------------------------------------------------

int SlideshowView::buttonAtPoint(const QPointF &point) const
{
    // Later buttons are drawn over earlier ones.
    for (int i = 4; i >= 0; --i) {
        if ((i == PreviousButton || i == NextButton) && !m_navButtonsEnabled)
            continue;
        const ButtonPictures &button = m_buttons[size_t(i)];
        if (button.mask.isNull())
            continue;
        // The quad's half sizes are whole pixels, as the sprite draws them.
        const double halfW = std::trunc(button.size.width() * 0.5);
        const double halfH = std::trunc(button.size.height() * 0.5);
        // Turns the point into fractions of the quad, with v flipped because image rows run
        // downwards. For the save button centred at (536, 61), 27 wide becomes a half width of 13;
        // the point (529.5, 61) gives u = 6.5 / 26 = 0.25 and v = 0.5.
        const double u = (point.x() - (button.centre.x() - halfW)) / (2 * halfW);
        const double v = 1.0 - (point.y() - (button.centre.y() - halfH)) / (2 * halfH);
        // The upper ends are excluded so that the scaled fractions stay within the mask's last
        // column and row.
        if (u < 0 || u >= 1 || v < 0 || v >= 1)
            continue;
        const QRgb pixel = button.mask.pixel(int(u * button.mask.width()), int(v * button.mask.height()));
        // The blue value must match exactly. A replacement mask picture has to keep it, for
        // instance 225 for the save button, or the button stops reacting.
        if (qAlpha(pixel) > 0 && qBlue(pixel) == button.maskBlue)
            return i;
    }
    return NoButton;
}

void SlideshowView::mouseDownAt(const QPointF &point)
{
    if (m_previewMode)
        return;
    // A miss stores NoButton, so the release does nothing. The bar's visibility is tested on
    // release, not here.
    m_buttonPressed = buttonAtPoint(point);
    update();
}

void SlideshowView::mouseUp()
{
    const int pressed = m_buttonPressed;
    // Cleared before the visibility test, so a press on a hidden bar cannot leave a button looking
    // held. The release acts on the button that was pressed, wherever the mouse is by then.
    m_buttonPressed = NoButton;
    if (!m_navOnScreen)
        return;
    switch (pressed) {
    case SaveButton:
        openSavePanel();
        break;
    case PreviousButton:
        if (!m_paused)
            post(SlideshowNotifications::Prev);
        break;
    case PauseButton:
        // Changed before posting, so that a receiver asking paused() gets the new state.
        m_paused = !m_paused;
        post(SlideshowNotifications::Pause);
        break;
    case NextButton:
        if (!m_paused)
            post(SlideshowNotifications::Next);
        break;
    case ExitButton:
        // Leaving a paused show first ends the pause, with paused() already false, and only then
        // reports the stop.
        m_paused = false;
        post(SlideshowNotifications::Pause);
        post(SlideshowNotifications::DidStop);
        break;
    default:
        break;
    }
    update();
}

void SlideshowView::mouseMoved()
{
    // Only a request; the next painted frame starts the fade or renews the timeout.
    m_okToFadeIn = true;
}

void SlideshowView::keyUp(unsigned short keyCode)
{
    // The keys post the same notifications as the buttons, but without the test for a visible bar,
    // so they work while it is hidden. The arrows do nothing during a pause, as with the mouse.
    switch (keyCode) {
    case platform::keycode::Escape:
        m_paused = false;
        post(SlideshowNotifications::Pause);
        post(SlideshowNotifications::DidStop);
        break;
    case platform::keycode::Space:
        m_paused = !m_paused;
        post(SlideshowNotifications::Pause);
        break;
    case platform::keycode::LeftArrow:
        if (!m_paused)
            post(SlideshowNotifications::Prev);
        break;
    case platform::keycode::RightArrow:
        if (!m_paused)
            post(SlideshowNotifications::Next);
        break;
    default:
        break;
    }
    update();
}

void SlideshowView::openSavePanel()
{
    // A sheet on the show's own window, which is no window of the platform layer: the panel's dialog is
    // run here, window-modal, with the panel's rules for the movie's name.
    auto panel = std::make_shared<MovieSavePanel>();
    // The released dialog belongs to this view as its parent, and deletes itself when closed.
    QDialog *dialog = panel->makeDialog(this).release();
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, this, [this, panel, dialog](int result) {
        // The answer and the file name are read now, while the dialog still exists; the deferred
        // step works with copies.
        const bool confirmed = panel->finishDialog(*dialog, result) == platform::SavePanel::OKButton;
        const QString file = panel->filename();
        // The dialog ends inside its own key event (Return in the name field), and stopping the show takes down
        // this view and the dialog with it: the answer is acted on once that event has been handled.
        platform::MainThread::performOnNextTurn([view = QPointer<SlideshowView>(this), confirmed, file] {
            if (!confirmed) {
                if (view) {
                    view->raise();
                    view->activateWindow();
                }
                return;
            }
            // The show is stopped before the movie is asked for. The view is tested again for the
            // second notification, since stopping may have destroyed it.
            if (view)
                view->post(SlideshowNotifications::DidStop);
            // Asked for, the movie is made even when the show has ended meanwhile.
            platform::NotificationCenter::defaultCenter().postNotificationName(
                SlideshowNotifications::SaveToQuickTime, view ? static_cast<SlideshowSurface *>(view.data()) : nullptr,
                {{QStringLiteral("QTFile"), file}, {QStringLiteral("QTDirectory"), QFileInfo(file).absolutePath()}});
        });
    });
    dialog->open();
    // It takes the keyboard itself, also where no window manager hands it over.
    dialog->activateWindow();
}

void SlideshowView::post(const QString &name, const QVariantMap &userInfo)
{
    // The sender is the SlideshowSurface pointer. With two base classes its address can differ
    // from the view's own, so observers must compare against the same base.
    platform::NotificationCenter::defaultCenter().postNotificationName(name, static_cast<SlideshowSurface *>(this),
                                                                       userInfo);
}

void SlideshowView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Flipped to count y from the bottom, as buttonAtPoint() expects.
    mouseDownAt(QPointF(event->position().x(), height() - event->position().y()));
}

void SlideshowView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_previewMode)
        mouseUp();
}

void SlideshowView::mouseMoveEvent(QMouseEvent *)
{
    mouseMoved();
}

void SlideshowView::keyReleaseEvent(QKeyEvent *event)
{
    // Holding a key posts once.
    if (event->isAutoRepeat())
        return;
    keyUp(platform::keyCodeForQtKey(event->key(), event->modifiers() & Qt::KeypadModifier));
    event->ignore(); // and on to the ordinary key handling
}
