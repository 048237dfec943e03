#pragma once

#include <opencv2/core/mat.hpp>

#include <QDateTime>
#include <QHash>
#include <QString>

#include <mutex>

// The working images of photos whose pictures were decoded already for another reason (the import decodes each
// new photo's picture for its thumbnail), kept until the photo's detection takes them, so that the detection does
// not decode the picture again. Bounded: past its budget a working image is not kept, and that photo's detection
// decodes its picture as before. Any thread.
class WorkingImageCache
{
public:
    static WorkingImageCache &shared();

    // Keeps the grey working image (8-bit, one channel) of the picture at `path` shown at `rotation`, as it is
    // now (its size and modification time). False when it is not kept: over the budget, or an empty image.
    bool put(double photoId, const QString &path, int rotation, const cv::Mat &grey);
    // The working image kept for the photo, taken out; empty when none is kept for that picture at that
    // rotation, or when the file changed since.
    cv::Mat take(double photoId, const QString &path, int rotation);
    // Drops the photo's working image, if any.
    void forget(double photoId);
    void clear();

    qint64 bytes() const;
    void setBudget(qint64 bytes);
    // About two hundred working images of 640 x 480.
    static constexpr qint64 DefaultBudget = 64LL * 1024 * 1024;

private:
    struct Entry
    {
        QString path;
        int rotation = 0;
        qint64 size = -1;
        QDateTime modified;
        cv::Mat grey;
    };
    static qint64 bytesOf(const cv::Mat &image);

    mutable std::mutex m_lock;
    QHash<double, Entry> m_entries;
    qint64 m_bytes = 0;
    qint64 m_budget = DefaultBudget;
};
