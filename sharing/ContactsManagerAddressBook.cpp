// The contacts manager's link with the user's address book.

#include "ContactsManager.h"

#include "KXPersonAdditions.h"

#include <AddressBookConstants.h>
#include <Group.h>
#include <Tag.h>

#include <QtDebug>

#include <optional>
#include <utility>

using platform::MultiValue;
using platform::Person;
using platform::PersonGroup;
using platform::PersonGroupPtr;
using platform::PersonPtr;
using platform::SearchElement;

namespace {

// The tag's name as it is written into a person: the first word and, with more than one, the last word.
std::optional<std::pair<QString, std::optional<QString>>> firstAndLastWord(const QString &name)
{
    const QStringList words = name.trimmed().split(QLatin1Char(' '));
    if (words.first().isEmpty())
        return std::nullopt;
    return std::make_pair(words.first(), words.size() > 1 ? std::optional<QString>(words.last()) : std::nullopt);
}

} // namespace

void ContactsManager::importFromAddressBook()
{
    ensureStore();
    ensureSets();
    platform::AddressBook &book = addressBook();
    for (const PersonPtr &person : book.people()) {
        if (firstName(*person).isEmpty())
            continue;
        // A copy, so that editing the contact from its tag never reaches the user's card.
        const PersonPtr contact = person->detachedCopy();
        if (!storeContact(contact))
            continue;
        set(Names).addObject(fullName(*contact));
        for (const QString &group : groups(*person))
            if (!set(Groups).containsObject(group))
                set(Groups).addObject(group);
        set(Emails).addObjectsFromArray(emails(*person));
        const MultiValue phones = person->valueForProperty(platform::kABPhoneProperty).value<MultiValue>();
        for (int i = 0; i < phones.count(); ++i)
            if (phones.labelAtIndex(i) == platform::kABPhoneMobileLabel)
                set(Mobiles).addObject(phones.valueAtIndex(i).toString());
        for (const QVariant &entry : addresses(*person))
            feedAddress(entry.toMap().value(QStringLiteral("value")).toMap());
    }
    if (!m_hasGroupList) {
        m_hasGroupList = true;
        m_groupsInAddressBook = book.groups();
    }
    for (const PersonGroupPtr &group : m_groupsInAddressBook)
        set(Groups).addObject(group->name());
}

QList<PersonPtr> ContactsManager::peopleNamed(const QString &first, const std::optional<QString> &last,
                                              const std::optional<QString> &email)
{
    QList<SearchElement> conditions {SearchElement::searchElementForProperty(platform::kABFirstNameProperty, first)};
    if (last)
        conditions.append(SearchElement::searchElementForProperty(platform::kABLastNameProperty, *last));
    if (email)
        conditions.append(SearchElement::searchElementForProperty(platform::kABEmailProperty, *email));
    return addressBook().peopleMatchingSearchElement(SearchElement::searchElementForConjunction(conditions));
}

QList<PersonPtr> ContactsManager::findContactInAddressBookUsingName(const QString &name)
{
    if (name.isEmpty())
        return {};
    const QStringList components = getNameComponentsFromFullName(name).value_or(QStringList());
    if (components.isEmpty() || components.first().isEmpty())
        return {};
    return peopleNamed(components.first(), components.size() > 1 ? std::optional(components[1]) : std::nullopt,
                       std::nullopt);
}

QList<PersonPtr> ContactsManager::findContactInAddressBookUsingTag(const TagPtr &tag)
{
    if (!tag || tag->name().isEmpty())
        return {};
    const auto words = firstAndLastWord(tag->name());
    if (!words)
        return {};
    if (!tag->emails().isEmpty()) {
        const QList<PersonPtr> found = peopleNamed(words->first, words->second, tag->emails().first());
        if (!found.isEmpty())
            return found;
    }
    return peopleNamed(words->first, words->second, std::nullopt);
}

void ContactsManager::saveAddressBook()
{
    QString error;
    if (!addressBook().save(&error))
        qWarning().noquote() << "Contacts: the address book could not be saved:" << error;
}

void ContactsManager::addToAddressBookGroup(const PersonPtr &person, const QString &groupName, bool saveAfter)
{
    if (groupName.isEmpty())
        return;
    platform::AddressBook &book = addressBook();
    const QList<PersonGroupPtr> found = book.groupsMatchingSearchElement(
        SearchElement::searchElementForProperty(platform::kABGroupNameProperty, groupName));
    if (found.isEmpty()) {
        const PersonGroupPtr group = PersonGroup::create(groupName);
        book.addRecord(group);
        saveAddressBook();
        group->addMember(person);
        saveAddressBook();
        return;
    }
    for (const PersonGroupPtr &group : found)
        group->addMember(person);
    if (saveAfter)
        saveAddressBook();
}

void ContactsManager::exportToAddressBook(const TagPtr &tag)
{
    if (!tag)
        return;
    const PersonPtr person = Person::create();
    setTagImage(*person, contactImageForTag(*tag));
    if (!tag->name().isEmpty())
        setFullName(*person, tag->name());
    for (const QString &email : tag->emails())
        addEmail(*person, email, 0);
    for (const QString &mobile : tag->mobiles())
        addPhoneNumber(*person, mobile, 2);
    if (!isAddressEmpty(tag))
        addAddress(*person, addressFromTag(*tag), 0);
    if (!tag->note().isEmpty())
        setNotes(*person, tag->note());
    addressBook().addRecord(person);
    saveAddressBook();
    for (const auto &group : tag->groups())
        addToAddressBookGroup(person, group->name(), true);
}

void ContactsManager::updateAddressBookContactFromTag(const TagPtr &before, const TagPtr &after)
{
    if (!after)
        return;
    const QList<PersonPtr> people = findContactInAddressBookUsingTag(before);
    if (people.isEmpty()) {
        exportToAddressBook(after);
        return;
    }
    for (const PersonPtr &person : people) {
        for (const auto &group : after->groups())
            addToAddressBookGroup(person, group->name(), false);
        for (const QString &email : after->emails())
            if (!emails(*person).contains(email))
                addEmail(*person, email, 0);
        for (const QString &mobile : after->mobiles())
            if (!phoneNumbersForLabel(*person, QStringLiteral("mobile")).contains(mobile))
                addPhoneNumber(*person, mobile, 2);
        if (isAddressComplete(after))
            carryAddress(*person, before ? *before : *after, *after);
        if (!after->note().isEmpty())
            setNotes(*person, after->note());
    }
    saveAddressBook();
}

void ContactsManager::setAddressBookImageWithTag(const TagPtr &tag)
{
    if (!tag || tag->name().isEmpty()) {
        qWarning("*** No contact in AB found...Image not saved...");
        return;
    }
    if (!m_contacts.contains(tag->name()))
        return;
    const QImage image = contactImageForTag(*tag);
    if (image.isNull())
        return;
    for (const PersonPtr &person : findContactInAddressBookUsingTag(tag))
        setTagImage(*person, image);
    saveAddressBook();
}
