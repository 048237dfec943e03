#pragma once

#include "ShellServices.h"

// The shell's contacts: the contacts manager, which the start-up fills from the address book.
class ContactsManagerService : public ContactsService
{
public:
    void importFromAddressBook() override;
    QStringList completionsForString(int fieldTag, const QString &text) const override;
    void addKnownValue(int fieldTag, const QString &value) override;
};
