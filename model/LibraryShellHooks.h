#pragma once

#include <Seam.h>

#include <QtGlobal>

#include <cstdlib>
#include <memory>

class Photo;

class NoLibraryShellHooks;

// What the library's disk and detection operations tell the application shell beyond ShellHooks: faces that
// detection added, and the stop on a library written by a newer version. The library only announces; the
// shell decides what to redraw and what its alerts say. The shell installs its controller at start-up; tests
// and tools install their own (on NoLibraryShellHooks).
class LibraryShellHooks : public platform::Seam<LibraryShellHooks>
{
public:
    using Fallback = NoLibraryShellHooks;

    virtual ~LibraryShellHooks() = default;

    // Detection added `added` faces to the photo; `queued` photos still wait for detection. May come from the
    // detection's worker.
    virtual void detectedFacesAdded(const std::shared_ptr<Photo> &photo, qint64 added, qint64 queued) = 0;

    // Face pictures are to be cut for boxes (a face found, drawn, moved or turned with its photo): the shell
    // describes the faces afterwards. Main thread.
    virtual void facesToDescribe() { }

    // A library written by a newer version: the critical alert "Incompatible Library" with its one button
    // "Quit", then the process ends with status 1.
    virtual void incompatibleLibrary() = 0;

    static constexpr const char *SeamName = "the application shell hooks for the library (LibraryShellHooks)";
};

// The library without a shell: nothing shows detection's progress, and a library of a newer version ends the
// process at once.
class NoLibraryShellHooks : public LibraryShellHooks
{
public:
    void detectedFacesAdded(const std::shared_ptr<Photo> &, qint64, qint64) override { }
    void incompatibleLibrary() override { std::exit(1); }
};
