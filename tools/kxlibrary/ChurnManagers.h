#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The managers the program keeps beside the library in archives of their own ("Contacts.data",
// "SlideshowManager.data", "CorvaneManager.data"), as the churn tool keeps them: read at its start as the
// program reads them once the library is open, and looked at on every tick of the journal, as the program does,
// each one whose encoding changed written as the program writes it (staged in "Backup", renamed into place, the
// folder synced).
class ChurnManagers
{
public:
    // The classes the library's archive and the managers' archives hold (the saved slideshow settings among
    // them): registered before the library is read, as the program does at its start.
    static void registerClasses();

    explicit ChurnManagers(const QString &dir);
    // Reads the archives there are; what could not be read is said in the list.
    QStringList read();
    // Writes the archives that changed since they were last read or written; what failed is said in the list.
    QStringList writeChanged();

private:
    struct Archive
    {
        QString filename;
        std::function<QByteArray(QString *error)> encode;
        unsigned mode;
        QByteArray seen;
    };
    QString m_dir;
    std::vector<Archive> m_archives;
};
