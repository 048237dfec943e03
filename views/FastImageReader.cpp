/*
 * Reads and scales pictures on one background thread and hands them to the main thread in batches.
 * want and wantMore put jobs in m_jobs and their order in m_order; run takes them one at a time,
 * reads and scales without the lock and leaves the results in m_arrivals. A posted deliver, or a
 * want or wantMore before it, moves those into m_cache, and deliver then tells the handler. A
 * change of size reuses the kept unscaled picture, so that only the scaling is repeated.
 */
#include "FastImageReader.h"

#include <MainThread.h>

#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

bool hasNoTransparentPixel(const QImage &premultiplied)
{
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

qsizetype costOf(const FastImageReader::Picture &picture)
{
    return 64 + picture.small.sizeInBytes() + picture.drawn.sizeInBytes();
}

} // namespace

FastImageReader::FastImageReader(qsizetype costLimitBytes)
    : m_cache(costLimitBytes)
    , m_self(this)
{
    // Started last, when the mutex, the conditions and the queues that run uses at once are
    // constructed.
    m_thread = std::thread([this] { run(); });
}

FastImageReader::~FastImageReader()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, or the reader could test m_stop, miss the notification and sleep on,
        // and join would not return. A read under way is finished first; jobs still queued are
        // dropped.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

QImage FastImageReader::readyToDraw(const platform::BitmapImageRep &rep)
{
    if (!rep)
        return {};
    const QImage source = rep.image();
    QImage converted
        = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Every pixel opaque: the same bits read as RGB32, without a second conversion.
    if (converted.format() == QImage::Format_ARGB32_Premultiplied && hasNoTransparentPixel(converted))
        converted.reinterpretAsFormat(QImage::Format_RGB32);
    return converted;
}

QImage FastImageReader::scaledForDrawing(const QImage &small, const QSize &size)
{
    if (small.isNull() || size.isEmpty())
        return {};
    if (small.size() == size)
        return small;
    // The painter's own scaling, with the grids' settings: the copy is what a drawing into a rectangle of
    // this size on whole pixels would leave there.
    QImage scaled(size, small.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Source mode overwrites the new image, whose pixels start uninitialised; blending would let
    // them show through transparent parts.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), small);
    painter.end();
    // The painter left its engine with the picture; a copy goes without it, so that the thread that lets
    // the kept picture go (the grid's) does not tear an engine down with it.
    return scaled.copy();
}

bool FastImageReader::fits(const Picture &picture, const QSize &drawnSize)
{
    // An unreadable picture fits any size, so it is not asked for again while it is kept.
    return picture.unreadable || drawnSize.isEmpty() || picture.drawn.size() == drawnSize;
}

const FastImageReader::Picture *FastImageReader::picture(qint64 identifier) const
{
    return m_cache.object(identifier);
}

void FastImageReader::takeArrivals()
{
    QList<Arrival> arrivals;
    {
        std::lock_guard lock(m_mutex);
        arrivals.swap(m_arrivals);
    }
    // Kept (and older pictures let go) outside the lock.
    for (Arrival &arrival : arrivals) {
        // Worked out before the move below empties the picture. The cache then owns the new object
        // and deletes it at once if it costs more than the limit.
        const qsizetype cost = costOf(arrival.picture);
        m_cache.insert(arrival.identifier, new Picture(std::move(arrival.picture)), cost);
        m_announce.append(arrival.identifier);
    }
}

// Both callers hold the lock while fetchFor runs, so fetchFor must not call back into functions
// that take it, such as isOnItsWay.
bool FastImageReader::enqueue(const Wanted &w, quint64 pass, const std::function<Fetch(const Wanted &)> &fetchFor)
{
    const Picture *cached = m_cache.object(w.identifier);
    if (cached && fits(*cached, w.drawnSize))
        return false;
    // A picture being read for another size is not queued again; once it has arrived, a later want
    // finds the size wrong and queues just the scaling.
    if (m_reading && m_inFlight == w.identifier)
        return false;
    auto job = m_jobs.find(w.identifier);
    if (job == m_jobs.end()) {
        Job fresh;
        if (cached)
            fresh.small = cached->small;
        else if (!(fresh.fetch = fetchFor(w)))
            return false;
        job = m_jobs.insert(w.identifier, std::move(fresh));
    } else if (job->pass == pass) {
        return false; // listed twice
    }
    job->drawnSize = w.drawnSize;
    job->pass = pass;
    job->cell = w.cell;
    m_order.push_back(w.identifier);
    return true;
}

void FastImageReader::want(const QList<Wanted> &wanted, const std::function<Fetch(const Wanted &)> &fetchFor)
{
    // Comes before the lock, which takeArrivals takes itself, and before the queueing, so that
    // pictures just read count as kept and are not read twice.
    takeArrivals();
    std::lock_guard lock(m_mutex);
    const quint64 pass = ++m_pass;
    m_order.clear();
    for (const Wanted &w : wanted)
        enqueue(w, pass, fetchFor);
    // What scrolled away before its turn came is not read.
    m_jobs.removeIf([pass](const auto &entry) { return entry.value().pass != pass; });
    if (!m_order.empty())
        m_wake.notify_one();
}

void FastImageReader::wantMore(const QList<Wanted> &wanted, qsizetype firstCell, qsizetype lastCell,
                               const std::function<Fetch(const Wanted &)> &fetchFor)
{
    takeArrivals();
    std::lock_guard lock(m_mutex);
    if (!m_jobs.isEmpty())
        m_jobs.removeIf([firstCell, lastCell](const auto &entry) {
            return entry.value().cell < firstCell || entry.value().cell > lastCell;
        });
    // The queue keeps its order: the reader passes over what was dropped from it.
    const quint64 pass = ++m_pass;
    bool queued = false;
    for (const Wanted &w : wanted)
        if (!m_jobs.contains(w.identifier))
            queued = enqueue(w, pass, fetchFor) || queued;
    if (queued)
        m_wake.notify_one();
}

bool FastImageReader::hasPicture(qint64 identifier) const
{
    return m_cache.contains(identifier);
}

bool FastImageReader::isOnItsWay(qint64 identifier) const
{
    if (m_announce.contains(identifier))
        return true;
    std::lock_guard lock(m_mutex);
    if (m_jobs.contains(identifier) || (m_reading && m_inFlight == identifier))
        return true;
    return std::any_of(m_arrivals.cbegin(), m_arrivals.cend(),
                       [identifier](const Arrival &arrival) { return arrival.identifier == identifier; });
}

void FastImageReader::forgetUnreadable(qint64 identifier)
{
    if (const Picture *cached = m_cache.object(identifier); cached && cached->unreadable)
        m_cache.remove(identifier);
}

void FastImageReader::clear()
{
    m_cache.clear();
    m_announce.clear();
    std::lock_guard lock(m_mutex);
    // A picture in flight carries the old generation, so run drops it when its read ends.
    ++m_generation;
    m_jobs.clear();
    m_order.clear();
    m_arrivals.clear();
    m_idle.notify_all();
}

void FastImageReader::waitUntilIdle()
{
    // On return the results may still lie in m_arrivals; picture finds them after takeArrivals or
    // deliver.
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.isEmpty() && !m_reading; });
}

void FastImageReader::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_order.empty(); });
        if (m_stop)
            return;
        const qint64 identifier = m_order.front();
        m_order.pop_front();
        auto found = m_jobs.find(identifier);
        // wantMore drops jobs but leaves their identifiers in the queue, and one asked for again
        // is then queued twice; the spare entry ends here.
        if (found == m_jobs.end())
            continue;
        Job job = std::move(*found);
        m_jobs.erase(found);
        // Set under the same lock that removed the job, so that isOnItsWay sees no gap between
        // queued and being read.
        m_reading = true;
        m_inFlight = identifier;
        const quint64 generation = m_generation;
        lock.unlock();

        Picture picture;
        picture.small = job.small;
        if (picture.small.isNull()) {
            try {
                picture.small = readyToDraw(job.fetch());
            } catch (...) {
                picture.small = QImage(); // a store that fails gives no picture, never a dead reader
            }
            picture.unreadable = picture.small.isNull();
        }
        picture.drawn = scaledForDrawing(picture.small, job.drawnSize);
        job = Job(); // what the fetch holds is let go here, not under the lock

        lock.lock();
        m_reading = false;
        if (generation == m_generation) {
            m_arrivals.append({identifier, std::move(picture)});
            // One posted call covers what is read until it runs: three pictures finished meanwhile
            // give one deliver.
            if (!m_deliveryQueued) {
                m_deliveryQueued = true;
                QPointer<FastImageReader> self = m_self;
                platform::MainThread::performAsync([self] {
                    if (self)
                        self->deliver();
                });
            }
        }
        if (m_jobs.isEmpty())
            m_idle.notify_all();
    }
}

void FastImageReader::deliver()
{
    {
        std::lock_guard lock(m_mutex);
        // Cleared before the arrivals are taken; cleared afterwards, a picture added in between
        // would post no call and stay unannounced.
        m_deliveryQueued = false;
    }
    takeArrivals();
    // Includes pictures that want or wantMore took in earlier. The list is emptied first, so that
    // a handler calling want adds to a fresh one.
    const QList<qint64> arrived = std::exchange(m_announce, {});
    if (m_arrivalHandler && !arrived.isEmpty())
        m_arrivalHandler(arrived);
}
