/*
 * Passes each launch step on to the controller's menu commands or drivers, fetched at the moment
 * of the call; the import panel is left out while there are no menu commands.
 */
#include "WorkerLaunchSteps.h"

#include "AppController.h"
#include "FaceDetectionDriver.h"
#include "IPhotoSynchronisationDriver.h"
#include "MenuCommands.h"

WorkerLaunchSteps::WorkerLaunchSteps(AppController &controller)
    : m_controller(controller)
{ }

void WorkerLaunchSteps::openImportPanel()
{
    if (MenuCommands *commands = m_controller.menuCommands())
        commands->menuItemImportToLibrary();
}

void WorkerLaunchSteps::startFaceDetection()
{
    m_controller.faceDetectionDriver().detectFacesInBackground();
}

void WorkerLaunchSteps::startIPhotoSynchronisation()
{
    m_controller.iPhotoSynchronisationDriver().synchWithIPhotoInBackground();
}
