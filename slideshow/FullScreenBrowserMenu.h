#pragma once

#include "FullScreenMenuBase.h"

#include <array>
#include <vector>

namespace platform {
class Button;
class Menu;
class MenuItem;
} // namespace platform

// The button bar at the bottom of the full-screen browser, titled "Image Selector": save as movie,
// previous photo, play, next photo, exit, and a gear that pops up the saved slideshow settings. Every
// action becomes a notice for the other objects of the browser; the settings chosen in the gear menu go
// with the next play or movie request.
class FullScreenBrowserMenu : public FullScreenMenuBase
{
    Q_OBJECT

public:
    // Control tags, in the bar's order.
    enum ControlTag { BackgroundTag = 0, SaveTag = 1, PrevTag = 2, PlayTag = 3, NextTag = 4, ExitTag = 5, GearTag = 6 };

    explicit FullScreenBrowserMenu(const QRectF &contentRect);
    ~FullScreenBrowserMenu() override;

    // Titles the bar and adds its controls with their tool tips.
    void addMenuControls();

    void saveToQuickTime();
    void previousImage();
    void startSlideshow();
    void nextImage();
    void closeFullScreenMode();
    void slideshowMenu();
    void slideshowSelected(platform::MenuItem *item);
    void spacebarPressed() override;
    void enableSlideshowPlayButton(bool enabled);
    void enableSaveToQTButton(bool enabled);
    void quickTimeMovieFinished();

    // The tool tip of a control, by its tag; none for any other tag.
    static QString toolTipForTag(int tag);
    platform::Button *button(ControlTag tag) const;
    int selectedSlideshow() const { return m_selectedSlideshow; }
    // The gear menu as it would pop up now.
    std::shared_ptr<platform::Menu> makeSlideshowMenu();

private:
    // The settings index of a request: the gear menu's choice, else the user's default (then kept).
    int requestedSlideshow();
    void requestSlideshow();

    std::array<platform::Button *, 7> m_controls {};
    int m_selectedSlideshow = -1;
};
