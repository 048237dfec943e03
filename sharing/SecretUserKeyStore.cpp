#include "SecretUserKeyStore.h"

#include "SecretStore.h"

#include <QDebug>

QString SecretUserKeyStore::keyForUser(const QString &userId) const
{
    // Keys read once stay at hand for the run; the keyring is asked only for the others.
    QString key = UserKeyStore::keyForUser(userId);
    if (!key.isEmpty() || userId.isEmpty())
        return key;
    platform::SecretStore::current().readPassword(SecretService, userId, &key);
    return key;
}

void SecretUserKeyStore::setKeyForUser(const QString &userId, const QString &key)
{
    UserKeyStore::setKeyForUser(userId, key);
    if (userId.isEmpty() || key.isEmpty())
        return;
    QString error;
    if (platform::SecretStore::current().writePassword(SecretService, userId, key, &error)
        != platform::SecretStore::Status::Ok)
        qWarning("Sharing: the account key could not be kept in the keyring (%s); signing in again renews it",
                 qPrintable(error));
}
