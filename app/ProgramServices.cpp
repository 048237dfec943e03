#include "ProgramServices.h"

#include <FaceDetectionAdapter.h>
#include <KXValueTransformers.h>
#include <LibraryArchive.h>
#include <LibraryPictureServices.h>
#include <UserDefaults.h>

void installProgramServices()
{
    // The settings with their registered defaults from the resource "UserDefaults.plist".
    platform::UserDefaults::standardUserDefaults();
    registerKXValueTransformers();
    LibraryArchive::registerClasses();
    LibraryPictureServices::install();
    FaceDetectionAdapter::install();
}
