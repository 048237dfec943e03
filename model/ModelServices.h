#pragma once

#include <QString>

// The start-up of the library model in the program. installProductionServices() installs every service the
// model itself provides: the library's picture services (alias files, thumbnails and fast grid images),
// the face-image geometry, the value transformers the bindings look up and the archive's record classes.
//
// It also makes the process-wide services required (platform::Seams): once it has run, a service point
// that nothing installed fails loudly (a debug build stops naming it, a release build logs it and tells the
// user). Tests and tools that do not call it keep the quiet defaults. The slideshow, sharing and contacts
// seams are optional by design: until their subsystem starts, the library's calls to them go nowhere.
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
