#pragma once

#include <AttributedString.h>

// The text cut from its end until it fits the width, ending in "…" (U+2026) with the attributes of
// the last character; a text that fits comes back unchanged, and a width too small even for the
// ellipsis gives an empty text. Whole characters (grapheme clusters) are removed, never half of one.
platform::AttributedString truncateWithEllipsisToWidth(const platform::AttributedString &text, float width);

// The text cut in its middle until it fits the width, its beginning and its end kept either side of "…"
// (with the attributes of the text); a text that fits comes back unchanged. Whole characters are removed, from
// the middle outwards, and a cut next to a blank drops that blank too.
platform::AttributedString truncateInTheMiddleToWidth(const platform::AttributedString &text, float width);
