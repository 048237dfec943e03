/*
 * Searches the kept passes from newest to oldest, and files the current pass when it ends.
 */
#include "FullQualityThumbCache.h"

platform::Image FullQualityThumbCache::imageForId(qint64 identifier) const
{
    for (const auto &pass : m_passes) {
        auto found = pass.constFind(identifier);
        if (found != pass.constEnd())
            return *found;
    }
    return {};
}

void FullQualityThumbCache::endPass()
{
    // A pass that stored nothing pushes no older one out.
    if (!m_current.isEmpty())
        m_passes.prepend(std::move(m_current));
    m_current.clear();
    while (m_passes.size() > MaxPasses)
        m_passes.removeLast();
}
