/*
 * Returns 6 as the minor version when the system cannot be asked.
 */
#include "EngineVersion.h"

#include <Gestalt.h>

int engineSystemMinorVersion()
{
    qint32 minor = 0;
    if (platform::Gestalt(platform::gestaltSystemVersionMinor, &minor) != platform::noErr)
        return 6;
    return minor;
}
