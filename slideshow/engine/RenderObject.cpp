/*
 * Compares objects by the z each reports through its own positionWithXYZ(): z 2 against 5 gives 1.
 */
#include "RenderObject.h"

int RenderObject::zCompare(const RenderObject &other) const
{
    const float mine = sortDepth();
    const float theirs = other.sortDepth();
    if (mine < theirs)
        return 1;
    if (mine > theirs)
        return -1;
    // A NaN depth fails both comparisons and ends here.
    return 0;
}

float RenderObject::sortDepth() const
{
    float x = 0, y = 0, z = 0;
    positionWithXYZ(&x, &y, &z);
    return z;
}
