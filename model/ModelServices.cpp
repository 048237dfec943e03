#include "ModelServices.h"

#include "KXValueTransformers.h"
#include "LibraryArchive.h"
#include "LibraryPictureServices.h"

#include <Seam.h>

void ModelServices::installProductionServices()
{
    LibraryArchive::registerClasses();
    LibraryPictureServices::install();
    registerKXValueTransformers();
    platform::Seams::setRequired(true);
}

bool ModelServices::productionServicesRequired()
{
    return platform::Seams::required();
}

void ModelServices::reportMissingService(const char *service)
{
    platform::Seams::reportMissing(service);
}

void ModelServices::setProductionServicesRequiredForTesting(bool required)
{
    platform::Seams::setRequired(required);
}

void ModelServices::setMissingServiceHandlerForTesting(MissingServiceHandler handler)
{
    platform::Seams::setMissingHandlerForTesting(handler);
}
