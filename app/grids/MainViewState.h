#pragma once

namespace platform {
class View;
}

// Which main view of the main window is in front, as the main views' controllers ask it (MainViewSwitch
// answers). Each body is the answer of a program without a main window.
class MainViewState
{
public:
    virtual ~MainViewState() = default;

    virtual bool isPhotoGrid() const { return false; }
    virtual bool isFaceGrid() const { return false; }
    // The photo shown on its own, in the photos' mode and in the faces' (the tagger).
    virtual bool isPhotoSingle() const { return false; }
    virtual bool isFaceSingle() const { return false; }
    virtual bool isAnySingle() const { return false; }
    // The view in front (null when none is).
    virtual platform::View *frontView() const { return nullptr; }
};
