#pragma once

#include <QString>

// The web-service account the user signs in with: its e-mail address in the defaults ("KXCSEmailTextField")
// and its password in the user's secret store, in an item whose account name is that address. The password
// never goes anywhere else: on a desktop without a keyring it is kept in memory for this run of the program
// only, and the user is asked for it again the next time.
class SharingAccount
{
public:
    inline static const QString EmailDefaultsKey = QStringLiteral("KXCSEmailTextField");
    inline static const QString EnableSharingDefaultsKey = QStringLiteral("KXCSEnableSharingCheckBox");
    // The service name of the secret-store items.
    inline static const QString SecretService = QStringLiteral("Corvane photo sharing");

    static QString email();
    static void setEmail(const QString &email);
    static bool sharingEnabled();
    static void setSharingEnabled(bool enabled);

    // The stored password of the address; empty when there is none.
    static QString password(const QString &email);
    // Stores the password of the address. False when no keyring is available: the password is then kept
    // for this run only and *why says so in words for the user.
    static bool storePassword(const QString &email, const QString &password, QString *why = nullptr);
    // Whether the last look into the secret store found no keyring.
    static bool keyringUnavailable();

    // Forgets the passwords kept for this run (tests).
    static void resetForTesting();
};
