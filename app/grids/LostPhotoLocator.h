#pragma once

#include <Photo.h>

#include <QString>

#include <functional>
#include <memory>

namespace platform {
class OpenPanel;
class Window;
} // namespace platform

// "Locate Photo...": the user points a photo whose picture file went missing at the file where it is now. A
// folder, a file that is no picture the program reads (whatever its name), or a file that another photo of the
// library already shows is refused with a message saying why, and the photo stays as it was.
class LostPhotoLocator
{
public:
    enum class Refusal { None, Missing, Folder, NotAPicture, AlreadyInLibrary };

    // `located` redraws what shows the photo once it has its file again.
    LostPhotoLocator(platform::Window *window, std::function<void(const PhotoPtr &)> located = {});
    ~LostPhotoLocator();

    // Opens the panel as a sheet of the main window, in the user's Pictures folder.
    void locate(const PhotoPtr &photo);
    // What the panel's answer leads to: the photo takes the file, or the user hears why not.
    Refusal fileChosen(const PhotoPtr &photo, const QString &path);

    static Refusal check(const PhotoPtr &photo, const QString &path);

private:
    static void tellRefusal(Refusal refusal, const QString &path);

    platform::Window *m_window;
    std::function<void(const PhotoPtr &)> m_located;
    std::unique_ptr<platform::OpenPanel> m_panel; // kept until the next panel: it must outlive its end handler
};
