#include "SlideshowAlgorithm.h"

#include "SFMT.h"
#include "SlideshowManager.h"
#include "SlideshowTemplate.h"
#include "SmartArchiveLayout.h"

#include <KXCoderAdditions.h>

#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>

#include <QSet>

#include <algorithm>

namespace {

SFMT &generator()
{
    static SFMT sfmt;
    return sfmt;
}

// The highest count among the photos, at least 1; 1 for an empty seen set.
int highestCount(const QList<PhotoPtr> &photos, const PhotoCountedSet &seen)
{
    if (seen.isEmpty())
        return 1;
    const QList<PhotoPtr> sorted = SlideshowAlgorithm::sortBySeenPhotos(photos, seen);
    const int highest = sorted.isEmpty() ? 0 : seen.countForObject(sorted.last());
    return highest == 0 ? 1 : highest;
}

QSet<double> tagIdsOf(const PhotoPtr &photo)
{
    QSet<double> ids;
    for (const auto &tag : photo->tags())
        ids.insert(tag->tagId());
    return ids;
}

} // namespace

SlideshowAlgorithm::SlideshowAlgorithm(const std::shared_ptr<SlideshowTemplate> &slideshowTemplate)
    : m_template(slideshowTemplate)
{ }

void SlideshowAlgorithm::registerCodableClass()
{
    platform::registerCodableClass<SlideshowAlgorithm>(QStringLiteral("SlideshowAlgorithm"));
}

void SlideshowAlgorithm::setSlideshowTemplate(const std::shared_ptr<SlideshowTemplate> &slideshowTemplate)
{
    m_template = slideshowTemplate;
}

QList<PhotoPtr> SlideshowAlgorithm::generatePhotoset(const QList<PhotoPtr> &candidates)
{
    const auto settings = m_template.lock();
    if (!settings || candidates.isEmpty())
        return {};
    if (settings->random())
        return randomPhotoset(candidates, *settings);
    QList<PhotoPtr> top = mostInterestingFromPhotos(candidates, settings->photosetSize());
    if (settings->chronological())
        return sortByRecencyPhotos(top);
    return reorderPhotos(top);
}

QList<PhotoPtr> SlideshowAlgorithm::randomPhotoset(const QList<PhotoPtr> &candidates, const SlideshowTemplate &settings)
{
    QList<PhotoPtr> result;
    QSet<const Photo *> taken;
    const int wanted = settings.photosetSize();
    bool favour = settings.favorUnseen();
    int attempts = 0;
    SFMT &sfmt = generator();
    sfmt.seedWithCurrentTime();
    while (result.size() < wanted) {
        const PhotoPtr &candidate = candidates.at(qsizetype(sfmt.gen_rand32() % quint32(candidates.size())));
        if (!taken.contains(candidate.get()) && !(favour && m_seenPhotos.containsObject(candidate))) {
            result.append(candidate);
            taken.insert(candidate.get());
        }
        if (++attempts > 10 * wanted) {
            if (!favour)
                break;
            favour = false;
            attempts = 0;
        }
    }
    return result;
}

QList<PhotoPtr> SlideshowAlgorithm::mostInterestingFromPhotos(const QList<PhotoPtr> &candidates, int count)
{
    const auto settings = m_template.lock();
    if (!settings)
        return {};
    const PhotoCountedSet &global = SlideshowManager::sharedManager().seenPhotos();
    const PhotoCountedSet &own = m_seenPhotos;
    const float ratio = settings->favorUnseen() ? settings->unseenFavorRatio() : settings->unseenBaseRatio();
    float quota = float(count) * ratio;
    const int maxOwn = highestCount(candidates, own);
    const int maxGlobal = highestCount(candidates, global);
    int maxRating = 0;
    if (settings->favorRating())
        for (const PhotoPtr &photo : candidates)
            maxRating = std::max(maxRating, photo->rating());
    QHash<const Photo *, qsizetype> agePosition;
    if (settings->favorRecency()) {
        const QList<PhotoPtr> byDate = sortByRecencyPhotos(candidates);
        for (qsizetype i = 0; i < byDate.size(); ++i)
            agePosition.insert(byDate[i].get(), i);
    }
    const qsizetype total = candidates.size();

    for (qsizetype j = 0; j < total; ++j) {
        const PhotoPtr &photo = candidates[j];
        const float weight = quota > 0 ? 0.4f : 0.2f;
        const int ownCount = own.countForObject(photo);
        const int globalCount = global.countForObject(photo);
        // Whole-number quotients: 1 for a photo never shown, 0 otherwise.
        const int unseenOwn = (maxOwn - ownCount) / maxOwn;
        const int unseenGlobal = (maxGlobal - globalCount) / maxGlobal;
        float score;
        if (!own.isEmpty() && !global.isEmpty())
            score = weight * (0.6f * float(unseenOwn) + 0.4f * float(unseenGlobal));
        else if (!own.isEmpty())
            score = weight * (0.6f * float(unseenOwn) + 0.4f);
        else if (!global.isEmpty())
            score = weight * (0.6f + 0.4f * float(unseenGlobal));
        else
            score = 0.2f;
        if (ownCount == 0 && globalCount == 0)
            quota -= 1;
        if (settings->favorRating() && maxRating != 0)
            score += 0.4f * float(photo->rating() / maxRating);
        if (settings->favorRecency())
            score += 0.2f * float((total - agePosition.value(photo.get())) / total);
        if (settings->favorRelationships())
            score += 0.2f * float((total - j) / total);
        photo->setInterestingness(score);
    }

    QList<PhotoPtr> sorted = candidates;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PhotoPtr &a, const PhotoPtr &b) { return a->interestingness() > b->interestingness(); });
    if (sorted.size() > count)
        sorted.resize(count);
    return sorted;
}

QList<PhotoPtr> SlideshowAlgorithm::reorderPhotos(const QList<PhotoPtr> &photos)
{
    SFMT &sfmt = generator();
    sfmt.seedWithCurrentTime();
    QList<PhotoPtr> remaining = photos;
    QList<PhotoPtr> placed;
    for (qsizetype n = 0; n < photos.size(); ++n) {
        PhotoPtr next = findNextUniquePhoto(remaining, placed, sfmt);
        if (!next)
            continue;
        placed.append(next);
        remaining.removeOne(next);
    }
    return placed;
}

PhotoPtr SlideshowAlgorithm::findNextUniquePhoto(const QList<PhotoPtr> &remaining, const QList<PhotoPtr> &placed,
                                                 SFMT &sfmt)
{
    // Every photo not yet placed is in `remaining`, so "minus the placed photos" is a walk over it, which
    // also gives the pool its fixed order.
    QList<PhotoPtr> pool;
    if (placed.isEmpty())
        pool = remaining;
    qsizetype start = placed.size() > 4 ? placed.size() - 5 : 0;
    while (!placed.isEmpty() && start < placed.size() && pool.isEmpty()) {
        QSet<int> windowCounts;
        QSet<double> windowTags;
        for (qsizetype i = start; i < placed.size(); ++i) {
            windowCounts.insert(placed[i]->tags().count());
            windowTags.unite(tagIdsOf(placed[i]));
        }
        QList<PhotoPtr> x, y;
        for (const PhotoPtr &photo : remaining) {
            const bool inX = !windowCounts.contains(photo->tags().count());
            const QSet<double> tags = tagIdsOf(photo);
            const bool inY = !tags.isEmpty() && !tags.intersects(windowTags);
            if (inX)
                x.append(photo);
            if (inY)
                y.append(photo);
            if (inX && inY)
                pool.append(photo);
        }
        if (start == placed.size() - 1 && pool.isEmpty())
            pool = !y.isEmpty() ? y : (!x.isEmpty() ? x : remaining);
        ++start;
    }
    if (pool.isEmpty())
        return nullptr;
    return pool.at(qsizetype(sfmt.gen_rand32() % quint32(pool.size())));
}

QList<PhotoPtr> SlideshowAlgorithm::sortBySeenPhotos(const QList<PhotoPtr> &photos, const PhotoCountedSet &seen)
{
    QList<PhotoPtr> sorted = photos;
    std::stable_sort(sorted.begin(), sorted.end(), [&seen](const PhotoPtr &a, const PhotoPtr &b) {
        return seen.countForObject(a) < seen.countForObject(b);
    });
    return sorted;
}

QList<PhotoPtr> SlideshowAlgorithm::sortByRecencyPhotos(const QList<PhotoPtr> &photos)
{
    QList<PhotoPtr> sorted = photos;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PhotoPtr &a, const PhotoPtr &b) { return a->compareByDate(*b) < 0; });
    return sorted;
}

void SlideshowAlgorithm::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    encodeCountedSetAsObjectIds(coder, m_seenPhotos, QStringLiteral("SeenPhotos"));
    coder.encodeObject(m_template.lock(), QStringLiteral("SlideshowTemplate"));
}

void SlideshowAlgorithm::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_seenPhotos = PhotoCountedSet();
    if (smartArchiveUsesOlderLayout()) {
        m_seenPhotos = platform::KeyedUnarchiver::toCountedSet<PhotoPtr, RecordHash, RecordEqual>(
            decodeCountedSetForKey(coder, QStringLiteral("SeenPhotos")));
    } else {
        populateCountedSetOfClass<Photo>(m_seenPhotos,
                                         decodeArrayForKey(coder, objectIdsKey(QStringLiteral("SeenPhotos"))),
                                         decodeArrayForKey(coder, objectCountsKey(QStringLiteral("SeenPhotos"))));
    }
    m_template = coder.decodeObjectOfClass<SlideshowTemplate>(QStringLiteral("SlideshowTemplate"));
}
