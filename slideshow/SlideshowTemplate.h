#pragma once

#include "SlideshowAlgorithm.h"
#include "SlideshowGroup.h"
#include "SlideshowPhotoSet.h"
#include "SlideshowTag.h"

#include <Codable.h>
#include <Observable.h>

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

// A standing recipe for smart slideshows: the tags and groups whose photos it wants or refuses, the size of
// a set, how often it may make one and how its selection picks and orders the photos. When it runs and is
// due, it filters the library, lets its selection choose, and queues the result as a named photo set.
class SlideshowTemplate : public platform::Codable,
                          public platform::Observable,
                          public std::enable_shared_from_this<SlideshowTemplate>
{
public:
    // The defaults of a new template.
    static std::shared_ptr<SlideshowTemplate> create();
    static std::shared_ptr<SlideshowTemplate> createWithName(const QString &name, const QList<TagPtr> &tags,
                                                             const QList<GroupPtr> &groups);
    static void registerCodableClass();

    // Adds an including entry unless the tag (group) has one already.
    bool addTag(const TagPtr &tag);
    bool addGroup(const GroupPtr &group);
    // Drops the tag's entry; true when there was one.
    bool removeTag(const TagPtr &tag);

    // Makes and queues a set when active and due; true when a set was made.
    bool run();
    // Makes and queues a set now, as asked for by the user: whether or not the template is active or due, and
    // from photos it may have shown before. The set, or none when too few photos pass the rules.
    SlideshowPhotoSetPtr runNow();
    // Whether a photo passes the template's tag and group rules.
    bool acceptsPhoto(const Photo &photo) const;
    // The library's photos that pass the rules, in the library's order.
    QList<PhotoPtr> candidates() const;
    QString dynamicName() const;
    QString objectId() const;
    // The date as set names carry it ("March  5, 2008").
    static QString setNameDate(const QDateTime &date);

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    platform::CodablePtr slideshow() const { return m_slideshow; }
    void setSlideshow(const platform::CodablePtr &slideshow) { m_slideshow = slideshow; }
    const SlideshowAlgorithmPtr &algorithm() const { return m_algorithm; }
    void setAlgorithm(const SlideshowAlgorithmPtr &algorithm) { m_algorithm = algorithm; }
    QDateTime lastGenerated() const { return m_lastGenerated; }
    void setLastGenerated(const QDateTime &date) { m_lastGenerated = date; }
    double generationInterval() const { return m_generationInterval; }
    void setGenerationInterval(double seconds) { m_generationInterval = seconds; }
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    int photosetSize() const { return m_photosetSize; }
    void setPhotosetSize(int size) { m_photosetSize = size; }
    bool favorUnseen() const { return m_favorUnseen; }
    void setFavorUnseen(bool on) { m_favorUnseen = on; }
    bool favorRating() const { return m_favorRating; }
    void setFavorRating(bool on) { m_favorRating = on; }
    bool favorRecency() const { return m_favorRecency; }
    void setFavorRecency(bool on) { m_favorRecency = on; }
    bool favorRelationships() const { return m_favorRelationships; }
    void setFavorRelationships(bool on) { m_favorRelationships = on; }
    float unseenBaseRatio() const { return m_unseenBaseRatio; }
    void setUnseenBaseRatio(float ratio) { m_unseenBaseRatio = ratio; }
    float unseenFavorRatio() const { return m_unseenFavorRatio; }
    void setUnseenFavorRatio(float ratio) { m_unseenFavorRatio = ratio; }
    bool chronological() const { return m_chronological; }
    void setChronological(bool on) { m_chronological = on; }
    bool random() const { return m_random; }
    void setRandom(bool on) { m_random = on; }
    const QList<SlideshowTagPtr> &tags() const { return m_tags; }
    void setTags(const QList<SlideshowTagPtr> &tags);
    const QList<SlideshowGroupPtr> &groups() const { return m_groups; }
    void setGroups(const QList<SlideshowGroupPtr> &groups);
    const QList<SlideshowPhotoSetPtr> &photoSets() const { return m_photoSets; }
    void setPhotoSets(const QList<SlideshowPhotoSetPtr> &sets) { m_photoSets = sets; }
    // The archive named tags or groups, none of which is in the library any more: the template has lost
    // its rule, as if its tags had been deleted.
    bool lostAllEntries() const { return m_lostAllEntries; }
    float overallNormalizedRating() const { return m_overallNormalizedRating; }
    void setOverallNormalizedRating(float rating) { m_overallNormalizedRating = rating; }

    QVariant valueForKey(const QString &key) const override;

    QString className() const override { return QStringLiteral("SlideshowTemplate"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

    SlideshowTemplate() = default;

private:
    void applyDefaults();
    // Chooses the photos and queues them as a set; with `newPhotosOnly`, only when enough of them are new to
    // this template.
    SlideshowPhotoSetPtr makeSet(const QDateTime &now, bool newPhotosOnly);
    QString baseName() const;
    void decodeEntries(platform::KeyedUnarchiver &coder);

    QString m_name;
    platform::CodablePtr m_slideshow;
    SlideshowAlgorithmPtr m_algorithm;
    QDateTime m_lastGenerated;
    double m_generationInterval = 0;
    bool m_active = false;
    int m_photosetSize = 0;
    bool m_favorUnseen = false;
    bool m_favorRating = false;
    bool m_favorRecency = false;
    bool m_favorRelationships = false;
    float m_unseenBaseRatio = 0;
    float m_unseenFavorRatio = 0;
    bool m_chronological = false;
    bool m_random = false;
    QList<SlideshowTagPtr> m_tags;
    QList<SlideshowGroupPtr> m_groups;
    QList<SlideshowPhotoSetPtr> m_photoSets;
    float m_overallNormalizedRating = 0;
    bool m_lostAllEntries = false;
};

using SlideshowTemplatePtr = std::shared_ptr<SlideshowTemplate>;
