/*
 * Sets up a save panel for movies whose file type follows from a device number. The number comes
 * from the saved preference or from the caller, and both the allowed extension and the dialog's
 * filter are derived from it through fileTypeForDevice, so they cannot disagree.
 */
#include "MovieSavePanel.h"

#include "SlideshowView.h"

#include <MovieJobProtocol.h>
#include <UserDefaults.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QUrl>

MovieSavePanel::MovieSavePanel()
    : MovieSavePanel(savedDevice())
{ }

MovieSavePanel::MovieSavePanel(int device)
    : m_device(device)
{
    setAllowedFileTypes({fileTypeForDevice(device)});
    setDirectory(SlideshowView::movieFolder());
    setTitle(QCoreApplication::translate("MovieSavePanel", "Save Movie"));
}

int MovieSavePanel::savedDevice()
{
    return int(platform::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("KXSavedSlideshowDevice")));
}

QString MovieSavePanel::fileTypeForDevice(int device)
{
    return device == MovieJobProtocol::DeviceNone ? QStringLiteral("mov") : QStringLiteral("m4v");
}

QString MovieSavePanel::moviePath(const QString &path, int device)
{
    // The panel is never run here; it is only handed the path, so the answer follows the same
    // extension rules as a panel on screen.
    MovieSavePanel panel(device);
    panel.choose({QUrl::fromLocalFile(path)});
    return panel.filename();
}

void MovieSavePanel::configureDialog(QFileDialog &dialog) const
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    SavePanel::configureDialog(dialog);
    const QString type = fileTypeForDevice(m_device);
    const QString kind = m_device == MovieJobProtocol::DeviceNone
        ? QCoreApplication::translate("MovieSavePanel", "QuickTime movie (*.%1)")
        : QCoreApplication::translate("MovieSavePanel", "MPEG-4 movie for players (*.%1)");
    // Replaces the dialog's filter list, so it comes after the base class's setup. The result
    // reads like "QuickTime movie (*.mov)".
    dialog.setNameFilters({kind.arg(type)});
}
