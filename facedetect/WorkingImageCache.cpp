#include "WorkingImageCache.h"

#include <QFileInfo>

WorkingImageCache &WorkingImageCache::shared()
{
    static WorkingImageCache cache;
    return cache;
}

qint64 WorkingImageCache::bytesOf(const cv::Mat &image)
{
    return qint64(image.total()) * qint64(image.elemSize());
}

bool WorkingImageCache::put(double photoId, const QString &path, int rotation, const cv::Mat &grey)
{
    if (grey.empty() || grey.type() != CV_8UC1)
        return false;
    const QFileInfo file(path);
    Entry entry {path, rotation, file.size(), file.lastModified(), grey};
    std::lock_guard lock(m_lock);
    const auto old = m_entries.constFind(photoId);
    const qint64 freed = old == m_entries.cend() ? 0 : bytesOf(old->grey);
    if (m_bytes - freed + bytesOf(grey) > m_budget)
        return false;
    m_bytes += bytesOf(grey) - freed;
    m_entries.insert(photoId, std::move(entry));
    return true;
}

cv::Mat WorkingImageCache::take(double photoId, const QString &path, int rotation)
{
    Entry entry;
    {
        std::lock_guard lock(m_lock);
        const auto found = m_entries.find(photoId);
        if (found == m_entries.end())
            return {};
        entry = std::move(*found);
        m_entries.erase(found);
        m_bytes -= bytesOf(entry.grey);
    }
    const QFileInfo file(path);
    if (entry.path != path || entry.rotation != rotation || file.size() != entry.size
        || file.lastModified() != entry.modified)
        return {};
    return entry.grey;
}

void WorkingImageCache::forget(double photoId)
{
    std::lock_guard lock(m_lock);
    const auto found = m_entries.find(photoId);
    if (found == m_entries.end())
        return;
    m_bytes -= bytesOf(found->grey);
    m_entries.erase(found);
}

void WorkingImageCache::clear()
{
    std::lock_guard lock(m_lock);
    m_entries.clear();
    m_bytes = 0;
}

qint64 WorkingImageCache::bytes() const
{
    std::lock_guard lock(m_lock);
    return m_bytes;
}

void WorkingImageCache::setBudget(qint64 bytes)
{
    std::lock_guard lock(m_lock);
    m_budget = bytes;
}
