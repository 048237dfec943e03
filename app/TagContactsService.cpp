#include "TagContactsService.h"

#include <ContactsManager.h>
#include <KXPersonAdditions.h>
#include <Tag.h>

namespace {

TagPtr shared(const Tag &tag)
{
    return const_cast<Tag &>(tag).shared_from_this();
}

TagPtr sharedOrNull(const Tag *tag)
{
    return tag ? shared(*tag) : nullptr;
}

TagContactsHooks::Person personFrom(const platform::Person &found)
{
    TagContactsHooks::Person person;
    person.groups = groups(found);
    person.mobiles = phoneNumbersForLabel(found, QStringLiteral("mobile"));
    person.emails = emails(found);
    const QList<QVariantMap> homes = addressesForLabel(found, QStringLiteral("home"));
    if (!homes.isEmpty()) {
        const QVariantMap &home = homes.first();
        person.hasHomeAddress = true;
        person.street = street(home);
        person.city = city(home);
        person.state = state(home);
        person.zip = zip(home);
        person.country = country(home);
    }
    person.note = notes(found);
    person.firstName = firstName(found);
    person.lastName = lastName(found);
    person.card = found.filePath();
    return person;
}

} // namespace

TagContactsService::TagContactsService()
{
    TagContactsHooks::install(this);
}

TagContactsService::~TagContactsService()
{
    if (&TagContactsHooks::current() == this)
        TagContactsHooks::install(nullptr);
}

QStringList TagContactsService::contactNamesForString(const QString &text) const
{
    return ContactsManager::sharedManager().contactNamesForString(text);
}

QList<TagContactsHooks::Person> TagContactsService::addressBookPeopleNamed(const QString &fullName) const
{
    QList<Person> people;
    for (const platform::PersonPtr &found :
         ContactsManager::sharedManager().findContactInAddressBookUsingName(fullName))
        if (found)
            people.append(personFrom(*found));
    return people;
}

bool TagContactsService::addressBookHasPersonForTag(const Tag &tag) const
{
    return !ContactsManager::sharedManager().findContactInAddressBookUsingTag(shared(tag)).isEmpty();
}

QList<TagContactsHooks::Person> TagContactsService::addressBookPeopleStartingWith(const QString &text) const
{
    QList<Person> people;
    for (const platform::PersonPtr &found : ContactsManager::sharedManager().addressBookPeopleStartingWith(text))
        people.append(personFrom(*found));
    return people;
}

QString TagContactsService::addressBookCardForTag(const Tag &tag) const
{
    const platform::PersonPtr person = ContactsManager::sharedManager().addressBookPersonForTag(shared(tag));
    return person ? person->filePath() : QString();
}

void TagContactsService::exportToAddressBook(const Tag &tag)
{
    ContactsManager::sharedManager().exportToAddressBook(shared(tag));
}

std::optional<bool> TagContactsService::contactPersonHasImage(const Tag &tag) const
{
    // The person whose picture would be written: the tag's own card, never the first of several of one name.
    const platform::PersonPtr person = ContactsManager::sharedManager().addressBookPersonForTag(shared(tag));
    if (!person)
        return std::nullopt;
    return !person->imageData().isEmpty();
}

void TagContactsService::addContactFromTag(const Tag &tag)
{
    ContactsManager::sharedManager().addContactFromTag(shared(tag));
}

void TagContactsService::setAddressBookImageWithTag(const Tag &tag)
{
    ContactsManager::sharedManager().setAddressBookImageWithTag(shared(tag));
}

void TagContactsService::updateAddressBookContactFromTag(const Tag *before, const Tag &after)
{
    ContactsManager::sharedManager().updateAddressBookContactFromTag(sharedOrNull(before), shared(after));
}

void TagContactsService::updateTag(const Tag *before, const Tag &after)
{
    ContactsManager::sharedManager().updateTag(sharedOrNull(before), shared(after));
}
