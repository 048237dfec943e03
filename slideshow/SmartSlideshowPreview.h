#pragma once

#include <memory>

class SlideshowPhotoSet;

// What the smart-slideshow manager asks of the preview pane when a run made the first waiting set.
class SmartSlideshowPreview
{
public:
    virtual ~SmartSlideshowPreview() = default;
    virtual void playPhotoSet(const std::shared_ptr<SlideshowPhotoSet> &set) = 0;
    virtual void setRevealShown(bool shown, bool animate) = 0;
};
