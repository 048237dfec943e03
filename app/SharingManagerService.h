#pragma once

#include "ShellServices.h"

// The shell's questions about sharing answered by the sharing manager once it has been made.
class SharingManagerService : public SharingService
{
public:
    bool sharingInProgress() const override;
    void finishCurrentAndStop() override;
    void clearManualShareQueue() override;
    void manualSharePhotos(const QList<std::shared_ptr<Photo>> &photos, const QStringList &emails) override;
};
