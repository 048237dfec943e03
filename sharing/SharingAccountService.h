#pragma once

#include <QString>

// What the account pane asks of the sharing manager. The program's service forwards to the manager; tests
// give the pane a recording fake.
class SharingAccountService
{
public:
    virtual ~SharingAccountService() = default;

    virtual void registerUser(const QString &fullName, const QString &email, const QString &password);
    virtual void verifyAuthentication();
    // True while an upload runs or a stop is pending.
    virtual bool sharingInProgress() const;
    virtual void invalidateCurrentUser();

    // Forwards to the sharing manager.
    static SharingAccountService &manager();
};
