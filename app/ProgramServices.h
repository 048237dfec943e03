#pragma once

// Installs every production service the program runs on, in one place: the registered defaults, the photo
// web service's settings read from them, the library model's services (archive classes, picture services,
// value transformers) and the face-detection adapter.
// The shell's own hooks are installed by the application controller. Call once, after the application
// object exists and before the application controller is made.
void installProgramServices();
