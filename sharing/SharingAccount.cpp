#include "SharingAccount.h"

#include "SecretStore.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>

namespace {

// Passwords of this run when no keyring could take them; memory only.
QHash<QString, QString> &sessionPasswords()
{
    static QHash<QString, QString> passwords;
    return passwords;
}

bool s_keyringUnavailable = false;

} // namespace

QString SharingAccount::email()
{
    return platform::UserDefaults::standardUserDefaults().stringForKey(EmailDefaultsKey);
}

void SharingAccount::setEmail(const QString &email)
{
    platform::UserDefaults::standardUserDefaults().setObject(email, EmailDefaultsKey);
}

bool SharingAccount::sharingEnabled()
{
    return platform::UserDefaults::standardUserDefaults().boolForKey(EnableSharingDefaultsKey);
}

void SharingAccount::setSharingEnabled(bool enabled)
{
    platform::UserDefaults::standardUserDefaults().setBool(enabled, EnableSharingDefaultsKey);
}

QString SharingAccount::password(const QString &email)
{
    if (email.isEmpty())
        return QString();
    QString password;
    QString error;
    const auto status = platform::SecretStore::current().readPassword(SecretService, email, &password, &error);
    s_keyringUnavailable = status == platform::SecretStore::Status::Unavailable;
    if (status == platform::SecretStore::Status::Ok && !password.isEmpty())
        return password;
    if (s_keyringUnavailable)
        qWarning("Sharing: the keyring could not be read: %s", qPrintable(error));
    return sessionPasswords().value(email);
}

bool SharingAccount::storePassword(const QString &email, const QString &password, QString *why)
{
    if (email.isEmpty())
        return false;
    QString error;
    const auto status = platform::SecretStore::current().writePassword(SecretService, email, password, &error);
    s_keyringUnavailable = status == platform::SecretStore::Status::Unavailable;
    if (status == platform::SecretStore::Status::Ok) {
        sessionPasswords().remove(email);
        return true;
    }
    sessionPasswords().insert(email, password);
    qWarning("Sharing: the keyring could not store the password: %s", qPrintable(error));
    if (why)
        *why
            = QCoreApplication::translate("SharingAccount",
                                          "No keyring is available, so your password is kept only until Corvane quits. "
                                          "You will be asked for it again next time.");
    return false;
}

bool SharingAccount::keyringUnavailable()
{
    return s_keyringUnavailable;
}

void SharingAccount::resetForTesting()
{
    sessionPasswords().clear();
    s_keyringUnavailable = false;
}
