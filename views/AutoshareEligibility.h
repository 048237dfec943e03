#pragma once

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
};
