#pragma once

#include <Seam.h>

#include <QtGlobal>

#include <cstdlib>
#include <memory>

class Photo;

// What the library's disk and detection operations tell the application shell beyond ShellHooks: faces that
// detection added, and the stop on a library written by a newer version. The library only announces; the
// shell decides what to redraw and what its alerts say. The shell installs its controller at start-up; tests
// and tools install their own.
class LibraryShellHooks : public platform::Seam<LibraryShellHooks>
{
public:
    virtual ~LibraryShellHooks() = default;

    // Detection added `added` faces to the photo; `queued` photos still wait for detection. May come from the
    // detection's worker.
    virtual void detectedFacesAdded(const std::shared_ptr<Photo> &photo, qint64 added, qint64 queued)
    {
        (void)photo, (void)added, (void)queued;
    }

    // A library written by a newer version: the critical alert "Incompatible Library" with its one button
    // "Quit", then the process ends with status 1. The default (no shell) ends at once.
    virtual void incompatibleLibrary() { std::exit(1); }

    static constexpr const char *SeamName = "the application shell hooks for the library (LibraryShellHooks)";
};
