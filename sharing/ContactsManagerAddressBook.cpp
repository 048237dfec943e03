// The contacts manager's link with the user's address book.

#include "ContactsManager.h"

#include "KXPersonAdditions.h"

#include <AddressBookConstants.h>
#include <DiacriticFolding.h>
#include <Group.h>
#include <MainThread.h>
#include <NameOrder.h>
#include <SharingShellHooks.h>
#include <Tag.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>
#include <optional>
#include <utility>

using platform::MultiValue;
using platform::Person;
using platform::PersonGroup;
using platform::PersonGroupPtr;
using platform::PersonPtr;
using platform::SearchElement;

namespace {

using NameParts = std::pair<QString, std::optional<QString>>;

// The ways a tag's name may stand in a person: the first word and the other words ("Jan" "de Vries"), and the
// first and last word, as a tag's name is written into a new person ("Jan" "Vries"). One way for a name of
// one or two words.
QList<NameParts> namePartsOfTag(const QString &name)
{
    const QStringList words = name.trimmed().split(QLatin1Char(' '));
    if (words.first().isEmpty())
        return {};
    if (words.size() == 1)
        return {NameParts(words.first(), std::nullopt)};
    QList<NameParts> ways {NameParts(words.first(), words.mid(1).join(QLatin1Char(' ')))};
    if (words.size() > 2)
        ways.append(NameParts(words.first(), words.last()));
    return ways;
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
    for (const NameParts &words : namePartsOfTag(tag->name())) {
        if (!tag->emails().isEmpty()) {
            const QList<PersonPtr> found = peopleNamed(words.first, words.second, tag->emails().first());
            if (!found.isEmpty())
                return found;
        }
        const QList<PersonPtr> found = peopleNamed(words.first, words.second, std::nullopt);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

PersonPtr ContactsManager::addressBookPersonForTag(const TagPtr &tag)
{
    if (!tag)
        return nullptr;
    if (!tag->contactCard().isEmpty()) {
        // A file may hold several cards: the one of the tag's name is the one taken, else the file's first.
        PersonPtr first;
        for (const PersonPtr &person : addressBook().people()) {
            if (!person || person->filePath() != tag->contactCard())
                continue;
            if (platform::foldCaseAndDiacritics(fullName(*person)) == platform::foldCaseAndDiacritics(tag->name()))
                return person;
            if (!first)
                first = person;
        }
        return first;
    }
    const QList<PersonPtr> people = findContactInAddressBookUsingTag(tag);
    return people.size() == 1 ? people.first() : nullptr;
}

QList<PersonPtr> ContactsManager::addressBookPeopleStartingWith(const QString &text)
{
    QList<PersonPtr> people;
    if (text.trimmed().isEmpty())
        return people;
    for (const PersonPtr &person : addressBook().people())
        if (person && !firstName(*person).isEmpty()
            && platform::beginsWithIgnoringCaseAndDiacritics(fullName(*person), text))
            people.append(person);
    // In the order of the names as the user's language sorts them ("Émile" with the E's), whatever the cards'
    // file names.
    const platform::NameOrder byName;
    std::stable_sort(people.begin(), people.end(),
                     [&byName](const PersonPtr &a, const PersonPtr &b) { return byName(fullName(*a), fullName(*b)); });
    return people;
}

void ContactsManager::saveAddressBook()
{
    // Cards the program reads but never writes (another vCard version, several cards in one file) keep what they
    // hold: the user hears which card was taken and why it stayed as it was, rather than of a failed save.
    QStringList told;
    QStringList keptFiles;
    for (const PersonPtr &person : addressBook().people()) {
        if (!person || !person->hasUnsavedChanges() || person->readOnlyReason().isEmpty())
            continue;
        const QString file = QFileInfo(person->filePath()).fileName();
        keptFiles.append(file + u' ');
        told.append(QCoreApplication::translate("ContactsManager", "%1's card in %2 is left as it is: %3.")
                        .arg(fullName(*person), file, person->readOnlyReason()));
    }
    QString error;
    if (!addressBook().save(&error)) {
        // The others that could not be written, each named with its reason.
        for (const QString &failure : error.split(u'\n', Qt::SkipEmptyParts))
            if (std::none_of(keptFiles.begin(), keptFiles.end(),
                             [&](const QString &file) { return failure.startsWith(file); }))
                told.append(QCoreApplication::translate("ContactsManager", "A contact card could not be changed: %1.")
                                .arg(failure));
    }
    if (told.isEmpty())
        return;
    for (const QString &text : told)
        qWarning("Contacts: %s", qPrintable(text));
    const QString text = told.join(u' ');
    platform::MainThread::performOnNextTurn([text] {
        SharingShellHooks::current().showAlertWithType(SharingShellHooks::SharingNotice,
                                                       {{SharingShellHooks::MessageKey, text}});
    });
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
    // The card the user took while editing, else the one person the tag stood for before; a name that several
    // people share, none of them taken, writes nothing.
    QList<PersonPtr> people;
    if (!after->contactCard().isEmpty()) {
        if (const PersonPtr taken = addressBookPersonForTag(after))
            people.append(taken);
    } else {
        people = findContactInAddressBookUsingTag(before ? before : after);
        if (people.size() > 1)
            return;
    }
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
    // Only the person the tag stands for: never the first, or all, of several people of one name.
    const PersonPtr person = addressBookPersonForTag(tag);
    if (!person)
        return;
    setTagImage(*person, image);
    saveAddressBook();
}
