#pragma once

// Installs every production service the program runs on, in one place: the registered defaults, the value
// transformers, the library's archive classes and picture services, and the face-detection adapter. The
// shell's own hooks are installed by the application controller. Call once, after the application object
// exists and before the main window is made.
void installProgramServices();
