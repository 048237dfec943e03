/*
 * Gives a photo whose picture file went missing a new file chosen by the user. locate() opens a
 * file sheet, and its end handler passes the first chosen path to fileChosen(), which asks check()
 * whether the file will do. A refusal goes to tellRefusal() for a modal message and leaves the
 * photo untouched; an accepted path is set on the photo before the callback redraws it.
 */
#include "LostPhotoLocator.h"

#include <AlertPanel.h>
#include <DirectoryParser.h>
#include <ObjectManager.h>
#include <OpenPanel.h>
#include <PictureFileCheck.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString locatorText(const char *text)
{
    return QCoreApplication::translate("LostPhotoLocator", text);
}

QString canonical(const QString &path)
{
    // canonicalFilePath() follows symbolic links but gives an empty string for a file that does
    // not exist, so the absolute path stands in for it then.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QFileInfo(path).absoluteFilePath() : resolved;
}

} // namespace

LostPhotoLocator::LostPhotoLocator(platform::Window *window, std::function<void(const PhotoPtr &)> located)
    : m_window(window)
    , m_located(std::move(located))
{ }

LostPhotoLocator::~LostPhotoLocator() = default;

void LostPhotoLocator::locate(const PhotoPtr &photo)
{
    if (!photo)
        return;
    m_panel = std::make_unique<platform::OpenPanel>();
    m_panel->setCanChooseFiles(true);
    m_panel->setCanChooseDirectories(false);
    m_panel->setAllowsMultipleSelection(false);
    m_panel->setResolvesAliases(true);
    // The handler holds the photo weakly: if the photo is released while the sheet is open, lock()
    // gives null and the answer is dropped, as it is on Cancel or an empty choice.
    m_panel->beginSheetForDirectory(
        QDir::home().absoluteFilePath(QStringLiteral("Pictures")), QString(), DirectoryParser::imageFileTypes(),
        m_window, [this, weak = std::weak_ptr<Photo>(photo)](platform::OpenPanel *panel, int code, const std::any &) {
            const PhotoPtr lost = weak.lock();
            const QStringList chosen = panel->filenames();
            if (code == platform::SavePanel::OKButton && lost && !chosen.isEmpty())
                fileChosen(lost, chosen.first());
        });
}

LostPhotoLocator::Refusal LostPhotoLocator::check(const PhotoPtr &photo, const QString &path)
{
    // exists() follows links, so a link to a vanished file counts as Missing.
    const QFileInfo file(path);
    if (!file.exists())
        return Refusal::Missing;
    if (file.isDir())
        return Refusal::Folder;
    // Decided by what the file holds: a text file may be called "text.jpg", and would leave the view blank.
    if (!PictureFileCheck::isReadablePicture(path))
        return Refusal::NotAPicture;
    // Compared in resolved form: if /a/link.jpg points to /b/p.jpg and another photo shows
    // /b/p.jpg, choosing the link is refused. The photo itself is passed over, so its own file may
    // be chosen again, and so are photos whose files are missing.
    const QString wanted = canonical(path);
    for (const PhotoPtr &other : ObjectManager::sharedManager().photos())
        if (other && other != photo && other->imageExists() && canonical(other->imagePath()) == wanted)
            return Refusal::AlreadyInLibrary;
    return Refusal::None;
}

LostPhotoLocator::Refusal LostPhotoLocator::fileChosen(const PhotoPtr &photo, const QString &path)
{
    const Refusal refusal = check(photo, path);
    if (refusal != Refusal::None) {
        tellRefusal(refusal, path);
        return refusal;
    }
    // The path is set before the callback runs, because what the callback redraws reads the
    // photo's file.
    photo->setImagePath(path);
    // The veil and the message go, and the grids show the photo's new thumbnail.
    if (m_located)
        m_located(photo);
    return Refusal::None;
}

void LostPhotoLocator::tellRefusal(Refusal refusal, const QString &path)
{
    // The bare file name replaces %1 after translation, so a translated message has to keep that
    // marker.
    const QString name = QFileInfo(path).fileName();
    QString why;
    switch (refusal) {
    case Refusal::Missing:
        why = locatorText("The file \u201C%1\u201D cannot be found.");
        break;
    case Refusal::Folder:
        why = locatorText("\u201C%1\u201D is a folder. Choose the photo\u2019s picture file.");
        break;
    case Refusal::NotAPicture:
        why = locatorText("\u201C%1\u201D is not a picture file that Corvane can read.");
        break;
    case Refusal::AlreadyInLibrary:
        why = locatorText("\u201C%1\u201D is already in your library as another photo.");
        break;
    // Nothing was refused, so it returns before an alert is built.
    case Refusal::None:
        return;
    }
    platform::AlertPanel alert;
    alert.setMessageText(locatorText("The photo was not located"));
    alert.setInformativeText(why.arg(name));
    alert.addButtonWithTitle(locatorText("OK"));
    alert.runModal();
}
