#pragma once

#include "ImportReport.h"

// What opening the library starts next: the import panel, face detection, or the synchronisation with the
// iPhoto library; and what the steps hear back of an import once it is over. The controller runs its own workers
// (WorkerLaunchSteps) unless it is handed other steps.
class LaunchSteps
{
public:
    virtual ~LaunchSteps() = default;
    virtual void openImportPanel() = 0;
    virtual void startFaceDetection() = 0;
    virtual void startIPhotoSynchronisation() = 0;
    // An import has ended, its face detection too, with what it did. Main thread.
    virtual void importEnded(const ImportReport &report) { (void)report; }
};
