#include "SecretStore.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<SecretStore *> s_installed {nullptr};

SecretStore::Status statusOf(const QKeychain::Job &job, QString *error)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return SecretStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return SecretStore::Status::NotFound;
    default:
        if (error)
            *error = job.errorString();
        return SecretStore::Status::Unavailable;
    }
}

void runJob(QKeychain::Job &job, const QString &account)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(account);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QString memoryKey(const QString &service, const QString &account)
{
    return service + QChar(0) + account;
}

QString unavailableText()
{
    return QStringLiteral("no keyring is available");
}

} // namespace

SecretStore &SecretStore::current()
{
    static KeychainSecretStore keychain;
    SecretStore *store = s_installed.load();
    return store ? *store : keychain;
}

void SecretStore::install(SecretStore *store)
{
    s_installed = store;
}

SecretStore::Status KeychainSecretStore::readPassword(const QString &service, const QString &account, QString *password,
                                                      QString *error)
{
    QKeychain::ReadPasswordJob job(service);
    runJob(job, account);
    const Status status = statusOf(job, error);
    if (status == Status::Ok && password)
        *password = job.textData();
    return status;
}

SecretStore::Status KeychainSecretStore::writePassword(const QString &service, const QString &account,
                                                       const QString &password, QString *error)
{
    QKeychain::WritePasswordJob job(service);
    job.setTextData(password);
    runJob(job, account);
    return statusOf(job, error);
}

SecretStore::Status KeychainSecretStore::deletePassword(const QString &service, const QString &account, QString *error)
{
    QKeychain::DeletePasswordJob job(service);
    runJob(job, account);
    return statusOf(job, error);
}

SecretStore::Status MemorySecretStore::readPassword(const QString &service, const QString &account, QString *password,
                                                    QString *error)
{
    if (!m_available) {
        if (error)
            *error = unavailableText();
        return Status::Unavailable;
    }
    const auto it = m_secrets.constFind(memoryKey(service, account));
    if (it == m_secrets.cend())
        return Status::NotFound;
    if (password)
        *password = it.value();
    return Status::Ok;
}

SecretStore::Status MemorySecretStore::writePassword(const QString &service, const QString &account,
                                                     const QString &password, QString *error)
{
    if (!m_available) {
        if (error)
            *error = unavailableText();
        return Status::Unavailable;
    }
    m_secrets.insert(memoryKey(service, account), password);
    return Status::Ok;
}

SecretStore::Status MemorySecretStore::deletePassword(const QString &service, const QString &account, QString *error)
{
    if (!m_available) {
        if (error)
            *error = unavailableText();
        return Status::Unavailable;
    }
    return m_secrets.remove(memoryKey(service, account)) ? Status::Ok : Status::NotFound;
}

} // namespace platform
