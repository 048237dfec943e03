#pragma once

#include <QString>

namespace platform {

// One key of an ordering: the value's key path and its direction.
struct SortDescriptor
{
    QString key;
    bool ascending = true;
};

} // namespace platform
