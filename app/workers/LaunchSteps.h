#pragma once

// What opening the library starts next: the import panel, face detection, or the synchronisation with the
// iPhoto library. The controller runs its own workers (WorkerLaunchSteps) unless it is handed other steps.
class LaunchSteps
{
public:
    virtual ~LaunchSteps() = default;
    virtual void openImportPanel() = 0;
    virtual void startFaceDetection() = 0;
    virtual void startIPhotoSynchronisation() = 0;
};
