/*
 * Decodes pictures ahead on one worker thread and hands each over once. A request, keyed by index
 * and size, moves from m_queue through m_working into m_done, and take() removes it from there.
 * One mutex guards all three, and one condition variable announces every change to the worker and
 * to waiting callers alike.
 */
#include "PicturePrefetcher.h"

#include <algorithm>

namespace {
// Decoded pictures kept for later slides; older ones beyond this are dropped (and decoded again if asked).
constexpr size_t kKeptPictures = 4;
} // namespace

// m_worker is declared last, so every member that run() uses already exists when the thread
// starts.
PicturePrefetcher::PicturePrefetcher(std::shared_ptr<const PictureSource> source)
    : m_source(std::move(source))
    , m_worker([this] { run(); })
{ }

PicturePrefetcher::~PicturePrefetcher()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // The worker leaves without touching the remaining queue, but join() still waits for a decode
    // in progress.
    m_changed.notify_all();
    m_worker.join();
}

void PicturePrefetcher::prefetch(int index, int maxPixelSize)
{
    const Key key {index, maxPixelSize};
    {
        std::lock_guard lock(m_mutex);
        if (m_done.count(key) || m_working == key || std::find(m_queue.begin(), m_queue.end(), key) != m_queue.end())
            return;
        m_queue.push_back(key);
    }
    m_changed.notify_all();
}

QImage PicturePrefetcher::take(int index, int maxPixelSize)
{
    const Key key {index, maxPixelSize};
    std::unique_lock lock(m_mutex);
    auto queued = std::find(m_queue.begin(), m_queue.end(), key);
    if (queued != m_queue.end())
        m_queue.erase(queued); // nobody else will decode it sooner than we do
    else
        m_changed.wait(lock, [&] { return m_working != key; });
    auto found = m_done.find(key);
    if (found != m_done.end()) {
        QImage picture = found->second;
        m_done.erase(found);
        return picture;
    }
    lock.unlock();
    // Decoded on the calling thread with the mutex released, so the worker can go on meanwhile.
    return m_source ? m_source->picture(index, maxPixelSize) : QImage();
}

void PicturePrefetcher::clear()
{
    std::unique_lock lock(m_mutex);
    m_queue.clear();
    // A decode in progress would store its picture after the clearing, so wait until m_working is
    // back at -1, the idle mark.
    m_changed.wait(lock, [&] { return m_working.first < 0; });
    m_done.clear();
}

void PicturePrefetcher::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        const Key key = m_queue.front();
        m_queue.pop_front();
        m_working = key;
        // The decode runs unlocked so that other calls need not wait for it; m_working shows them
        // what is under way.
        lock.unlock();
        QImage picture = m_source ? m_source->picture(key.first, key.second) : QImage();
        lock.lock();
        m_working = {-1, -1};
        m_done[key] = std::move(picture);
        while (m_done.size() > kKeptPictures)
            m_done.erase(m_done.begin());
        m_changed.notify_all();
    }
}
