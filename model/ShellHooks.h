#pragma once

#include <Seam.h>

#include <memory>

class Photo;
class Record;

class NoShellHooks;

// What the library asks of the application shell and its views: the redraw switch, the worker flags, the
// grids' bookmarks and the redraw of a shown photo. The shell installs its controller at start-up and answers
// every one; tests install recording fakes (on NoShellHooks).
class ShellHooks : public platform::Seam<ShellHooks>
{
public:
    enum class Grid { Photo, Box, Tag };
    using Fallback = NoShellHooks;

    virtual ~ShellHooks() = default;

    // Lets the grids redraw when the library announces changes (off while a detection result is added).
    virtual void setKvoRedrawEnabled(bool enabled) = 0;
    virtual bool facialDetectionRunning() const = 0;
    virtual bool importRunning() const = 0;

    // Grid bookmarks, saved and restored with the library.
    virtual void bookmarkCurrent(Grid grid) = 0;
    virtual std::shared_ptr<Record> bookmark(Grid grid) const = 0;
    virtual void setBookmark(Grid grid, const std::shared_ptr<Record> &record) = 0;

    // Marks the active photo view for redraw when it shows the photo.
    virtual void setNeedsDisplayForPhoto(const std::shared_ptr<Photo> &photo) = 0;

    static constexpr const char *SeamName = "the application shell hooks (ShellHooks)";
};

// The library without a shell (a tool, a test of the model alone): no grid to redraw or bookmark, no worker.
class NoShellHooks : public ShellHooks
{
public:
    void setKvoRedrawEnabled(bool) override { }
    bool facialDetectionRunning() const override { return false; }
    bool importRunning() const override { return false; }
    void bookmarkCurrent(Grid) override { }
    std::shared_ptr<Record> bookmark(Grid) const override { return nullptr; }
    void setBookmark(Grid, const std::shared_ptr<Record> &) override { }
    void setNeedsDisplayForPhoto(const std::shared_ptr<Photo> &) override { }
};
