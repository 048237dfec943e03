#pragma once

#include "ModelServices.h"

#include <QtGlobal>

#include <atomic>
#include <cstdlib>

// What the library's disk and detection operations ask of the application shell beyond ShellHooks: which
// main view shows, the face grid's redraw, the "Detecting faces" alert and the stop on a library written by
// a newer version. The shell installs its controller at start-up; tests and tools install their own.
class LibraryShellHooks
{
public:
    enum class ActiveView { Other, PhotoGrid, BoxGrid, SinglePhoto, Tagger };

    virtual ~LibraryShellHooks() = default;

    virtual ActiveView activeView() const { return ActiveView::Other; }
    virtual void redrawBoxGrid() { }

    // The queued "Detecting faces" alert's total and found counts; false when no such alert is queued.
    virtual bool detectingFacesAlertCounts(qint64 *total, qint64 *found) const
    {
        (void)total, (void)found;
        return false;
    }
    // Stores the new found count and shows the progress (0..1) on the alert's view.
    virtual void updateDetectingFacesAlert(qint64 found, float progress) { (void)found, (void)progress; }

    // A library written by a newer version: the critical alert "Incompatible Library" with its one button
    // "Quit", then the process ends with status 1. The default (no shell) ends at once.
    virtual void incompatibleLibrary() { std::exit(1); }

    static LibraryShellHooks &current()
    {
        LibraryShellHooks *hooks = installed().load();
        if (!hooks)
            ModelServices::reportMissingService("the application shell hooks for the library (LibraryShellHooks)");
        return hooks ? *hooks : fallback();
    }
    static void install(LibraryShellHooks *hooks) { installed() = hooks; }

private:
    static std::atomic<LibraryShellHooks *> &installed()
    {
        static std::atomic<LibraryShellHooks *> hooks {nullptr};
        return hooks;
    }
    static LibraryShellHooks &fallback()
    {
        static LibraryShellHooks hooks;
        return hooks;
    }
};
