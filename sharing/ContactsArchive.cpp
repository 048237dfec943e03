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
    if (PrivateArchiveFile::load(ArchiveFileName, nullptr, &reason) != PrivateArchiveFile::LoadResult::Failed)
        return true;
    PrivateArchiveFile::reportKeptAside(ArchiveFileName, reason, whatNowText());
    if (error)
        *error = reason;
    return false;
}

QString ContactsArchive::whatNowText()
{
    return QCoreApplication::translate("ContactsArchive",
                                       "Your contacts go on from your address book, and what you change from now "
                                       "on is saved.");
}

bool ContactsArchive::keepUnreadableAside(const QString &reason)
{
    if (!PrivateArchiveFile::setAside(ArchiveFileName))
        return false;
    PrivateArchiveFile::reportKeptAside(ArchiveFileName, reason, whatNowText());
    return true;
}

bool ContactsArchive::save(QString *error)
{
    return PrivateArchiveFile::save(ContactsManager::sharedInstance(), ArchiveFileName, error);
}
