#pragma once

#include "LaunchSteps.h"

class AppController;

// The steps after opening as the user meets them: the import panel as a sheet on the main window, face
// detection and the iPhoto synchronisation in the background.
class WorkerLaunchSteps : public LaunchSteps
{
public:
    explicit WorkerLaunchSteps(AppController &controller);
    void openImportPanel() override;
    void startFaceDetection() override;
    void startIPhotoSynchronisation() override;

protected:
    AppController &controller() const { return m_controller; }

private:
    AppController &m_controller;
};
