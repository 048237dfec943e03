#pragma once

#include <QVariant>

namespace platform {

// The emptiness test used wherever a default value is left out of an archive: a value is empty when it is
// nil (an invalid QVariant or a null object reference), or when it has a length of 0 (strings, data) or a
// count of 0 (lists, maps, sets, counted sets). Numbers, booleans and dates are never empty.
bool isEmptyValue(const QVariant &value);

} // namespace platform
