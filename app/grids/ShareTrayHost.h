#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class Button;
} // namespace platform

// What the share tray asks of the shell: the quick-add menu's choices, the share command that opens and closes
// the tray, and what the tray's buttons do (ShellGridsHost answers for the program).
class ShareTrayHost
{
public:
    virtual ~ShareTrayHost() = default;
    // The quick-add menu's titles, and one of them chosen.
    virtual QStringList shareQuickAddValues() const = 0;
    virtual void shareQuickAdd(int index) = 0;
    // The bottom strip's share button pressed: the share command opens or closes the tray.
    virtual void shareSelectedPhotos(platform::Button *sender) = 0;
    // The tray closed as the share command closes it, emptied.
    virtual void closeSharing() = 0;
    // One of the tray's buttons (Cancel, Share) pressed while enabled or not: what to show under the e-mail field
    // (empty when nothing went wrong).
    virtual QString shareCloseButtons(int buttonTag, bool enabled, const QStringList &typedAddresses) = 0;
    // How the shell closes the tray once a share has gone out or was left (nothing once the tray goes).
    virtual void setShareTrayCloser(std::function<void()> close) = 0;
};
