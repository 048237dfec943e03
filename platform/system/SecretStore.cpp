/*
 * Reads, writes and deletes passwords by service and account, either in the system keyring through
 * QtKeychain or in memory. Callers get the active store from SecretStore::current, which prefers
 * an installed one. Each operation ends in Ok, NotFound or Unavailable. The keychain store's
 * blocking calls wait in a local event loop, while its "Later" variants return at once and answer
 * through a callback.
 */
#include "SecretStore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <atomic>

namespace platform {

namespace {

// Null selects the keychain store. The pointer is not owned here, so an installed store must stay
// alive until it is replaced.
std::atomic<SecretStore *> s_installed {nullptr};

// A missing entry is an ordinary answer and leaves the error text untouched; only other failures
// fill it in.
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

void prepare(QKeychain::Job &job, const QString &account)
{
    // Without a usable keyring the job then fails instead of storing the password unencrypted.
    job.setInsecureFallback(false);
    job.setKey(account);
}

// Makes an asynchronous job blocking by running a local event loop until it reports that it has
// finished.
void runJob(QKeychain::Job &job, const QString &account)
{
    // The callers keep the job on the stack and read its result afterwards, so it must not delete
    // itself.
    job.setAutoDelete(false);
    prepare(job, account);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // User input is held back while waiting, but timers and other events still run, so other code
    // of the application can execute before this returns.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QString memoryKey(const QString &service, const QString &account)
{
    // The null character keeps pairs apart: "ab" with "c" and "a" with "bc" would otherwise share
    // one key.
    return service + QChar(0) + account;
}

QString unavailableText()
{
    return QStringLiteral("no keyring is available");
}

} // namespace

SecretStore &SecretStore::current()
{
    // Constructed on the first call, even when another store is installed.
    static KeychainSecretStore keychain;
    SecretStore *store = s_installed.load();
    return store ? *store : keychain;
}

void SecretStore::install(SecretStore *store)
{
    s_installed = store;
}

// Default for stores without an asynchronous read: the password is read here and now, and only the
// answer is deferred.
void SecretStore::readPasswordLater(const QString &service, const QString &account, ReadDone done)
{
    QString password;
    QString error;
    const Status status = readPassword(service, account, &password, &error);
    // The zero timer runs the callback from the event loop, never before this method has returned.
    // No context object is attached, so whatever the callback captured must still be valid then.
    QTimer::singleShot(0, [done = std::move(done), status, password, error] { done(status, password, error); });
}

void SecretStore::writePasswordLater(const QString &service, const QString &account, const QString &password,
                                     WriteDone done)
{
    QString error;
    const Status status = writePassword(service, account, password, &error);
    QTimer::singleShot(0, [done = std::move(done), status, error] { done(status, error); });
}

void KeychainSecretStore::readPasswordLater(const QString &service, const QString &account, ReadDone done)
{
    // The job deletes itself once it has answered.
    auto *job = new QKeychain::ReadPasswordJob(service);
    prepare(*job, account);
    // With the job as context the connection lasts as long as the job does, and its result is
    // copied out before the deferred deletion.
    QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
        QString error;
        const Status status = statusOf(*job, &error);
        // On any failure the callback gets an empty password, so the status has to be checked
        // first.
        done(status, status == Status::Ok ? job->textData() : QString(), error);
    });
    job->start();
}

void KeychainSecretStore::writePasswordLater(const QString &service, const QString &account, const QString &password,
                                             WriteDone done)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    prepare(*job, account);
    // The text has to be in the job before it starts.
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
        QString error;
        const Status status = statusOf(*job, &error);
        done(status, error);
    });
    job->start();
}

SecretStore::Status KeychainSecretStore::readPassword(const QString &service, const QString &account, QString *password,
                                                      QString *error)
{
    QKeychain::ReadPasswordJob job(service);
    runJob(job, account);
    const Status status = statusOf(job, error);
    // The caller's string is left as it was unless the read succeeded.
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
    // Deleting an entry that does not exist gives NotFound, not Ok.
    return statusOf(job, error);
}

SecretStore::Status MemorySecretStore::readPassword(const QString &service, const QString &account, QString *password,
                                                    QString *error)
{
    // Availability is checked before the lookup, so an unavailable store answers Unavailable even
    // for entries it holds.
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
    // An existing password for the same service and account is replaced.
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
    // The removal itself tells whether there was an entry, so a second deletion gives NotFound.
    return m_secrets.remove(memoryKey(service, account)) ? Status::Ok : Status::NotFound;
}

} // namespace platform
