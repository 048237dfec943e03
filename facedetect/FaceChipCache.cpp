#include "FaceChipCache.h"

#include <QFileInfo>

#include <cmath>

namespace {

qint64 bytesOf(const cv::Mat &image)
{
    return qint64(image.total()) * qint64(image.elemSize());
}

// A box's rectangle is stored in single precision: the same face within that.
bool sameRect(const QRectF &a, const QRectF &b)
{
    constexpr double Near = 1e-5;
    return std::abs(a.x() - b.x()) < Near && std::abs(a.y() - b.y()) < Near && std::abs(a.width() - b.width()) < Near
        && std::abs(a.height() - b.height()) < Near;
}

} // namespace

FaceChipCache &FaceChipCache::shared()
{
    static FaceChipCache cache;
    return cache;
}

bool FaceChipCache::put(const QString &path, int rotation, const QRectF &face, const Chip &chip)
{
    if (chip.image.empty())
        return false;
    const QFileInfo file(path);
    std::lock_guard lock(m_lock);
    if (m_bytes + bytesOf(chip.image) > Budget)
        return false;
    m_bytes += bytesOf(chip.image);
    m_entries.append({path, rotation, face, file.size(), file.lastModified(), chip});
    return true;
}

std::optional<FaceChipCache::Chip> FaceChipCache::take(const QString &path, int rotation, const QRectF &face)
{
    std::optional<Entry> found;
    {
        std::lock_guard lock(m_lock);
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const Entry &entry = m_entries[i];
            if (entry.path == path && entry.rotation == rotation && sameRect(entry.face, face)) {
                found = m_entries.takeAt(i);
                m_bytes -= bytesOf(found->chip.image);
                break;
            }
        }
    }
    if (!found)
        return std::nullopt;
    const QFileInfo file(path);
    if (file.size() != found->size || file.lastModified() != found->modified)
        return std::nullopt;
    return found->chip;
}

void FaceChipCache::clear()
{
    std::lock_guard lock(m_lock);
    m_entries.clear();
    m_bytes = 0;
}

qint64 FaceChipCache::bytes() const
{
    std::lock_guard lock(m_lock);
    return m_bytes;
}
