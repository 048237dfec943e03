#pragma once

#include "WorkerHost.h"

#include <QtGlobal>

#include <functional>
#include <memory>

// The bookkeeping of a worker that adds photos one by one (the import and the iPhoto synchronisation): the
// progress band of its alert, and how often the grids are told, the library is marked due and the photo
// thumbnail store writes what it holds. Large imports refresh the grids only for every tenth photo once the
// library holds a hundred, and write the store every hundred photos.
class ImportProgress
{
public:
    struct Hooks
    {
        std::function<void()> markLibraryDue; // main thread
        std::function<void()> announcePhotos; // main thread
        std::function<void()> updateStatusText; // main thread
        std::function<void()> writeThumbnailStore; // worker
    };

    // bar: the work's bar as the host answered it; total: the number of items; photoCount: the library's photo
    // count at the start.
    ImportProgress(std::shared_ptr<WorkerHost::Progress> bar, int total, qsizetype photoCount, Hooks hooks);

    void setTotal(int total) { m_total = total; }
    // Whether the band moves with the current item (every step-th).
    bool atProgressStep() const { return m_processed % m_step == 0; }
    // Main thread, after an item: moves the band, and reacts when the library's photo count changed.
    void itemHandled(qsizetype photoCount);
    // Worker, after itemHandled: writes the store when its turn came, and counts the item.
    void itemFinished();

    int step() const { return m_step; }

    // Hooks over the shared library: "photos" announced on the object manager, the photo store's commits.
    static Hooks libraryHooks(std::function<void()> markLibraryDue, std::function<void()> updateStatusText);
    // The library's bulk mode around a worker's additions: undo registration and the store's commits off,
    // silent mode on (from the worker; answers the photo count at the start), and back again, announcing
    // "photos" once.
    static qsizetype enterBulkMode();
    static void leaveBulkMode();

    static constexpr int PhotosBetweenSaves = 1000;
    static constexpr int PhotosBetweenStoreWrites = 100;
    static constexpr int PhotosBetweenRefreshes = 10;
    static constexpr int RefreshEveryPhotoBelow = 100;

private:
    std::shared_ptr<WorkerHost::Progress> m_bar;
    int m_total;
    int m_step;
    qsizetype m_photoCount;
    Hooks m_hooks;
    int m_processed = 1;
    int m_added = 1;
    bool m_writeStore = false;
};
