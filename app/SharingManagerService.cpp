#include "SharingManagerService.h"

#include <CorvaneManager.h>

bool SharingManagerService::sharingInProgress() const
{
    const auto manager = CorvaneManager::existingInstance();
    return manager && manager->sharingInProgress();
}

void SharingManagerService::finishCurrentAndStop()
{
    if (const auto manager = CorvaneManager::existingInstance())
        manager->finishCurrentAndStop();
}

void SharingManagerService::clearManualShareQueue()
{
    if (const auto manager = CorvaneManager::existingInstance())
        manager->clearManualShareQueue();
}

void SharingManagerService::manualSharePhotos(const QList<std::shared_ptr<Photo>> &photos, const QStringList &emails)
{
    if (const auto manager = CorvaneManager::existingInstance())
        manager->manualSharePhotos(photos, emails);
}
