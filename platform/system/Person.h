#pragma once

#include "MultiValue.h"
#include "VCard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace platform {

class AddressBook;
class PersonGroup;
class Person;
using PersonPtr = std::shared_ptr<Person>;

// A person of the address book, or a free-standing one (made here, or read from vCard data) that belongs to
// no address book. Its properties are read from and written into a vCard: texts (first and last name,
// organisation, note), the multi-values of e-mail addresses, phone numbers and postal addresses, the picture
// and the names of the groups it is in (CATEGORIES). Every other line of the card is kept as it was, and a
// line is written anew only when the property it carries was changed.
//
// Labels travel as vCard types where one exists (the built-in home label as TYPE=HOME, the built-in mobile
// label as TYPE=CELL, ...) and otherwise as an "X-ABLabel" line grouped with the entry, so custom labels such
// as "home" and "mobile" stay apart from the built-in ones.
class Person : public std::enable_shared_from_this<Person>
{
public:
    static PersonPtr create();
    // Null, with the reason, when the data holds no readable card. Several cards: the first is taken.
    static PersonPtr fromVCardRepresentation(const QByteArray &data, QString *error = nullptr);
    QByteArray vCardRepresentation() const;

    // Texts for the text properties; a MultiValue for e-mail, phone and address (nothing when it has no
    // entry); nothing for an unknown property.
    QVariant valueForProperty(const QString &property) const;
    // How many properties have been read from any person in this process: what a reader of many cards does
    // for each, counted where its time cannot be.
    static quint64 propertiesRead();
    // An empty value removes the property. False for an unknown property or a value of the wrong kind.
    bool setValueForProperty(const QVariant &value, const QString &property);

    // The picture as image file data (JPEG or PNG); empty when there is none.
    QByteArray imageData() const;
    // Empty data removes the picture; data that is no readable image is refused (false).
    bool setImageData(const QByteArray &data);

    // The address book's groups that contain the person; none for a free-standing person.
    QList<std::shared_ptr<PersonGroup>> parentGroups() const;
    // The names of those groups; for a detached copy, the names its original had when it was copied.
    QStringList parentGroupNames() const;
    // A free-standing copy of the person with every property and line of its card; it remembers the names of
    // the groups the person is in.
    PersonPtr detachedCopy() const;

    AddressBook *addressBook() const { return m_book; }
    // The card's UID (empty when it has none).
    QString uniqueId() const { return m_current.uid; }
    bool hasUnsavedChanges() const;
    // Why the card cannot be written back as it came (another vCard version, UTF-16, a file of several cards);
    // empty when it can.
    QString readOnlyReason() const { return m_readOnlyReason; }
    // The card file the person was read from or written to; empty for a person not yet saved.
    QString filePath() const { return m_filePath; }

private:
    friend class AddressBook;
    friend class PersonGroup;

    struct Fields
    {
        QString first;
        QString last;
        QString organization;
        QString note;
        MultiValue emails;
        MultiValue phones;
        MultiValue addresses;
        QByteArray image;
        QStringList categories;
        QString uid;
    };

    Person() = default;
    static PersonPtr fromCard(const VCard &card, QString *error);
    static bool readFields(const VCard &card, Fields &fields, QString *error);
    VCard baseCard() const;
    // After the card was written: the written card becomes the one read, identifiers stay.
    void adoptWrittenCard(const VCard &card);
    void addCategory(const QString &name);

    VCard m_card;
    bool m_hasCard = false;
    Fields m_saved;
    Fields m_current;
    AddressBook *m_book = nullptr;
    QString m_filePath;
    QString m_readOnlyReason;
    QStringList m_detachedGroupNames;
};

} // namespace platform
