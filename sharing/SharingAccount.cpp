#include "SharingAccount.h"

#include "SecretStore.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QList>

namespace {

struct AccountState
{
    // Passwords of this run; memory only.
    QHash<QString, QString> passwords;
    QHash<QString, QList<std::function<void(bool)>>> reading;
    QHash<QString, SharingAccount::Keeping> keeping;
    QHash<QString, QString> whyNotKept;
    // Answers of the keyring that come after a reset belong to an earlier run.
    int generation = 0;
};

AccountState &state()
{
    static AccountState s;
    return s;
}

QString notKeptText(platform::SecretStore::Status status)
{
    if (status == platform::SecretStore::Status::Unavailable)
        return QCoreApplication::translate("SharingAccount",
                                           "No keyring is available or it stayed locked, so your password is kept "
                                           "only until Corvane quits. You will be asked for it again next time.");
    return QCoreApplication::translate("SharingAccount",
                                       "The keyring did not keep your password, so it is kept only until Corvane "
                                       "quits. You will be asked for it again next time.");
}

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

bool SharingAccount::automaticSharingOn()
{
    return platform::UserDefaults::standardUserDefaults().boolForKey(AutomaticSharingDefaultsKey);
}

void SharingAccount::setSharingEnabled(bool enabled)
{
    platform::UserDefaults::standardUserDefaults().setBool(enabled, EnableSharingDefaultsKey);
}

QString SharingAccount::password(const QString &email)
{
    return email.isEmpty() ? QString() : state().passwords.value(email);
}

bool SharingAccount::loadingStoredPassword(const QString &email)
{
    return state().reading.contains(email);
}

void SharingAccount::loadStoredPassword(const QString &email, const std::function<void(bool found)> &done)
{
    AccountState &s = state();
    if (email.isEmpty() || s.passwords.contains(email)) {
        if (done)
            done(!email.isEmpty());
        return;
    }
    const bool underWay = s.reading.contains(email);
    s.reading[email].append(done);
    if (underWay)
        return;
    const int generation = s.generation;
    platform::SecretStore::current().readPasswordLater(
        SecretService, email,
        [email, generation](platform::SecretStore::Status status, const QString &password, const QString &error) {
            AccountState &s = state();
            if (generation != s.generation)
                return;
            if (status == platform::SecretStore::Status::Ok && !password.isEmpty() && !s.passwords.contains(email))
                s.passwords.insert(email, password);
            if (status == platform::SecretStore::Status::Unavailable)
                qWarning("Sharing: the keyring could not be read: %s", qPrintable(error));
            const bool found = s.passwords.contains(email);
            for (const auto &callback : s.reading.take(email))
                if (callback)
                    callback(found);
        });
}

void SharingAccount::storePassword(const QString &email, const QString &password,
                                   const std::function<void(bool kept, const QString &why)> &done)
{
    if (email.isEmpty())
        return;
    AccountState &s = state();
    s.passwords.insert(email, password);
    s.keeping.insert(email, Keeping::Waiting);
    s.whyNotKept.remove(email);
    const int generation = s.generation;
    platform::SecretStore::current().writePasswordLater(
        SecretService, email, password,
        [email, generation, done](platform::SecretStore::Status status, const QString &error) {
            AccountState &s = state();
            if (generation != s.generation)
                return;
            const bool kept = status == platform::SecretStore::Status::Ok;
            const QString why = kept ? QString() : notKeptText(status);
            if (!kept)
                qWarning("Sharing: the keyring could not store the password: %s", qPrintable(error));
            s.keeping.insert(email, kept ? Keeping::Kept : Keeping::NotKept);
            s.whyNotKept.insert(email, why);
            if (done)
                done(kept, why);
        });
}

SharingAccount::Keeping SharingAccount::keeping(const QString &email, QString *why)
{
    if (why)
        *why = state().whyNotKept.value(email);
    return state().keeping.value(email, Keeping::NotAsked);
}

void SharingAccount::resetForTesting()
{
    AccountState &s = state();
    const int generation = s.generation + 1;
    s = AccountState();
    s.generation = generation;
}
