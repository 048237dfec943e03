#include "ProgramServices.h"

#include "ImportThumbnails.h"

#include <FaceDetectionAdapter.h>
#include <ModelServices.h>
#include <ServiceSettings.h>
#include <UserDefaults.h>

#include <cstdio>

void installProgramServices()
{
    // The settings with their registered defaults from the resource "UserDefaults.plist".
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    // Where the photo web service is, from the same defaults; an endpoint that is set but refused is said
    // here as well as in the sharing pane.
    const QString sharingProblem = ServiceSettings::installFromDefaults(defaults);
    if (!sharingProblem.isEmpty() && !ServiceSettings::current().endpoint.isEmpty())
        std::fprintf(stderr, "corvane: %s\n", qPrintable(sharingProblem));
    // The library's archive classes, picture services and value transformers; from here on the model
    // insists on the hooks the shell installs (the application controller does, when it is made).
    ModelServices::installProductionServices();
    ImportThumbnails::install();
    FaceDetectionAdapter::install();
}
