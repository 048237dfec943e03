#pragma once

#include "ModelServices.h"

#include <atomic>

#include <memory>

class Photo;
class Record;

// What the library asks of the application shell and its views: the redraw switch, the worker flags, the
// grids' bookmarks and the redraw of a shown photo. The shell installs its controller at start-up; tests
// install recording fakes.
class ShellHooks
{
public:
    enum class Grid { Photo, Box, Tag };

    virtual ~ShellHooks() = default;

    // Lets the grids redraw when the library announces changes (off while a detection result is added).
    virtual void setKvoRedrawEnabled(bool enabled) { (void)enabled; }
    virtual bool facialDetectionRunning() const { return false; }
    virtual bool importRunning() const { return false; }

    // Grid bookmarks, saved and restored with the library.
    virtual void bookmarkCurrent(Grid grid) { (void)grid; }
    virtual std::shared_ptr<Record> bookmark(Grid grid) const
    {
        (void)grid;
        return nullptr;
    }
    virtual void setBookmark(Grid grid, const std::shared_ptr<Record> &record) { (void)grid, (void)record; }

    // Marks the active photo view for redraw when it shows the photo.
    virtual void setNeedsDisplayForPhoto(const std::shared_ptr<Photo> &photo) { (void)photo; }

    static ShellHooks &current()
    {
        ShellHooks *hooks = installed().load();
        if (!hooks)
            ModelServices::reportMissingService("the application shell hooks (ShellHooks)");
        return hooks ? *hooks : fallback();
    }
    static void install(ShellHooks *hooks) { installed() = hooks; }

private:
    static std::atomic<ShellHooks *> &installed()
    {
        static std::atomic<ShellHooks *> hooks {nullptr};
        return hooks;
    }
    static ShellHooks &fallback()
    {
        static ShellHooks hooks;
        return hooks;
    }
};
