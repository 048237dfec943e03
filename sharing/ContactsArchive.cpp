#include "ContactsArchive.h"

#include "ContactsManager.h"
#include "ManagerArchive.h"

bool ContactsArchive::startUp(QString *error)
{
    ContactsManager::install();
    ContactsManager &contacts = ContactsManager::sharedManager();
    contacts.importFromAddressBook();
    // Decoding answers the one instance, so the archive merges into what the import put there.
    return ManagerArchive::load(ArchiveFileName, nullptr, error) != ManagerArchive::LoadResult::Failed;
}

bool ContactsArchive::save(QString *error)
{
    return ManagerArchive::save(ContactsManager::sharedInstance(), ArchiveFileName, error);
}
