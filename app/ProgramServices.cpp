#include "ProgramServices.h"

#include "ImportThumbnails.h"

#include <FaceDetectionAdapter.h>
#include <ModelServices.h>
#include <UserDefaults.h>

void installProgramServices()
{
    // The settings with their registered defaults from the resource "UserDefaults.plist".
    platform::UserDefaults::standardUserDefaults();
    // The library's archive classes, picture services and value transformers; from here on the model
    // insists on the hooks the shell installs (the application controller does, when it is made).
    ModelServices::installProductionServices();
    ImportThumbnails::install();
    FaceDetectionAdapter::install();
}
