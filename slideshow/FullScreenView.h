#pragma once

#include <Photo.h>

#include <ObserverToken.h>

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <vector>

namespace platform {
class Window;
}
class ControlsBackdrop;
class FSWindow;
class FilmstripWindow;
class FullScreenBrowserMenu;
class FullScreenShell;
class SinglePhotoMatrix;

// The windows of the open full-screen browser: the photo window covering the display, the button bar at the
// bottom and the thumbnail strip at the top. It places them and sets their levels, hides and shows them
// around a show, fades the two control windows in and out, and puts the chosen photo into the photo window.
// The browser's windows stay just above everything else while in the foreground; the display is never
// captured, so alerts and panels can be brought over them by sending them to the background.
class FullScreenView
{
public:
    // The level the window server keeps for a captured display; the browser stays just below it.
    static constexpr int kShieldingWindowLevel = 1000;
    static constexpr int kPhotoWindowLevel = kShieldingWindowLevel - 10;
    static constexpr int kControlWindowLevel = kShieldingWindowLevel - 5;
    static constexpr double kControlsFadeDuration = 0.5;
    // Space kept free around the photo.
    static constexpr double kPhotoInset = 10;

    explicit FullScreenView(const QRectF &displayBounds);
    ~FullScreenView();
    FullScreenView(const FullScreenView &) = delete;
    FullScreenView &operator=(const FullScreenView &) = delete;

    // Where the bar and the strip go on a display.
    static QRectF browserMenuRect(const QRectF &displayBounds);
    static QRectF filmstripRect(const QRectF &displayBounds);

    FSWindow *fullScreenWindow() const { return m_fullScreenWindow; }
    SinglePhotoMatrix *photoMatrix() const { return m_photoMatrix; }
    FullScreenBrowserMenu *browserMenu() const { return m_browserMenu; }
    FilmstripWindow *filmstripWindow() const { return m_filmstripWindow; }
    void setShell(FullScreenShell *shell) { m_shell = shell; }

    void setPhoto(const PhotoPtr &photo);
    // The largest side the photo is read at for this display.
    static double photoRequestSize(float aspectRatio, const QSizeF &area);
    void setRotationAngle(float degrees);

    // The keys that reach the bar or the strip are offered to the receiver first (see FullScreenMenuBase).
    void setShowKeyReceiver(const std::function<bool(unsigned short keyCode)> &receiver);
    void hideWindows();
    void showWindows();
    void windowToForeground();
    void windowToBackground();
    void showControls();
    void hideControls();
    void restoreControls();
    bool controlsHidden() const { return m_controlsHidden; }
    bool isAnimating() const { return m_isAnimating; }
    void setControlsFadeDuration(double seconds) { m_fadeDuration = seconds; }

    // Closes the windows (they go on the next turn) and tells the shell.
    void closeFullScreenView();
    bool closed() const { return m_closed; }

private:
    void fadeControls(bool in);
    void otherProgramActive();
    void programActiveAgain();
    void keysWentTo(platform::Window *window);
    void stopFollowingActivation();
    QList<platform::Window *> windows() const;
    void hideLayersOfTheMainWindow();
    void showLayersOfTheMainWindow();

    FullScreenShell *m_shell = nullptr;
    QPointer<FSWindow> m_fullScreenWindow;
    QPointer<SinglePhotoMatrix> m_photoMatrix;
    bool m_controlsHidden = false;
    bool m_isAnimating = false;
    QPointer<FullScreenBrowserMenu> m_browserMenu;
    QPointer<FilmstripWindow> m_filmstripWindow;
    QPointer<ControlsBackdrop> m_controlsBackdrop;
    std::vector<platform::ObserverToken> m_observers;
    double m_fadeDuration = kControlsFadeDuration;
    bool m_closed = false;
    // The windows were sent to the normal level for a panel or an alert of the program's own.
    bool m_inBackground = false;
    // The windows were let down for another program that the user went to.
    bool m_leftForAnotherProgram = false;
    std::vector<QMetaObject::Connection> m_activation;
    // The main window's own layers (shadows under its views), out of sight while the browser covers the window.
    QPointer<platform::Window> m_coveredWindow;
    QList<QPointer<platform::Window>> m_coveredLayers;
};
