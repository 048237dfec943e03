#pragma once

#include <QString>

namespace platform {

// Text comparison that ignores case and diacritics, as the user expects of completions and name searches:
// "Ängel" and "angel" compare equal. The text is decomposed (NFD), its combining marks are dropped and the
// rest is case-folded. Letters that carry no combining mark (ø, ł, ß) stay as they are.
QString foldCaseAndDiacritics(const QString &text);

// Whether text begins with prefix when both are compared without regard to case or diacritics. An empty
// prefix matches every text.
bool beginsWithIgnoringCaseAndDiacritics(const QString &text, const QString &prefix);

} // namespace platform
