#pragma once

#include <TagContactsHooks.h>

// Naming tags with the user's contacts: the contacts manager and its address book behind the tag grid.
// Installed for the views while it lives.
class TagContactsService : public TagContactsHooks
{
public:
    TagContactsService();
    ~TagContactsService() override;

    QStringList contactNamesForString(const QString &text) const override;
    bool addressBookHasPersonForTag(const Tag &tag) const override;
    QString addressBookCardForTag(const Tag &tag) const override;
    void exportToAddressBook(const Tag &tag) override;
    QList<Person> addressBookPeopleNamed(const QString &fullName) const override;
    QList<Person> addressBookPeopleStartingWith(const QString &text) const override;
    std::optional<bool> contactPersonHasImage(const Tag &tag) const override;
    void addContactFromTag(const Tag &tag) override;
    void setAddressBookImageWithTag(const Tag &tag) override;
    void updateAddressBookContactFromTag(const Tag *before, const Tag &after) override;
    void updateTag(const Tag *before, const Tag &after) override;
};
