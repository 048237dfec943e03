/*
 * Forwards the shell's contact requests to the shared ContactsManager, turning the plain tag
 * number into its Completion value.
 */
#include "ContactsManagerService.h"

#include <ContactsManager.h>

void ContactsManagerService::importFromAddressBook()
{
    ContactsManager::sharedManager().importFromAddressBook();
}

// The token fields' tags are the completion sets' numbers.
QStringList ContactsManagerService::completionsForString(int fieldTag, const QString &text) const
{
    // The cast below would take any int, so the range is checked first: 0 to CompletionCount - 1
    // pass, while -1 and CompletionCount itself give an empty list.
    if (fieldTag < 0 || fieldTag >= ContactsManager::CompletionCount)
        return {};
    return ContactsManager::sharedManager().completionsForString(ContactsManager::Completion(fieldTag), text);
}

void ContactsManagerService::addKnownValue(int fieldTag, const QString &value)
{
    if (fieldTag < 0 || fieldTag >= ContactsManager::CompletionCount)
        return;
    ContactsManager::sharedManager().addKnownValue(ContactsManager::Completion(fieldTag), value);
}
