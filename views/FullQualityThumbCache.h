#pragma once

#include <Image.h>

#include <QHash>
#include <QList>

// The full-quality pictures a grid drew in its last ten drawing passes, one table per pass (record
// identifier to picture), newest first. A pass adds at most one table.
class FullQualityThumbCache
{
public:
    static constexpr int MaxPasses = 10;

    platform::Image imageForId(qint64 identifier) const;
    void beginPass() { m_current.clear(); }
    void store(qint64 identifier, const platform::Image &image) { m_current.insert(identifier, image); }
    void endPass();
    int passCount() const { return int(m_passes.size()); }

private:
    QList<QHash<qint64, platform::Image>> m_passes;
    QHash<qint64, platform::Image> m_current;
};
