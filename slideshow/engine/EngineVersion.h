#pragma once

// The system's minor version as the engine's version-dependent sizes read it (6 for 10.6.8).
int engineSystemMinorVersion();
