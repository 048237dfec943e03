/*
 * Keeps a group's name and member list and carries both into the members' categories where group
 * and member share an address book. Renaming by property goes through setName, so it reaches the
 * members too. The member list and the pointer set must change together, which is why additions
 * and removals go through appendMember and removeMember.
 */
#include "PersonGroup.h"

#include "AddressBookConstants.h"

namespace platform {

PersonGroupPtr PersonGroup::create(const QString &name)
{
    PersonGroupPtr group(new PersonGroup());
    group->m_name = name;
    return group;
}

void PersonGroup::setName(const QString &name)
{
    if (name == m_name)
        return;
    for (const PersonPtr &member : m_members) {
        // Members of another book, or of none, keep their categories; a free-standing group
        // changes only its own name.
        if (!m_book || member->m_book != m_book)
            continue;
        QStringList &categories = member->m_current.categories;
        categories.removeAll(m_name);
        // Renaming "A" to "B" for a member in both leaves just one "B"; an empty new name only
        // drops the old one.
        if (!name.isEmpty() && !categories.contains(name))
            categories.append(name);
    }
    // Assigned last, because the loop still needs the old name to remove it.
    m_name = name;
}

QVariant PersonGroup::valueForProperty(const QString &property) const
{
    return property == kABGroupNameProperty && !m_name.isEmpty() ? QVariant(m_name) : QVariant();
}

bool PersonGroup::setValueForProperty(const QVariant &value, const QString &property)
{
    if (property != kABGroupNameProperty || (value.isValid() && value.typeId() != QMetaType::QString))
        return false;
    setName(value.toString());
    return true;
}

bool PersonGroup::addMember(const PersonPtr &person)
{
    if (!person || m_memberSet.contains(person.get()))
        return false;
    appendMember(person);
    if (m_book && person->m_book == m_book && !m_name.isEmpty())
        person->addCategory(m_name);
    return true;
}

void PersonGroup::appendMember(const PersonPtr &person)
{
    m_members.append(person);
    m_memberSet.insert(person.get());
}

void PersonGroup::removeMember(const PersonPtr &person)
{
    m_members.removeAll(person);
    m_memberSet.remove(person.get());
}

} // namespace platform
