/*
 * Checks whether a person's new photos can be shared automatically and words the consent text for
 * it. Both jobs read the same two preferences afresh on each call, so a changed setting counts
 * from the next one. Only validate can change the tag; the text functions just read.
 */
#include "AutoshareEligibility.h"

#include <Tag.h>
#include <UserDefaults.h>

#include <QCoreApplication>
#include <QSet>

namespace {

QString eligibilityTr(const char *text)
{
    return QCoreApplication::translate("AutoshareEligibility", text);
}

} // namespace

// Returns the first obstacle found. Sign-in is tested before the addresses, so a signed-out user's
// tag keeps its flag even with no address. Once the flag is switched off, a second call returns
// NoHint.
AutoshareEligibility::Hint AutoshareEligibility::validate(Tag &tag)
{
    if (!tag.person() || !tag.autoshare())
        return NoHint;
    const platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    if (!defaults.boolForKey(QStringLiteral("KXCSEnableSharingCheckBox")))
        return LoginHint;
    if (tag.emails().isEmpty()) {
        tag.setAutoshare(false);
        return EmailHint;
    }
    if (!defaults.boolForKey(QStringLiteral("KXPrefGlobalAutoshareCheckBox")))
        return PreferenceHint;
    return NoHint;
}

QString AutoshareEligibility::listed(const QStringList &items)
{
    // An empty list gives an empty string, a single item is returned as it is.
    if (items.size() < 2)
        return items.value(0);
    return eligibilityTr("%1 and %2").arg(items.mid(0, items.size() - 1).join(QStringLiteral(", ")), items.last());
}

QString AutoshareEligibility::consentText(const Tag &tag)
{
    if (!tag.person() || !tag.autoshare())
        return {};
    const QStringList emails = tag.shareableEmails();
    if (emails.isEmpty())
        return {};
    // A name of nothing but spaces counts as missing.
    const QString who = tag.name().trimmed().isEmpty() ? eligibilityTr("this person") : tag.name().trimmed();
    const platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    const bool signedIn = defaults.boolForKey(QStringLiteral("KXCSEnableSharingCheckBox"));
    const bool automatic = defaults.boolForKey(QStringLiteral("KXPrefGlobalAutoshareCheckBox"));
    if (signedIn && automatic)
        return eligibilityTr("New photos of %1 are uploaded to your sharing account and shared with %2.")
            .arg(who, listed(emails));
    const QString setting
        = eligibilityTr("\"Share new photos of people marked for sharing automatically\" is on in the "
                        "preferences");
    // Reached only with at least one setting off, so the last case means signed in with automatic
    // sharing off.
    const QString when = !signedIn && !automatic ? eligibilityTr("you are signed in and %1").arg(setting)
        : !signedIn                              ? eligibilityTr("you are signed in")
                                                 : setting;
    // One arg call fills all three places together, so a "%3" inside a name stays as typed.
    return eligibilityTr(
               "Nothing is sent now. Once %1, new photos of %2 will be uploaded to your sharing account and shared "
               "with %3.")
        .arg(when, who, listed(emails));
}
