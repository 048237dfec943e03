#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// The integer value of a text as the platform's number parsing reads it: leading blanks, an optional
// sign and the decimal digits that follow; 0 when there are none ("5b" is 5, "x" is 0, "3.7" is 3).
// Out-of-range texts saturate.
qint64 integerValue(const QString &text);

// The integer value of any value: numbers truncated toward zero, booleans 0 or 1, texts as above,
// everything else (nil included) 0.
qint64 integerValue(const QVariant &value);

// Whether a value holds a number of an integer or real kind. Booleans are not numbers here; callers that
// take them as numbers too say so.
bool isNumberValue(const QVariant &value);

} // namespace platform
