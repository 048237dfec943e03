#pragma once

#include <QByteArray>
#include <QString>

// A manager kept as one archive of the library package ("Contacts.data", "SlideshowManager.data",
// "CorvaneManager.data"): it writes its state as a keyed archive whose root object, under "root", is the
// manager, and reads it back at start-up.
class ManagerArchive
{
public:
    virtual ~ManagerArchive() = default;
    virtual QString archiveFilename() const = 0;
    // The encoded archive; empty (with a reason) when it could not be made.
    virtual QByteArray archivedData(QString *error) const = 0;
    // Fills the manager from an archive; false (with a reason) when the archive is not one of its own.
    virtual bool loadArchivedData(const QByteArray &bytes, QString *error) = 0;
};
