#pragma once

#include "Person.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>

namespace platform {

class AddressBook;
class PersonGroup;
using PersonGroupPtr = std::shared_ptr<PersonGroup>;

// A named group of people. In the address book a group is the set of people whose cards name it in their
// CATEGORIES line; a free-standing group lives only in memory.
class PersonGroup : public std::enable_shared_from_this<PersonGroup>
{
public:
    static PersonGroupPtr create(const QString &name = QString());

    QString name() const { return m_name; }
    // Renaming a group of the address book renames it in its members' cards as well.
    void setName(const QString &name);
    QVariant valueForProperty(const QString &property) const;
    bool setValueForProperty(const QVariant &value, const QString &property);

    const QList<PersonPtr> &members() const { return m_members; }
    // Adds the person unless it is a member already. A person of the same address book as the group records
    // the membership in its card, written at the book's next save.
    bool addMember(const PersonPtr &person);

    AddressBook *addressBook() const { return m_book; }

private:
    friend class AddressBook;
    PersonGroup() = default;
    void appendMember(const PersonPtr &person);
    void removeMember(const PersonPtr &person);

    QString m_name;
    QList<PersonPtr> m_members;
    QSet<const Person *> m_memberSet; // the members, so that adding one to a large group costs no walk
    AddressBook *m_book = nullptr;
};

} // namespace platform
