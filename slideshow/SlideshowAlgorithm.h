#pragma once

#include <Photo.h>

#include <Codable.h>
#include <CountedSet.h>

#include <QHash>
#include <QList>

#include <memory>

class SFMT;
class SlideshowTemplate;

using PhotoCountedSet = platform::CountedSet<PhotoPtr, RecordHash, RecordEqual>;

// Picks the photos of a template's next set: at random (SFMT seeded with the current second) or by an
// interestingness score made of what this template and the whole program have shown already, ratings,
// age and position; then orders them by date or so that neighbouring photos show different people.
class SlideshowAlgorithm : public platform::Codable
{
public:
    SlideshowAlgorithm() = default;
    explicit SlideshowAlgorithm(const std::shared_ptr<SlideshowTemplate> &slideshowTemplate);
    static void registerCodableClass();

    // The photos of a new set, in showing order, without the title card; may come back short when chosen
    // at random.
    QList<PhotoPtr> generatePhotoset(const QList<PhotoPtr> &candidates);
    // Up to `count` candidates, best scored first; leaves each candidate's score in its interestingness.
    QList<PhotoPtr> mostInterestingFromPhotos(const QList<PhotoPtr> &candidates, int count);

    static QList<PhotoPtr> reorderPhotos(const QList<PhotoPtr> &photos);
    // The photo to place next: one that differs from the last few placed in how many tags it has and in
    // which; null when none is left.
    static PhotoPtr findNextUniquePhoto(const QList<PhotoPtr> &remaining, const QList<PhotoPtr> &placed,
                                        SFMT &generator);
    static QList<PhotoPtr> sortBySeenPhotos(const QList<PhotoPtr> &photos, const PhotoCountedSet &seen);
    static QList<PhotoPtr> sortByRecencyPhotos(const QList<PhotoPtr> &photos);
    static QList<PhotoPtr> sortByRelationshipsPhotos(const QList<PhotoPtr> &photos) { return photos; }

    const PhotoCountedSet &seenPhotos() const { return m_seenPhotos; }
    PhotoCountedSet &seenPhotosRef() { return m_seenPhotos; }
    void setSeenPhotos(const PhotoCountedSet &seen) { m_seenPhotos = seen; }
    std::shared_ptr<SlideshowTemplate> slideshowTemplate() const { return m_template.lock(); }
    void setSlideshowTemplate(const std::shared_ptr<SlideshowTemplate> &slideshowTemplate);

    QString className() const override { return QStringLiteral("SlideshowAlgorithm"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    QList<PhotoPtr> randomPhotoset(const QList<PhotoPtr> &candidates, const SlideshowTemplate &settings);

    PhotoCountedSet m_seenPhotos;
    // The template owns its selection: a weak reference back breaks the cycle.
    std::weak_ptr<SlideshowTemplate> m_template;
};

using SlideshowAlgorithmPtr = std::shared_ptr<SlideshowAlgorithm>;
