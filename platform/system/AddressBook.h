#pragma once

#include "Person.h"
#include "PersonGroup.h"
#include "SearchElement.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// The user's address book: a folder of vCard files, one card per file (the layout other contact programs on
// Linux share), by default $XDG_DATA_HOME/contacts, or the folder the setting "KXContactsFolder" names.
//
// People are read from the *.vcf files of the folder and of its sub-folders (synchronisers keep one sub-folder
// for each address book; symbolic links and hidden folders are left alone), and new cards are written into the
// folder itself; groups are the names in the cards' CATEGORIES lines. The folder is read again when its files
// changed since it was last read, unless changes are waiting to be saved.
//
// Nothing is written before save(), and save() writes only the cards of people that were added or changed,
// each through a temporary file renamed into place. A card that another program changed since it was read,
// or one that cannot be written back faithfully (another vCard version, UTF-16, a file of several cards), is
// left as it is and reported. Cards that cannot be read at all are reported by problems() and never touched.
class AddressBook
{
public:
    inline static const QString FolderSettingKey = QStringLiteral("KXContactsFolder");

    explicit AddressBook(const QString &folder);
    ~AddressBook();
    AddressBook(const AddressBook &) = delete;
    AddressBook &operator=(const AddressBook &) = delete;

    // The user's address book, in the folder the settings name when it is first used.
    static AddressBook &sharedAddressBook();
    static QString defaultFolder();

    QString folder() const { return m_folder; }

    QList<PersonPtr> people();
    QList<PersonGroupPtr> groups();
    QList<PersonPtr> peopleMatchingSearchElement(const SearchElement &element);
    QList<PersonGroupPtr> groupsMatchingSearchElement(const SearchElement &element);
    // The groups that hold the person.
    QList<PersonGroupPtr> groupsContaining(const Person &person) const;

    // Adds a free-standing person or group; false for a record that already belongs to an address book.
    bool addRecord(const PersonPtr &person);
    bool addRecord(const PersonGroupPtr &group);

    // Writes every added or changed card. False, with the reasons, when any card could not be written; the
    // others are written all the same, and the changes that could not be written are given up.
    bool save(QString *error = nullptr);
    bool hasUnsavedChanges() const;

    // The cards found unreadable at the last reading, each with its file and reason.
    QStringList problems() const { return m_problems; }

private:
    struct Stamp
    {
        qint64 modified = 0;
        qint64 size = -1;
        bool operator==(const Stamp &other) const = default;
    };
    using Fingerprint = QHash<QString, Stamp>;

    void refresh();
    void load();
    Fingerprint fingerprint() const;
    void addCardsOf(const QString &relative, int depth, Fingerprint &cards) const;
    // How many folder levels below the contacts folder are read.
    static constexpr int kMaximumFolderDepth = 3;
    static Stamp stampOf(const QString &path);
    QString newCardPath(const Person &person) const;
    bool writeCard(Person &person, QString *error);
    void detachAll();

    QString m_folder;
    bool m_loaded = false;
    Fingerprint m_fingerprint;
    QList<PersonPtr> m_people;
    QList<PersonGroupPtr> m_groups;
    QHash<const Person *, Stamp> m_stamps;
    QStringList m_problems;
};

} // namespace platform
