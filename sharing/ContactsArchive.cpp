/*
 * Brings the contacts manager up and writes it back through one private archive file. Start-up
 * installs the manager, imports the address book and loads the archive last, because decoding
 * merges into the manager as it stands; a load that fails leaves the import in place.
 */
#include "ContactsArchive.h"

#include "ContactsManager.h"
#include "PrivateArchiveFile.h"

#include <QCoreApplication>

bool ContactsArchive::startUp(QString *error)
{
    ContactsManager::install();
    ContactsManager &contacts = ContactsManager::sharedManager();
    contacts.importFromAddressBook();
    // Decoding answers the one instance, so the archive merges into what the import put there.
    QString reason;
    QString kept;
    // Only Failed counts as an error; single entries that decoding had to skip are reported here
    // instead.
    if (PrivateArchiveFile::load(ArchiveFileName, nullptr, &reason, &kept) != PrivateArchiveFile::LoadResult::Failed) {
        contacts.reportUnreadableCards();
        return true;
    }
    PrivateArchiveFile::reportKeptAside(ArchiveFileName, kept, reason, whatNowText());
    if (error)
        *error = reason;
    return false;
}

QString ContactsArchive::whatNowText()
{
    return QCoreApplication::translate("ContactsArchive", "Your new edits are saved.");
}

bool ContactsArchive::keepUnreadableAside(const QString &reason)
{
    return PrivateArchiveFile::keepUnreadableAside(ArchiveFileName, reason, whatNowText());
}

bool ContactsArchive::save(QString *error)
{
    return PrivateArchiveFile::save(ContactsManager::sharedInstance(), ArchiveFileName, error);
}
