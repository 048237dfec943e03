#pragma once

#include <QString>
#include <QStringList>

class Tag;

// Whether a tag's photos can be shared automatically, and which hint says why not: the user is not signed in
// to the web service, the person has no e-mail address (auto-share is then switched off), or automatic
// sharing is off in the preferences.
class AutoshareEligibility
{
public:
    enum Hint { NoHint, LoginHint, EmailHint, PreferenceHint };

    // May switch the tag's auto-share flag off (the e-mail case).
    static Hint validate(Tag &tag);

    // What marking the person for sharing means, in words for the user: which photos go where and to whom,
    // and, while automatic sharing is off or the user is not signed in, that nothing is sent yet. Empty when
    // the tag is not a person marked for sharing.
    static QString consentText(const Tag &tag);
    // "a", "a and b", "a, b and c".
    static QString listed(const QStringList &items);
};
