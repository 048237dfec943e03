#include "TagContactsService.h"

#include <ContactsManager.h>
#include <KXPersonAdditions.h>
#include <Tag.h>

namespace {

TagPtr shared(const Tag &tag)
{
    return const_cast<Tag &>(tag).shared_from_this();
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

std::optional<TagContactsHooks::Person> TagContactsService::addressBookPersonNamed(const QString &fullName) const
{
    const QList<platform::PersonPtr> people
        = ContactsManager::sharedManager().findContactInAddressBookUsingName(fullName);
    if (people.isEmpty() || !people.first())
        return std::nullopt;
    const platform::Person &found = *people.first();
    Person person;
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
    return person;
}

bool TagContactsService::addressBookHasPersonForTag(const Tag &tag) const
{
    return !ContactsManager::sharedManager().findContactInAddressBookUsingTag(shared(tag)).isEmpty();
}

void TagContactsService::exportToAddressBook(const Tag &tag)
{
    ContactsManager::sharedManager().exportToAddressBook(shared(tag));
}
