#pragma once

#include <memory>

class VRKLookupTable;
class VRKUser;

// What the web mirror records take from the sharing manager: the lookup table they register in and the
// signed-in account that new records are owned by. The sharing manager installs both; without a table,
// records register nowhere, and without a user, new records have no owner. Main thread only.
class WebMirrorContext
{
public:
    static std::shared_ptr<VRKLookupTable> lookupTable();
    static void setLookupTable(const std::shared_ptr<VRKLookupTable> &table);
    static std::shared_ptr<VRKUser> currentUser();
    static void setCurrentUser(const std::shared_ptr<VRKUser> &user);
};
