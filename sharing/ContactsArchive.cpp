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
    return QCoreApplication::translate("ContactsArchive", "Your new edits are saved.");
}

bool ContactsArchive::keepUnreadableAside(const QString &reason)
{
    if (!PrivateArchiveFile::setAside(ArchiveFileName))
        return false;
    PrivateArchiveFile::reportKeptAside(
        ArchiveFileName,
        QCoreApplication::translate("ContactsArchive", "%1 could not be read (%2); it was kept as %3")
            .arg(ArchiveFileName, reason, PrivateArchiveFile::asideName(ArchiveFileName)),
        whatNowText());
    return true;
}

bool ContactsArchive::save(QString *error)
{
    return PrivateArchiveFile::save(ContactsManager::sharedInstance(), ArchiveFileName, error);
}
