#pragma once

#include <atomic>

#include <memory>

class Tag;

// What the library tells the smart-slideshow manager about tags. The slideshow subsystem installs its
// manager at start-up; until then (and in tests that install nothing) the calls go nowhere.
class SlideshowHooks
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

    // The installed hooks, or ones that do nothing.
    static SlideshowHooks &current()
    {
        SlideshowHooks *hooks = installed().load();
        return hooks ? *hooks : fallback();
    }
    // Not owned; nullptr goes back to doing nothing. The installer keeps the object alive while installed.
    static void install(SlideshowHooks *hooks) { installed() = hooks; }

private:
    static std::atomic<SlideshowHooks *> &installed()
    {
        static std::atomic<SlideshowHooks *> hooks {nullptr};
        return hooks;
    }
    static SlideshowHooks &fallback()
    {
        static SlideshowHooks hooks;
        return hooks;
    }
};
