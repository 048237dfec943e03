#pragma once

#include <SavePanel.h>

#include <QString>

// The save panel of every movie export (the show's save button, the full-screen browser's, the preview
// pane's): it starts in the movies folder and offers the one file type of the device the user makes movies
// for, ".m4v" for the devices and ".mov" for a QuickTime movie. A name typed without that extension (none, or
// another one such as "trip.avi") gets it added, so that the file is what its name says.
class MovieSavePanel : public platform::SavePanel
{
public:
    // For the device chosen in the preferences ("KXSavedSlideshowDevice").
    MovieSavePanel();
    explicit MovieSavePanel(int device);

    static int savedDevice();
    // "m4v" for devices 0 and 1, "mov" for device 2 (no device).
    static QString fileTypeForDevice(int device);
    // The path the panel answers for this typed path: absolute, with the device's extension.
    static QString moviePath(const QString &path, int device);

protected:
    void configureDialog(QFileDialog &dialog) const override;

private:
    int m_device = 0;
};
