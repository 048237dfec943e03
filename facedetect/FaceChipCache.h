#pragma once

#include <opencv2/core/mat.hpp>

#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>

#include <mutex>
#include <optional>

// The chips of faces cut from a decode of their picture made for another reason (the import decodes each new
// photo's picture once), kept until the faces are described, so that the describing does not decode the picture
// again. Bounded: past its budget a chip is not kept, and that face is described from its picture as before. Any
// thread.
class FaceChipCache
{
public:
    struct Chip
    {
        cv::Mat image; // FaceAligner's chip, blue-green-red
        bool eyesFound = false;
    };

    static FaceChipCache &shared();

    // Keeps the chip of the face (unit coordinates of the picture at `path` shown at `rotation`), as the file is
    // now. False when it is not kept (over the budget, an empty chip).
    bool put(const QString &path, int rotation, const QRectF &face, const Chip &chip);
    // The chip kept for that face, taken out; none when none is kept or the file changed since.
    std::optional<Chip> take(const QString &path, int rotation, const QRectF &face);
    void clear();

    qint64 bytes() const;
    // About five hundred chips.
    static constexpr qint64 Budget = 32LL * 1024 * 1024;

private:
    struct Entry
    {
        QString path;
        int rotation = 0;
        QRectF face;
        qint64 size = -1;
        QDateTime modified;
        Chip chip;
    };

    mutable std::mutex m_lock;
    QList<Entry> m_entries;
    qint64 m_bytes = 0;
};
