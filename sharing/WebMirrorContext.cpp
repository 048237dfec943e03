/*
 * Keeps the lookup table and the current user in function-local statics, so each slot is ready at
 * its first use, starts out null and is replaced by its setter, where null clears it.
 */
#include "WebMirrorContext.h"

#include "VRKLookupTable.h"
#include "VRKUser.h"

namespace {

std::shared_ptr<VRKLookupTable> &tableSlot()
{
    static std::shared_ptr<VRKLookupTable> table;
    return table;
}

std::shared_ptr<VRKUser> &userSlot()
{
    static std::shared_ptr<VRKUser> user;
    return user;
}

} // namespace

std::shared_ptr<VRKLookupTable> WebMirrorContext::lookupTable()
{
    return tableSlot();
}

void WebMirrorContext::setLookupTable(const std::shared_ptr<VRKLookupTable> &table)
{
    tableSlot() = table;
}

std::shared_ptr<VRKUser> WebMirrorContext::currentUser()
{
    return userSlot();
}

void WebMirrorContext::setCurrentUser(const std::shared_ptr<VRKUser> &user)
{
    userSlot() = user;
}
