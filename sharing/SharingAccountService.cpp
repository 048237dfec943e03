/*
 * Passes the pane's account requests straight on to the shared CorvaneManager, so whoever holds a
 * SharingAccountService reference can be given a subclass with overrides instead.
 */
#include "SharingAccountService.h"

#include "CorvaneManager.h"

void SharingAccountService::registerUser(const QString &fullName, const QString &email, const QString &password)
{
    CorvaneManager::sharedManager().registerUserWithFullName(fullName, email, password);
}

void SharingAccountService::verifyAuthentication()
{
    CorvaneManager::sharedManager().verifyAuthentication();
}

bool SharingAccountService::sharingInProgress() const
{
    return CorvaneManager::sharedManager().sharingInProgress();
}

void SharingAccountService::invalidateCurrentUser()
{
    CorvaneManager::sharedManager().invalidateCurrentUser();
}

SharingAccountService &SharingAccountService::manager()
{
    // Built on the first call and shared by the later ones.
    static SharingAccountService service;
    return service;
}
