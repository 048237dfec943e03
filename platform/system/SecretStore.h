#pragma once

#include <QHash>
#include <QString>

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

    // The installed store (not owned); the desktop's Secret Service when none was installed.
    static SecretStore &current();
    static void install(SecretStore *store);
};

// The desktop's keyring over the Secret Service. Each call waits for the keyring's answer in a local event
// loop, since the callers (signing in, the preferences) need the answer before they go on.
class KeychainSecretStore final : public SecretStore
{
public:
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
