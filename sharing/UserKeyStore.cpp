/*
 * Hands out the installed key store or, while none is set, one in memory whose keys end with the
 * program.
 */
#include "UserKeyStore.h"

namespace {

UserKeyStore *&installedStore()
{
    static UserKeyStore *store = nullptr;
    return store;
}

} // namespace

UserKeyStore &UserKeyStore::current()
{
    static UserKeyStore memory;
    UserKeyStore *store = installedStore();
    return store ? *store : memory;
}

void UserKeyStore::install(UserKeyStore *store)
{
    installedStore() = store;
}
