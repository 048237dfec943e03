#pragma once

#include <QString>

// The contacts manager's part in starting and saving the program: the start-up imports the address book and
// then merges "Contacts.data" from the library folder into the same manager (archived contacts win over
// imported ones); saving writes the manager back (the shell's archive bit 4), for the user alone.
class ContactsArchive
{
public:
    inline static const QString ArchiveFileName = QStringLiteral("Contacts.data");

    // Installs the manager, imports the address book, then reads the archive when there is one. False (with
    // the reason) when the archive could not be read; the imported contacts are in place all the same and
    // the unreadable file is kept aside and the user told.
    static bool startUp(QString *error = nullptr);
    static bool save(QString *error = nullptr);
    // An archive that could not be read: kept aside and the user told, so that the contacts edited from now
    // on are saved again. False when it could not be moved (it must then never be written over).
    static bool keepUnreadableAside(const QString &reason);

private:
    static QString whatNowText();
};
