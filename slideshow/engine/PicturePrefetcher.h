#pragma once

#include "PictureSource.h"

#include <QImage>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// Decodes the pictures that a show will need next on a worker thread, in the order asked, so that
// preparing a slide on the drawing thread costs an upload and no decode. take() hands a picture over,
// waiting for it when it is still being decoded and decoding it at once when nobody asked for it, so the
// show's order and its pictures are the same however fast the worker is.
class PicturePrefetcher
{
public:
    explicit PicturePrefetcher(std::shared_ptr<const PictureSource> source);
    ~PicturePrefetcher();
    PicturePrefetcher(const PicturePrefetcher &) = delete;
    PicturePrefetcher &operator=(const PicturePrefetcher &) = delete;

    void prefetch(int index, int maxPixelSize);
    QImage take(int index, int maxPixelSize);
    // Forgets every request and every decoded picture (a new show).
    void clear();

private:
    using Key = std::pair<int, int>;
    void run();

    std::shared_ptr<const PictureSource> m_source;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Key> m_queue;
    std::map<Key, QImage> m_done;
    Key m_working {-1, -1};
    bool m_stop = false;
    std::thread m_worker;
};
