#pragma once

#include <QHash>
#include <QString>

// Where the user keys of web-service accounts are kept, by the account's web identifier: the secret store
// in the program, memory in tests. User keys authorise every command, so archives never hold them.
class UserKeyStore
{
public:
    virtual ~UserKeyStore() = default;

    virtual QString keyForUser(const QString &userId) const { return m_keys.value(userId); }
    virtual void setKeyForUser(const QString &userId, const QString &key) { m_keys.insert(userId, key); }

    // The installed store (not owned), or a store in memory.
    static UserKeyStore &current();
    static void install(UserKeyStore *store);

private:
    QHash<QString, QString> m_keys;
};
