#pragma once

#include <LibraryPictureServices.h>

#include <QImage>

#include <QSet>

#include <mutex>

// The library's picture services, with thumbnails that the import makes ahead of time on its pool: a photo
// whose thumbnail was prepared is not decoded a second time when it enters the library on the main thread.
class ImportThumbnails : public LibraryPictureServices
{
public:
    // Makes the photo's thumbnail file and fast grid image now, from `decoded` when given (a decode of its
    // picture made already, its orientation applied). Any thread.
    void prepare(const std::shared_ptr<Photo> &photo, const QImage &decoded = QImage());
    // Drops what prepare made for a photo that will not enter the library. Any thread.
    void discard(const std::shared_ptr<Photo> &photo);
    void generateThumbForPhoto(const std::shared_ptr<Photo> &photo) override;

    // Installs one instance for the process in place of the plain library services.
    static void install();
    // The installed instance, or null when other services are installed (tests).
    static ImportThumbnails *installed();

private:
    std::mutex m_lock;
    QSet<double> m_prepared;
};
