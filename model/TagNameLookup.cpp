#include "TagNameLookup.h"

#include "TagContactFields.h"

#include <DiacriticFolding.h>
#include <ObjectManager.h>

namespace {

bool sameFolded(const QString &a, const QString &b)
{
    return platform::foldCaseAndDiacritics(a) == platform::foldCaseAndDiacritics(b);
}

// The first word and the other words joined by single blanks, as the contacts split a full name.
QStringList nameComponents(const QString &text)
{
    QStringList words = text.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (words.size() <= 1)
        return words;
    const QString first = words.takeFirst();
    return {first, words.join(u' ')};
}

} // namespace

TagNameLookup::Source TagNameLookup::lookUp(Tag &tag, const QString &typed, const Rule &rule)
{
    if (typed == tag.name())
        return Source::Unchanged;
    // A typed name is no choice among several people of that name: the user takes one from the name field's
    // list, and until then none of them fills the tag or is ever written.
    tag.setContactCard(QString());
    QList<TagContactsHooks::Person> people;
    for (const TagContactsHooks::Person &person : TagContactsHooks::current().addressBookPeopleNamed(typed))
        if (!rule.checkFirstAndLastName || personHasName(person, typed))
            people.append(person);
    if (people.size() == 1) {
        fillFromPerson(tag, people.first(), rule.autoshareFound);
        tag.setContactCard(people.first().card);
        return Source::AddressBook;
    }
    if (const TagPtr other = ObjectManager::sharedManager().tagForName(typed); other && other.get() != &tag) {
        copyFromTag(tag, *other);
        return Source::LibraryTag;
    }
    clear(tag, rule);
    return Source::Cleared;
}

bool TagNameLookup::personHasName(const TagContactsHooks::Person &person, const QString &typed)
{
    // Plain comparison: a typed "*" or "?" is a character of the name, not a pattern.
    const QStringList words = nameComponents(typed);
    if (words.size() == 2)
        return sameFolded(person.firstName, words.at(0)) && sameFolded(person.lastName, words.at(1));
    if (words.size() == 1)
        return sameFolded(person.firstName, words.at(0)) && person.lastName.isEmpty();
    return false;
}

void TagNameLookup::fillFromPerson(Tag &tag, const TagContactsHooks::Person &person, bool autoshare)
{
    // A group of the card that the library lacks is made as a typed one is: kept among the temporary groups,
    // so that the editor's OK adds it to the library with the tag, and its Cancel forgets it.
    tag.setGroups(groupsForNames(person.groups));
    tag.setMobiles(person.mobiles);
    tag.setEmails(person.emails);
    tag.setStreet(person.hasHomeAddress ? person.street : QString());
    tag.setCity(person.hasHomeAddress ? person.city : QString());
    tag.setState(person.hasHomeAddress ? person.state : QString());
    tag.setZip(person.hasHomeAddress ? person.zip : QString());
    tag.setCountry(person.hasHomeAddress ? person.country : QString());
    tag.setNote(person.note);
    tag.setPerson(true);
    tag.setAutoshare(autoshare);
    tag.setAddressBook(false);
}

void TagNameLookup::copyFromTag(Tag &tag, const Tag &other)
{
    TagContactFields::of(other).applyTo(tag, false);
}

void TagNameLookup::clear(Tag &tag, const Rule &rule)
{
    tag.setGroups({});
    tag.setMobiles({});
    tag.setEmails({});
    for (void (Tag::*setter)(const QString &) :
         {&Tag::setStreet, &Tag::setCity, &Tag::setState, &Tag::setZip, &Tag::setCountry, &Tag::setNote})
        (tag.*setter)(QString());
    if (rule.clearedIsPerson)
        tag.setPerson(true);
    tag.setAutoshare(rule.autoshareCleared);
    tag.setAddressBook(false);
}

GroupPtr TagNameLookup::groupForTypedName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return nullptr;
    ObjectManager &library = ObjectManager::sharedManager();
    if (GroupPtr group = library.groupForName(trimmed, false))
        return group;
    if (GroupPtr group = library.groupForName(trimmed, true))
        return group;
    GroupPtr group = Group::createWithName(trimmed);
    library.tempGroups().addObject(group);
    return group;
}

QList<GroupPtr> TagNameLookup::groupsForNames(const QStringList &names)
{
    QList<GroupPtr> groups;
    for (const QString &name : names)
        if (GroupPtr group = groupForTypedName(name); group && !groups.contains(group))
            groups.append(group);
    return groups;
}

QStringList TagNameLookup::namesOfGroups(const QList<GroupPtr> &groups)
{
    QStringList names;
    for (const GroupPtr &group : groups)
        if (group)
            names.append(group->name());
    return names;
}
