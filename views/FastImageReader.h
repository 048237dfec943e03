#pragma once

#include <BitmapImageRep.h>

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A grid's small stored pictures, read on a thread of its own ahead of what the grid shows and kept, within
// a bound, ready to draw: as read (an opaque picture without an alpha channel) and scaled to the size its
// cell shows it at, so that a scroll step neither waits for the store nor converts or scales. Drawing only
// looks pictures up; one that is not ready yet is asked for and arrives a moment later.
//
// The kept pictures belong to the main thread and are looked up without a lock. The main thread meets the
// reader's thread only to hand over requests and to take what was read, each once per drawing pass, and
// the reader holds the lock for no more than moving a request or a result: a reader thread that the system
// puts aside never holds up drawing.
class FastImageReader : public QObject
{
public:
    // Reads one picture. It runs on the reader's thread, so it may touch only what is safe there (the store,
    // files), never a record.
    using Fetch = std::function<platform::BitmapImageRep()>;

    struct Picture
    {
        QImage small; // as stored
        QImage drawn; // scaled to the size asked for; null when none was asked for
        bool unreadable = false; // the store has no picture and none could be made
        bool isReady() const { return !small.isNull() || unreadable; }
    };

    struct Wanted
    {
        qint64 identifier = 0;
        QSize drawnSize; // empty: the picture is drawn from `small` (a turned cell)
        qsizetype cell = -1; // the caller's own, handed back to its fetch maker
    };

    static constexpr qsizetype DefaultCostLimit = 48 * 1024 * 1024; // bytes

    explicit FastImageReader(qsizetype costLimitBytes = DefaultCostLimit);
    ~FastImageReader() override;

    // Takes what the reader's thread has read since the last time into the kept pictures (main thread).
    void takeArrivals();
    // What is ready for the identifier, or nullptr; valid until the next takeArrivals or want.
    const Picture *picture(qint64 identifier) const;
    // The pictures wanted next, most wanted first. The queue becomes those of them that are not ready at
    // their size; requests that are no longer listed are dropped. `fetchFor` is called, on the calling
    // thread, for each picture that has to come from the store and is not queued yet.
    void want(const QList<Wanted> &wanted, const std::function<Fetch(const Wanted &)> &fetchFor);
    // The same for a scroll that moved by a little: the pictures wanted besides those asked for before go
    // after them in the queue, and the requests for cells outside [firstCell, lastCell] are dropped.
    void wantMore(const QList<Wanted> &wanted, qsizetype firstCell, qsizetype lastCell,
                  const std::function<Fetch(const Wanted &)> &fetchFor);
    // Ready: read, or known not to be readable.
    bool hasPicture(qint64 identifier) const;
    // Queued, being read, or read and not yet announced.
    bool isOnItsWay(qint64 identifier) const;
    // Forgets that a picture could not be read, so that it is tried again (its store entry may have come).
    void forgetUnreadable(qint64 identifier);
    // Forgets every picture and request (new content); a picture being read meanwhile is thrown away.
    void clear();
    // Called on the main thread, on a later turn of its event loop, with the identifiers of the pictures that
    // became ready.
    void setArrivalHandler(std::function<void(const QList<qint64> &)> handler)
    {
        m_arrivalHandler = std::move(handler);
    }
    // Blocks until nothing is queued or being read (tools and tests).
    void waitUntilIdle();

    // A stored bitmap as a picture ready to draw: an opaque one is held without an alpha channel, which
    // the grids' "copy" drawing copies straight.
    static QImage readyToDraw(const platform::BitmapImageRep &rep);
    // The picture scaled to the size exactly as a drawing into a rectangle of that size with interpolation
    // off puts it there, so that drawing the scaled copy unscaled gives the same pixels.
    static QImage scaledForDrawing(const QImage &small, const QSize &size);

private:
    struct Job
    {
        QSize drawnSize;
        Fetch fetch;
        QImage small; // already read: only the scaling is left
        quint64 pass = 0;
        qsizetype cell = -1;
    };
    struct Arrival
    {
        qint64 identifier;
        Picture picture;
    };

    void run();
    void deliver();
    static bool fits(const Picture &picture, const QSize &drawnSize);
    // Queues the picture unless it is ready at its size or being read (under the lock); answers whether it
    // was queued now.
    bool enqueue(const Wanted &w, quint64 pass, const std::function<Fetch(const Wanted &)> &fetchFor);

    // Main thread only.
    QCache<qint64, Picture> m_cache;
    QList<qint64> m_announce; // taken, not yet handed to the arrival handler

    // Shared with the reader's thread, under the lock.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    QHash<qint64, Job> m_jobs;
    std::deque<qint64> m_order;
    qint64 m_inFlight = 0;
    bool m_reading = false;
    QList<Arrival> m_arrivals;
    bool m_deliveryQueued = false;
    quint64 m_generation = 0;
    quint64 m_pass = 0;
    bool m_stop = false;
    std::function<void(const QList<qint64> &)> m_arrivalHandler;
    QPointer<FastImageReader> m_self;
    std::thread m_thread;
};
