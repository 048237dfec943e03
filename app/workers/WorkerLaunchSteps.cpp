/*
 * Turns each launch step into one call on the matching driver, which is asked of the application
 * controller at that moment, so the controller must be alive whenever a step runs.
 */
#include "WorkerLaunchSteps.h"

#include "AppController.h"
#include "FaceDetectionDriver.h"
#include "IPhotoSynchronisationDriver.h"
#include "ImportDriver.h"

WorkerLaunchSteps::WorkerLaunchSteps(AppController &controller)
    : m_controller(controller)
{ }

void WorkerLaunchSteps::openImportPanel()
{
    m_controller.importDriver().showImportSheet();
}

void WorkerLaunchSteps::startFaceDetection()
{
    m_controller.faceDetectionDriver().detectFacesInBackground();
}

void WorkerLaunchSteps::startIPhotoSynchronisation()
{
    m_controller.iPhotoSynchronisationDriver().synchWithIPhotoInBackground();
}
