#pragma once

#include <Seam.h>

#include <memory>

class Photo;
class Record;

// What the library asks of the application shell and its views: the redraw switch, the worker flags, the
// grids' bookmarks and the redraw of a shown photo. The shell installs its controller at start-up; tests
// install recording fakes.
class ShellHooks : public platform::Seam<ShellHooks>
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

    static constexpr const char *SeamName = "the application shell hooks (ShellHooks)";
};
