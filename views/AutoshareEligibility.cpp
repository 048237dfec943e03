#include "AutoshareEligibility.h"

#include <Tag.h>
#include <UserDefaults.h>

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
