#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

// The desktop's handlers for files and addresses: the file manager (org.freedesktop.FileManager1 on the
// session bus) and the desktop's URL handler. Each call answers whether something on the desktop took the
// request, so that the caller can say in its own words what the user would have been shown.
class Workspace
{
public:
    static Workspace &shared();

    // Opens the address with the desktop's handler for it.
    bool openURL(const QUrl &url);
    // Shows the file selected in the file manager, or else its folder opened by the URL handler.
    bool selectFile(const QString &path);

    // Tests put a handler of their own in place of the desktop's URL handler (and of the file manager);
    // an empty one restores the desktop's.
    void setURLHandlerForTesting(std::function<bool(const QUrl &)> handler) { m_handler = std::move(handler); }

private:
    Workspace() = default;
    bool showInFileManager(const QString &path) const;

    std::function<bool(const QUrl &)> m_handler;
};

} // namespace platform
