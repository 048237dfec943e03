#pragma once

#include <Image.h>

#include <QCache>
#include <QHash>
#include <QObject>
#include <QThreadPool>

#include <memory>

class Box;

// The face pictures that the grids draw, read from their files on worker threads and kept within a bound,
// so that drawing never waits for the disk. A grid asks while it draws: a picture in hand is answered at
// once; otherwise the file is read in the background, and pictureArrived(box identifier) follows on the main
// thread, after which the grid redraws the cells that show that face. The picture is the box's image: its
// face image file, else its small stored picture redrawn; a box with neither has none. Main thread only,
// apart from the readers it runs itself.
class FacePictureCache : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Loading, // being read: draw a stand-in and wait for pictureArrived
        Ready, // `image` is the picture, null when the box has none
    };
    struct Picture
    {
        State state = State::Loading;
        platform::Image image;
    };

    static constexpr qsizetype DefaultMaxKiB = 96 * 1024;
    explicit FacePictureCache(qsizetype maxKiB = DefaultMaxKiB);
    ~FacePictureCache() override;

    Picture pictureForBox(const std::shared_ptr<Box> &box);
    // The box's face image was made again: the next request reads it anew, and pictureArrived tells those
    // who showed it or waited for it.
    void forget(double boxId);
    void clear();
    bool isLoading() const { return !m_reading.isEmpty(); }
    // Waits until every read under way has arrived (tests and tools).
    void waitForReads();

signals:
    void pictureArrived(qint64 boxId);

private:
    void arrived(qint64 boxId, quint64 read, const platform::Image &image, bool fileFound);

    QCache<qint64, platform::Image> m_pictures; // cost in KiB
    struct Reading
    {
        quint64 read = 0;
        std::weak_ptr<Box> box;
    };
    QHash<qint64, Reading> m_reading;
    quint64 m_reads = 0;
    QThreadPool m_readers;
};
