#pragma once

#include <OnScreenGLHost.h>
#include <QVTSprite.h>
#include <SlideshowSurface.h>

#include <Clock.h>

#include <QImage>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

// The OpenGL surface a slideshow plays on: full screen on the main display, or a small preview inside
// another window. In full-screen play a bar of buttons (save as movie, previous, pause/play, next,
// exit) fades in when the mouse moves or nears the bottom of the screen and fades out three seconds
// later; buttons and keys (released) become notifications for the player, with the view as object.
class SlideshowView : public platform::OnScreenGLHost, public SlideshowSurface
{
public:
    enum Button { NoButton = -1, SaveButton = 0, PreviousButton = 1, PauseButton = 2, NextButton = 3, ExitButton = 4 };
    static constexpr float kFadeStep = 0.05859375f;
    static constexpr double kBarTimeout = 3.0;

    SlideshowView(float width, float height, bool fullScreen, bool previewMode, QWidget *parent = nullptr);
    ~SlideshowView() override;

    // False, after telling the user why, when the main display is taller than wide.
    static bool ableToRunSlideshow();
    // The main display's size (platform screens, which tests replace).
    static QSizeF mainDisplaySize();
    // Where every movie save panel starts: the home's "Movies" folder, else the desktop's videos folder,
    // else the home folder; never a folder that does not exist (the panel would fall back to the working
    // directory).
    static QString movieFolder();

    double screenRatio() const override;
    float frameWidth() const override { return float(width()); }
    bool makeContextCurrent() override;
    void setNeedsDisplay() override { update(); }
    void closeSlideshow() override;
    void setNavButtonsEnabled(bool enabled) override;

    bool isFullScreenMode() const { return m_screenMode == 0; }
    bool previewMode() const { return m_previewMode; }
    bool paused() const { return m_paused; }
    bool navOnScreen() const { return m_navOnScreen; }
    float desiredNavButtonAlpha() const { return m_desiredNavButtonAlpha; }
    int buttonPressed() const { return m_buttonPressed; }
    // The bar's opacity (the background's), and a button picture's: 0 normal, 1 pressed.
    float barAlpha() const;
    float buttonAlpha(Button button, int picture = 0) const;
    // Where the mouse is, in the view's coordinates with y up; tests put in their own.
    void setCursorProvider(std::function<QPointF()> provider) { m_cursor = std::move(provider); }

    // One frame's step of the bar's fading (the drawing pass runs it).
    void updateButtonFading();
    // The button whose mask covers the point (view coordinates, y up); previous and next only while
    // enabled. The masks are looked up in their pictures, never drawn where the user could see them.
    int buttonAtPoint(const QPointF &point) const;

    // The input, as the event handlers pass it on (also for tests and the program's own routing).
    void mouseDownAt(const QPointF &point);
    void mouseUp();
    void mouseMoved();
    void keyUp(unsigned short keyCode) override;

protected:
    void prepareContext() override;
    void paintFrame() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    struct ButtonPictures
    {
        std::array<std::shared_ptr<QVTSprite>, 4> sprites; // normal, pressed, mask, play
        QImage mask;
        QPointF centre;
        QSizeF size;
        int maskBlue = 0;
    };

    void setUp();
    void makeButtons();
    void drawButtons();
    void setFade(float alpha);
    void post(const QString &name, const QVariantMap &userInfo = {});
    void openSavePanel();
    QPointF cursorInView() const;

    int m_screenMode = 1;
    bool m_previewMode = false;
    bool m_multisampleSupported = false;
    QPointer<QWidget> m_savedWindow;
    std::shared_ptr<QVTSprite> m_navBackground;
    std::shared_ptr<QVTSprite> m_gearButton;
    std::array<ButtonPictures, 5> m_buttons;
    int m_buttonPressed = NoButton;
    bool m_paused = false;
    bool m_okToFadeIn = false;
    bool m_okToFadeOut = false;
    bool m_navOnScreen = false;
    bool m_barFadedOut = false;
    float m_desiredNavButtonAlpha = 1.0f;
    platform::Clock::TimerId m_fadeTimer = 0;
    std::function<QPointF()> m_cursor;
};
