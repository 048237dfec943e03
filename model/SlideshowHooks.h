#pragma once

#include <Seam.h>

#include <memory>

class Tag;

// What the library tells the smart-slideshow manager about tags. The slideshow subsystem installs its
// manager at start-up; until then (and in tests that install nothing) the calls go nowhere.
class SlideshowHooks : public platform::Seam<SlideshowHooks, platform::SeamPolicy::Optional>
{
public:
    virtual ~SlideshowHooks() = default;

    // A tag joined the library: a sample point and a template holding just this tag.
    virtual void tagCreated(const std::shared_ptr<Tag> &tag) { (void)tag; }
    // A tag left the library: its sample point and its place in every template go.
    virtual void tagDeleted(const std::shared_ptr<Tag> &tag) { (void)tag; }
    // A box was given to the tag.
    virtual void tagAssociated(const std::shared_ptr<Tag> &tag) { (void)tag; }
    // The tag was taken off a photo.
    virtual void tagDisassociated(const std::shared_ptr<Tag> &tag) { (void)tag; }

    static constexpr const char *SeamName = "the smart-slideshow manager (SlideshowHooks)";
};
