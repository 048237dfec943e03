#pragma once

#include <Shadow.h>

// A shadow with exactly these three properties.
inline platform::Shadow shadowWithColor(const QColor &color, const QSizeF &offset, float blurRadius)
{
    return platform::Shadow {color, offset, blurRadius};
}
