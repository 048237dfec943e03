#pragma once

#include <Seam.h>

#include <QString>

// The contacts manager's list of group names, which mirrors the names of the library's groups.
class ContactsHooks : public platform::Seam<ContactsHooks, platform::SeamPolicy::Optional>
{
public:
    virtual ~ContactsHooks() = default;

    virtual void addContactGroup(const QString &name) { (void)name; }
    virtual void removeContactGroup(const QString &name) { (void)name; }

    static constexpr const char *SeamName = "the contacts manager's groups (ContactsHooks)";
};
