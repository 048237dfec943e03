#pragma once

#include <ProgramUsage.h>

// Every tool of this folder answers -h, --help and unknown options before anything else (no display is
// needed for it).
using platform::answerUsage;
