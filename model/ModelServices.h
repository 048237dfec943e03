#pragma once

#include <QString>

// The start-up of the library model in the program. installProductionServices() installs every service the
// model itself provides: the library's picture services (alias files, thumbnails and fast grid images),
// the face-image geometry, the value transformers the bindings look up and the archive's record classes.
//
// It also makes the services that other parts of the program install required: the application shell's
// hooks (ShellHooks, LibraryShellHooks) and the face-detection adapter (FaceDetectionAdapter::install()).
// Once it has run, a required service that is used before it was installed is a fault of the program,
// never a silent no-op: a debug build stops with a message naming it, a release build logs a warning
// (once per service) and goes on with the plain default. Tests and tools that do not call it keep the
// quiet defaults. The slideshow, sharing and contacts hooks stay optional: without their subsystem the
// library's calls to them go nowhere.
class ModelServices
{
public:
    static void installProductionServices();
    // Whether installProductionServices() has run (and not been undone for a test).
    static bool productionServicesRequired();
    // Called by a service point that found nothing installed; see above.
    static void reportMissingService(const char *service);

    // Tests: switches the requirement without installing anything, and sees what a release build would
    // log instead of stopping.
    static void setProductionServicesRequiredForTesting(bool required);
    using MissingServiceHandler = void (*)(const QString &service);
    static void setMissingServiceHandlerForTesting(MissingServiceHandler handler);
};
