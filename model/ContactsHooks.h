#pragma once

#include <atomic>

#include <QString>

// The contacts manager's list of group names, which mirrors the names of the library's groups.
class ContactsHooks
{
public:
    virtual ~ContactsHooks() = default;

    virtual void addContactGroup(const QString &name) { (void)name; }
    virtual void removeContactGroup(const QString &name) { (void)name; }

    static ContactsHooks &current()
    {
        ContactsHooks *hooks = installed().load();
        return hooks ? *hooks : fallback();
    }
    static void install(ContactsHooks *hooks) { installed() = hooks; }

private:
    static std::atomic<ContactsHooks *> &installed()
    {
        static std::atomic<ContactsHooks *> hooks {nullptr};
        return hooks;
    }
    static ContactsHooks &fallback()
    {
        static ContactsHooks hooks;
        return hooks;
    }
};
