#pragma once

#include <Slideshow.h>

#include <QString>
#include <QStringList>

#include <memory>

// One movie job of the renderer. A device export is rendered first into a private temporary movie
// (pass 1) and then exported to the movie path (pass 2); without a device the movie is rendered into a
// temporary file beside the movie path and renamed into place once complete. Either way the movie path
// only ever holds a complete movie.
class QuickTimeObject
{
public:
    QuickTimeObject(std::shared_ptr<Slideshow> slideshow, const QString &filename, const QStringList &imageFiles,
                    int deviceType);
    ~QuickTimeObject();
    QuickTimeObject(const QuickTimeObject &) = delete;
    QuickTimeObject &operator=(const QuickTimeObject &) = delete;

    // The movie path.
    const QString &filename() const { return m_filename; }
    const std::shared_ptr<Slideshow> &slideshow() const { return m_slideshow; }
    const QStringList &imageFiles() const { return m_imageFiles; }
    // The pictures' turns, clockwise (empty: none turned).
    const QList<int> &imageTurns() const { return m_imageTurns; }
    void setImageTurns(const QList<int> &turns) { m_imageTurns = turns; }
    int saveDeviceType() const { return m_saveDeviceType; }
    bool useTwoPassConversion() const { return m_saveDeviceType != 2; }
    bool showPreviewWindow() const { return m_showPreviewWindow; }
    void setShowPreviewWindow(bool show) { m_showPreviewWindow = show; }
    // The bus name of the program that asked for the movie (empty when unknown).
    const QString &requester() const { return m_requester; }
    void setRequester(const QString &requester) { m_requester = requester; }
    // The pictures that could not be read and show as black slides.
    const QStringList &unreadablePictures() const { return m_unreadablePictures; }
    void setUnreadablePictures(const QStringList &paths) { m_unreadablePictures = paths; }

    // Where the frames are written: empty until createPass1File() made the file (exclusively, under a
    // unique name, in the private temporary folder or beside the movie).
    const QString &filenamePass1() const { return m_filenamePass1; }
    // The export's destination: the movie path for device exports, empty otherwise.
    QString filenamePass2() const { return useTwoPassConversion() ? m_filename : QString(); }
    bool createPass1File(QString *error);
    // Deletes the pass-1 file (a cancelled or failed job); it is forgotten either way.
    void removePass1File();
    // The pass-1 file now lives elsewhere (renamed into place, or deleted by the export).
    void forgetPass1File() { m_filenamePass1.clear(); }

private:
    std::shared_ptr<Slideshow> m_slideshow;
    QString m_filename;
    QStringList m_imageFiles;
    QList<int> m_imageTurns;
    int m_saveDeviceType = 0;
    bool m_showPreviewWindow = false;
    QString m_requester;
    QStringList m_unreadablePictures;
    QString m_filenamePass1;
};
