#pragma once

#include <memory>

class SlideshowController;
class SlideshowSurface;

// What the player asks of the program around it. Without a delegate a stop request stops the show at
// once and nothing makes full-screen views.
class SlideshowPlayerDelegate
{
public:
    virtual ~SlideshowPlayerDelegate() = default;

    // The show is to stop: the program fades the display, calls stopSlideshow() and fades back.
    virtual void menuItemPlay(SlideshowController &player);
    // Who receives the remote's buttons: 0 the full-screen browser, 1 the player.
    virtual void setCurrentRemoteView(int) { }
    // A full-screen, non-preview view of the main display's size.
    virtual std::shared_ptr<SlideshowSurface> createFullScreenView() { return nullptr; }
};
