#include "ContactsManagerService.h"

#include <ContactsManager.h>

void ContactsManagerService::importFromAddressBook()
{
    ContactsManager::sharedManager().importFromAddressBook();
}
