#include "ContactsArchive.h"

#include "ContactsManager.h"
#include "PrivateArchiveFile.h"

bool ContactsArchive::startUp(QString *error)
{
    ContactsManager::install();
    ContactsManager &contacts = ContactsManager::sharedManager();
    contacts.importFromAddressBook();
    // Decoding answers the one instance, so the archive merges into what the import put there.
    return PrivateArchiveFile::load(ArchiveFileName, nullptr, error) != PrivateArchiveFile::LoadResult::Failed;
}

bool ContactsArchive::save(QString *error)
{
    return PrivateArchiveFile::save(ContactsManager::sharedInstance(), ArchiveFileName, error);
}
