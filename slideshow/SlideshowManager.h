#pragma once

#include "SlideshowAlgorithm.h"
#include "SlideshowPhotoSet.h"
#include "SlideshowTemplate.h"
#include "TimeSeries.h"

#include <SlideshowHooks.h>

#include <Codable.h>
#include <Observable.h>

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class Group;
class SmartSlideshowPreview;

// The one owner of everything about smart slideshows: the templates (one per tag, plus a random one for
// when they give nothing), what has been shown, every set made so far (the playlist, newest first), the
// sets waiting to be shown (newest first; the next is the last) and the activity series. The library
// tells it about tags and the shell about searches; after every so many of these events it runs its
// templates on the next turn of the main loop, and the first set of an empty queue starts the preview.
// The shell saves it as "SlideshowManager.data".
class SlideshowManager : public platform::Codable, public platform::Observable, public SlideshowHooks
{
public:
    inline static const QString ArchiveFileName = QStringLiteral("SlideshowManager.data");
    static constexpr int kEventThreshold = 10;

    static SlideshowManager &sharedManager();
    // A fresh, empty manager in place of the shared one (tests, closing the library).
    static void resetSharedManager();
    // Registers every class of the smart-slideshow archive with the unarchiver.
    static void registerCodableClasses();

    // Library events (SlideshowHooks) and the shell's searches.
    void tagCreated(const std::shared_ptr<Tag> &tag) override;
    void tagDeleted(const std::shared_ptr<Tag> &tag) override;
    void tagAssociated(const std::shared_ptr<Tag> &tag) override;
    void tagDisassociated(const std::shared_ptr<Tag> &tag) override;
    void searchPerformed(const QList<TagPtr> &tags);
    void groupCreated(const std::shared_ptr<Group> &group);
    void groupDeleted(const std::shared_ptr<Group> &group);
    void groupAssociated(const std::shared_ptr<Group> &group);
    void groupDisassociated(const std::shared_ptr<Group> &group);

    // Queue and lists.
    void addPhotoSetToQueue(const SlideshowPhotoSetPtr &set);
    SlideshowPhotoSetPtr nextPhotoSetFromQueue() const;
    void removePhotoSetFromQueue(const SlideshowPhotoSetPtr &set);
    void processTemplatesAndStartPlaying(bool start);
    // The user's own smart slideshow of the photos with all of these people and groups: made at once by the
    // template of the same choice made here before, else by a new one kept with the others, and played in the
    // preview pane. None when no photo shows them all.
    SlideshowPhotoSetPtr newSmartSlideshow(const QList<TagPtr> &tags, const QList<GroupPtr> &groups);
    // Whether a set of that name and those photos (title cards aside, in any order) is queued or listed.
    bool holdsEqualSet(const QString &name, const QList<PhotoPtr> &photos) const;

    SlideshowTemplatePtr templateForId(double number) const;
    double templateIdForTemplate(const SlideshowTemplatePtr &slideshowTemplate) const;

    const PhotoCountedSet &seenPhotos() const { return m_seenPhotos; }
    void setSeenPhotos(const PhotoCountedSet &seen);
    const QList<SlideshowTemplatePtr> &templates() const { return m_templates; }
    void setTemplates(const QList<SlideshowTemplatePtr> &templates);
    const QList<SlideshowPhotoSetPtr> &playedList() const { return m_playedList; }
    void setPlayedList(const QList<SlideshowPhotoSetPtr> &list);
    const QList<SlideshowPhotoSetPtr> &photoSetQueue() const { return m_photoSetQueue; }
    void setPhotoSetQueue(const QList<SlideshowPhotoSetPtr> &queue);
    const SlideshowTemplatePtr &randomGenericTemplate() const { return m_randomGenericTemplate; }
    void setRandomGenericTemplate(const SlideshowTemplatePtr &generic);
    const TimeSeries &tagTimeSeries() const { return *m_tagTimeSeries; }
    const TimeSeries &groupTimeSeries() const { return *m_groupTimeSeries; }
    const TimeSeries &searchTimeSeries() const { return *m_searchTimeSeries; }
    int statChangeCount() const { return m_statChangeCount; }
    const QMap<int, SlideshowTemplatePtr> &templateMap() const { return m_templateMap; }

    // The preview pane; not owned, cleared by the pane when it goes away.
    void setPreviewController(SmartSlideshowPreview *preview) { m_previewController = preview; }
    SmartSlideshowPreview *previewController() const { return m_previewController; }

    void dumpStats() const { }

    // The archive. Saving numbers the templates in list order first, so that every template and the sets'
    // references to them survive. An archive that could not be read is reported and never written over.
    QByteArray archivedData(QString *error = nullptr);
    bool saveToFile(const QString &path, QString *error = nullptr);
    // Adds what the archive holds to this manager; a missing file is no error.
    bool loadFromFile(const QString &path, QString *error = nullptr);
    bool loadFromData(const QByteArray &data, QString *error = nullptr);

    QVariant valueForKey(const QString &key) const override;

    QString className() const override { return QStringLiteral("SlideshowManager"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

    SlideshowManager();

private:
    void countEvent();
    void rebuildTemplateMap();
    void mergeFrom(const SlideshowManager &read);
    static QList<RecordPtr> asRecords(const QList<TagPtr> &tags);
    void recordTag(const TagPtr &tag, bool add);

    PhotoCountedSet m_seenPhotos;
    QList<SlideshowTemplatePtr> m_templates;
    QList<SlideshowPhotoSetPtr> m_playedList;
    QList<SlideshowPhotoSetPtr> m_photoSetQueue;
    TimeSeriesPtr m_tagTimeSeries = std::make_shared<TimeSeries>();
    TimeSeriesPtr m_groupTimeSeries = std::make_shared<TimeSeries>();
    TimeSeriesPtr m_searchTimeSeries = std::make_shared<TimeSeries>();
    int m_statChangeCount = 0;
    SlideshowTemplatePtr m_randomGenericTemplate;
    SmartSlideshowPreview *m_previewController = nullptr;
    QMap<int, SlideshowTemplatePtr> m_templateMap;
    // The archive file that could not be read, kept as it is.
    QString m_unreadableArchive;
};
