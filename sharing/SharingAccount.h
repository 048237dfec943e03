#pragma once

#include <QString>

#include <functional>

// The web-service account the user signs in with: its e-mail address in the defaults ("KXCSEmailTextField")
// and its password in the user's secret store, in an item whose account name is that address. The password
// never goes anywhere else.
//
// Nothing here waits for the keyring: a locked one asks the user first, and that answer may never come. The
// password the user gives is used for this run at once and kept in the keyring when it answers; the stored one
// is read when a sign-in first needs it. On a desktop without a keyring, or when the user dismisses its prompt,
// the password lasts for this run only, and the user is asked for it again the next time.
class SharingAccount
{
public:
    inline static const QString EmailDefaultsKey = QStringLiteral("KXCSEmailTextField");
    inline static const QString EnableSharingDefaultsKey = QStringLiteral("KXCSEnableSharingCheckBox");
    // "Share new photos of people marked for sharing automatically": off unless the user turned it on. While it
    // is off nothing leaves the machine unless the user shares it by hand.
    inline static const QString AutomaticSharingDefaultsKey = QStringLiteral("KXPrefGlobalAutoshareCheckBox");
    // The service name of the secret-store items.
    inline static const QString SecretService = QStringLiteral("Corvane photo sharing");

    static QString email();
    static void setEmail(const QString &email);
    static bool sharingEnabled();
    static void setSharingEnabled(bool enabled);
    static bool automaticSharingOn();

    // The password of the address for this run (given by the user, or read from the keyring); empty when
    // there is none yet.
    static QString password(const QString &email);
    // Reads the stored password of the address from the keyring unless this run has one; `done` runs once
    // the keyring has answered, with whether there is a password now. Reads asked for while one is under way
    // share its answer.
    static void loadStoredPassword(const QString &email, const std::function<void(bool found)> &done);
    static bool loadingStoredPassword(const QString &email);

    // Whether the password the user gave was kept in the keyring.
    enum class Keeping { NotAsked, Waiting, Kept, NotKept };
    // Uses the password for this run at once and asks the keyring to keep it; `done` runs with the outcome
    // once the keyring has answered, with the reason in words for the user when it was not kept.
    static void storePassword(const QString &email, const QString &password,
                              const std::function<void(bool kept, const QString &why)> &done = {});
    static Keeping keeping(const QString &email, QString *why = nullptr);

    // Forgets the passwords of this run and what the keyring said (tests: a new run).
    static void resetForTesting();
};
