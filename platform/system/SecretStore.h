#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace platform {

// The user's secret store: passwords and keys by service name and account. The program uses the desktop's
// Secret Service (through QtKeychain, with the plain-text fallback off); tests install the store in memory.
// Nothing here ever writes a secret anywhere else.
class SecretStore
{
public:
    enum class Status {
        Ok,
        NotFound,
        // No keyring is running or it refused us: the caller asks the user instead and says why.
        Unavailable,
    };

    virtual ~SecretStore() = default;

    virtual Status readPassword(const QString &service, const QString &account, QString *password,
                                QString *error = nullptr)
        = 0;
    virtual Status writePassword(const QString &service, const QString &account, const QString &password,
                                 QString *error = nullptr)
        = 0;
    virtual Status deletePassword(const QString &service, const QString &account, QString *error = nullptr) = 0;

    // The same without waiting: `done` runs on a later turn of the event loop once the store has answered,
    // however long that takes (a locked keyring asks the user first). The base class answers at once.
    using ReadDone = std::function<void(Status status, const QString &password, const QString &error)>;
    using WriteDone = std::function<void(Status status, const QString &error)>;
    virtual void readPasswordLater(const QString &service, const QString &account, ReadDone done);
    virtual void writePasswordLater(const QString &service, const QString &account, const QString &password,
                                    WriteDone done);

    // The installed store (not owned); the desktop's Secret Service when none was installed.
    static SecretStore &current();
    static void install(SecretStore *store);
};

// The desktop's keyring over the Secret Service. The waiting calls wait for the keyring's answer in a local
// event loop; the program itself uses the later ones, so that nothing waits for a keyring prompt.
class KeychainSecretStore final : public SecretStore
{
public:
    void readPasswordLater(const QString &service, const QString &account, ReadDone done) override;
    void writePasswordLater(const QString &service, const QString &account, const QString &password,
                            WriteDone done) override;
    Status readPassword(const QString &service, const QString &account, QString *password,
                        QString *error = nullptr) override;
    Status writePassword(const QString &service, const QString &account, const QString &password,
                         QString *error = nullptr) override;
    Status deletePassword(const QString &service, const QString &account, QString *error = nullptr) override;
};

// Secrets in memory only, for tests; `setAvailable(false)` plays a desktop without a keyring.
class MemorySecretStore final : public SecretStore
{
public:
    Status readPassword(const QString &service, const QString &account, QString *password,
                        QString *error = nullptr) override;
    Status writePassword(const QString &service, const QString &account, const QString &password,
                         QString *error = nullptr) override;
    Status deletePassword(const QString &service, const QString &account, QString *error = nullptr) override;

    void setAvailable(bool available) { m_available = available; }
    int entryCount() const { return int(m_secrets.size()); }

private:
    bool m_available = true;
    QHash<QString, QString> m_secrets;
};

} // namespace platform
