#pragma once

#include <Seam.h>

#include <QString>
#include <QStringList>

#include <QList>

#include <optional>

class Tag;

// What naming a tag asks of the user's contacts. The program installs the contacts manager behind it at
// start-up; without one no name completes and no person is found.
class TagContactsHooks : public platform::Seam<TagContactsHooks>
{
public:
    // A person of the address book as naming fills a tag from it.
    struct Person
    {
        QStringList groups;
        QStringList mobiles;
        QStringList emails;
        bool hasHomeAddress = false;
        QString street, city, state, zip, country;
        QString note;
        QString firstName, lastName;
        // The card the person was read from (its file); what naming records when the user takes the person.
        QString card;
        QString fullName() const { return lastName.isEmpty() ? firstName : firstName + u' ' + lastName; }
    };

    virtual ~TagContactsHooks() = default;

    // The known contact names that begin with the text (case and diacritics ignored), sorted.
    virtual QStringList contactNamesForString(const QString &text) const
    {
        (void)text;
        return {};
    }
    // Whether the address book holds a person for the tag (its name and first e-mail address).
    virtual bool addressBookHasPersonForTag(const Tag &tag) const
    {
        (void)tag;
        return false;
    }
    // The card file of the address-book person of the tag: the card taken for it, else the one person of its
    // name (preferably with its first e-mail address); empty when there is none or several could be meant.
    virtual QString addressBookCardForTag(const Tag &tag) const
    {
        (void)tag;
        return {};
    }
    // Adds a new address-book person made from the tag.
    virtual void exportToAddressBook(const Tag &tag) { (void)tag; }

    // --- What the tag editor and the new-tag sheet ask
    // Every address-book person of that full name, in the book's order.
    virtual QList<Person> addressBookPeopleNamed(const QString &fullName) const
    {
        (void)fullName;
        return {};
    }
    // The address-book people whose full name begins with the text (case and diacritics ignored), sorted by
    // name, each of them even when several share a name: what the name fields offer to take.
    virtual QList<Person> addressBookPeopleStartingWith(const QString &text) const
    {
        (void)text;
        return {};
    }
    // Whether the address-book person that has the tag's stored contact's first and last name carries a
    // picture; nothing when the tag has no contact or the book has no such person.
    virtual std::optional<bool> contactPersonHasImage(const Tag &tag) const
    {
        (void)tag;
        return std::nullopt;
    }
    virtual void addContactFromTag(const Tag &tag) { (void)tag; }
    virtual void setAddressBookImageWithTag(const Tag &tag) { (void)tag; }
    // The user's rule for the address-book person's picture when a tag is named or edited: 0 always the tag's
    // picture, 1 only when the person has none (a person found without one), any other value never.
    void applyAddressBookPictureRule(const Tag &tag, qint64 rule)
    {
        if (rule == 0 || (rule == 1 && contactPersonHasImage(tag) == false))
            setAddressBookImageWithTag(tag);
    }
    // Writes the edited tag into the person found from its state before the edit (or a new person).
    virtual void updateAddressBookContactFromTag(const Tag *before, const Tag &after) { (void)before, (void)after; }
    // Carries the edit into the stored contact.
    virtual void updateTag(const Tag *before, const Tag &after) { (void)before, (void)after; }

    static constexpr const char *SeamName = "the contacts of naming (TagContactsHooks)";
};
