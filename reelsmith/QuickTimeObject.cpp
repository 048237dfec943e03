/*
 * Holds the data of one movie job and owns its temporary pass-1 file. createPass1File() chooses
 * the folder by device type and records the name; the destructor deletes the file unless
 * removePass1File() or forgetPass1File() has cleared that name.
 */
#include "QuickTimeObject.h"

#include <TemporaryFiles.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

QuickTimeObject::QuickTimeObject(std::shared_ptr<Slideshow> slideshow, const QString &filename,
                                 const QStringList &imageFiles, int deviceType)
    : m_slideshow(std::move(slideshow))
    , m_filename(filename)
    , m_imageFiles(imageFiles)
    , m_saveDeviceType(deviceType)
{ }

QuickTimeObject::~QuickTimeObject()
{
    removePass1File();
}

bool QuickTimeObject::createPass1File(QString *error)
{
    QString pattern;
    if (useTwoPassConversion()) {
        const QString folder = platform::privateTemporaryDirectory();
        if (folder.isEmpty()) {
            if (error)
                *error = QStringLiteral("no private temporary folder");
            return false;
        }
        pattern = folder + QStringLiteral("/Reelsmith-XXXXXX.mov");
    } else {
        // A short name of its own: one made from the movie's name would not fit beside a name of 255 bytes.
        pattern = QFileInfo(m_filename).absolutePath() + QStringLiteral("/.Reelsmith-XXXXXX.mov");
    }
    QTemporaryFile file(pattern);
    if (!file.open()) {
        if (error)
            *error = QStringLiteral("cannot create a temporary movie: %1").arg(file.errorString());
        return false;
    }
    // The file must outlive this local object: from here on only its name is kept, and
    // removePass1File() is what deletes it.
    file.setAutoRemove(false);
    m_filenamePass1 = file.fileName();
    return true;
}

void QuickTimeObject::removePass1File()
{
    // An empty name means no file was made or it has moved on, so repeated calls do nothing.
    if (!m_filenamePass1.isEmpty())
        QFile::remove(m_filenamePass1);
    m_filenamePass1.clear();
}
