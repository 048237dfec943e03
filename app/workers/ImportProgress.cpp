#include "ImportProgress.h"

#include <MainThread.h>
#include <ObjectManager.h>

#include <algorithm>

ImportProgress::ImportProgress(std::shared_ptr<WorkerHost::Progress> bar, int total, qsizetype photoCount, Hooks hooks)
    : m_bar(std::move(bar))
    , m_total(total)
    , m_step(std::max(1, total / 100))
    , m_photoCount(photoCount)
    , m_hooks(std::move(hooks))
{ }

void ImportProgress::itemHandled(qsizetype photoCount)
{
    if (m_bar && atProgressStep() && m_total > 0)
        m_bar->show(float(m_processed) / float(m_total));
    if (photoCount == m_photoCount)
        return;
    m_photoCount = photoCount;
    if (m_added % PhotosBetweenSaves == 0 || m_processed == m_total - 1)
        m_hooks.markLibraryDue();
    if (photoCount < RefreshEveryPhotoBelow || m_added % PhotosBetweenRefreshes == 0)
        m_hooks.announcePhotos();
    else
        m_hooks.updateStatusText();
    m_writeStore = m_added % PhotosBetweenStoreWrites == 0;
    ++m_added;
}

void ImportProgress::itemFinished()
{
    if (m_writeStore) {
        m_writeStore = false;
        m_hooks.writeThumbnailStore();
    }
    ++m_processed;
}

ImportProgress::Hooks ImportProgress::libraryHooks(std::function<void()> markLibraryDue,
                                                   std::function<void()> updateStatusText)
{
    Hooks hooks;
    hooks.markLibraryDue = std::move(markLibraryDue);
    hooks.updateStatusText = std::move(updateStatusText);
    hooks.announcePhotos = [] {
        ObjectManager &library = ObjectManager::sharedManager();
        library.willChangeValueForKey(ObjectManager::PhotosKey);
        library.didChangeValueForKey(ObjectManager::PhotosKey);
    };
    hooks.writeThumbnailStore = [] {
        ObjectManager &library = ObjectManager::sharedManager();
        library.setFastPhotoGridThumbnailsPersistentStoreCommitAllowed(true);
        library.setFastPhotoGridThumbnailsPersistentStoreCommitAllowed(false);
    };
    return hooks;
}

qsizetype ImportProgress::enterBulkMode()
{
    ObjectManager &library = ObjectManager::sharedManager();
    const qsizetype count = platform::MainThread::performAndWait([&] {
        library.undoManager().disableUndoRegistration();
        library.setSilentMode(true);
        return library.photos().count();
    });
    library.setFastPhotoGridThumbnailsPersistentStoreCommitAllowed(false);
    return count;
}

void ImportProgress::leaveBulkMode()
{
    ObjectManager &library = ObjectManager::sharedManager();
    platform::MainThread::performAndWait([&] {
        library.setSilentMode(false);
        library.willChangeValueForKey(ObjectManager::PhotosKey);
        library.didChangeValueForKey(ObjectManager::PhotosKey);
    });
    library.setFastPhotoGridThumbnailsPersistentStoreCommitAllowed(true);
}
