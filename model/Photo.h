#pragma once

#include "ArchivedReferences.h"
#include "KXImage.h"
#include "Record.h"
#include "RecordHashing.h"
#include "SharedFields.h"
#include "Utilities.h"

#include "CountedSet.h"
#include "Observable.h"
#include "OrderedSet.h"

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

class Box;
class Event;
class IPhotoPhoto;
class Metadata;
class Tag;
class Photo;
using PhotoPtr = std::shared_ptr<Photo>;

// The library's record of one picture file. The picture stays where the user keeps it; the library holds an
// alias file to it. A photo owns its boxes and counts its tags (once per box that carries the tag and once
// per direct tagging); its event is a weak back reference, since the event owns its photos.
class Photo : public Record, public platform::Observable, public std::enable_shared_from_this<Photo>
{
public:
    using BoxSet = platform::OrderedSet<std::shared_ptr<Box>, RecordHash, RecordEqual>;
    using TagCounts = platform::CountedSet<std::shared_ptr<Tag>, RecordHash, RecordEqual>;

    // A photo without identifier, with the defaults of a new photo.
    static PhotoPtr create();
    // A new photo of the picture at `path`: a new identifier, an alias file to the picture and its date.
    static PhotoPtr createWithPath(const QString &path);
    // A new photo of an iPhoto image: its fields, an alias to its picture and one to iPhoto's thumbnail,
    // which serves as the photo's thumbnail. Null when the image names no picture or the alias cannot be
    // written.
    static PhotoPtr photoWithIPhotoPhoto(const IPhotoPhoto &image);

    double objectId() const override { return m_photoId.value_or(qQNaN()); }
    int objectType() const override { return 0; }
    std::optional<double> photoId() const { return m_photoId; }
    void setPhotoId(std::optional<double> photoId);

    // Fields without stamp.
    float aspectRatio() const { return m_fields.read().m_aspectRatio; }
    void setAspectRatio(float ratio) { m_fields.write().m_aspectRatio = ratio; }
    QDateTime date() const { return m_fields.read().m_date; }
    QDateTime dateCreated() const { return m_fields.read().m_date; }
    void setDate(const QDateTime &date);
    void setDateCreated(const QDateTime &date) { setDate(date); }
    // The date as milliseconds since the epoch, kept when the date is set, so that searching and sorting
    // compare numbers instead of converting the local time of every photo again; the lowest number when
    // undated, so that undated photos sort first and are in no date search. A picture without a date of its
    // own may carry the distant past instead of no date (from its metadata or an archive): that is undated too.
    qint64 dateNumber() const { return m_dateNumber; }
    static constexpr qint64 UndatedNumber = std::numeric_limits<qint64>::min();
    static qint64 numberForDate(const QDateTime &date);
    QString fileCRC() const { return m_fields.read().m_fileCRC; }
    void setFileCRC(const QString &crc) { m_fields.write().m_fileCRC = crc; }
    QString guid() const { return m_fields.read().m_guid; }
    void setGuid(const QString &guid) { m_fields.write().m_guid = guid; }
    std::optional<double> iPhotoId() const { return m_fields.read().m_iPhotoId; }
    void setiPhotoId(std::optional<double> id) { m_fields.write().m_iPhotoId = id; }
    QDateTime metaModDate() const { return m_fields.read().m_metaModDate; }
    void setMetaModDate(const QDateTime &date) { m_fields.write().m_metaModDate = date; }
    QDateTime modDate() const { return m_fields.read().m_modDate; }
    QDateTime dateModified() const { return m_fields.read().m_modDate; }
    void setModDate(const QDateTime &date) { m_fields.write().m_modDate = date; }
    void setDateModified(const QDateTime &date) { m_fields.write().m_modDate = date; }
    bool trash() const { return m_fields.read().m_trash; }
    void setTrash(bool trash);
    QDateTime dateUploaded() const { return m_fields.read().m_dateUploaded; }
    void setDateUploaded(const QDateTime &date) { m_fields.write().m_dateUploaded = date; }
    QDateTime dateDetected() const { return m_fields.read().m_dateDetected; }
    void setDateDetected(const QDateTime &date) { m_fields.write().m_dateDetected = date; }
    QString lastKnownImageFileName() const;
    void setLastKnownImageFileName(const QString &name);

    // Fields whose setters stamp the modification date.
    QString caption() const { return m_fields.read().m_caption; }
    void setCaption(const QString &caption);
    QString comment() const { return m_fields.read().m_comment; }
    void setComment(const QString &comment);
    int rating() const { return m_fields.read().m_rating; }
    void setRating(int rating);
    float interestingness() const { return m_interestingness; }
    void setInterestingness(float value);
    bool faceDetected() const { return m_fields.read().m_faceDetected; }
    bool isFaceDetected() const { return m_fields.read().m_faceDetected; }
    void setFaceDetected(bool detected);

    // Rotation code 0..3 and the degrees that belong to it. Changing the code turns the photo's faces with it
    // and queues it for detection again (through the library).
    int rotation() const { return m_rotation.load(); }
    void setRotation(int rotation);
    float rotatedDegrees() const { return m_rotatedDegrees; }
    void setRotatedDegrees(float degrees);
    float directionInDegrees() const;
    float rotatedAspectRatio() const;
    // Clockwise quarter turns (0 to 3) that take a picture shown at one rotation code to another.
    static int quarterTurnsBetween(int fromRotation, int toRotation);

    // Relations.
    const BoxSet &boxes() const { return m_fields.read().m_boxes; }
    void setBoxes(const BoxSet &boxes);
    void addBox(const std::shared_ptr<Box> &box);
    void removeBox(const std::shared_ptr<Box> &box);
    const TagCounts &tags() const { return m_fields.read().m_tags; }
    void setTags(const TagCounts &tags);
    void addTag(const std::shared_ptr<Tag> &tag);
    void removeTag(const std::shared_ptr<Tag> &tag);
    // Drops every occurrence of the tag (a tag leaving the library).
    void removeAllOccurrencesOfTag(const std::shared_ptr<Tag> &tag);
    std::shared_ptr<Event> event() const { return m_fields.read().m_event.lock(); }
    void setEvent(const std::shared_ptr<Event> &event);

    // Package files and the picture.
    QString aliasImagePath() const;
    QString aliasThumbPath() const;
    QString imagePath();
    void setImagePath(const QString &path);
    QString thumbPath() const;
    QString fdPath() const;
    bool imageExists();
    bool thumbExists();
    bool cachedImageExists() const { return m_cachedImageExists.load(); }
    bool cachedThumbExists() const { return m_cachedThumbExists.load(); }

    // The picture's properties, read from the picture on first use; never archived.
    std::shared_ptr<Metadata> metadata();
    void setMetadata(const std::shared_ptr<Metadata> &metadata);
    bool hasMetadata() const;
    // What the face-image and thumbnail code needs of the photo.
    Utilities::PhotoImageInfo imageInfo();

    // Images; null when nothing can be read. The picture and thumbnail files carry the photo identifier;
    // images redrawn from the fast grid thumbnail carry none. A photo of another kind (a slideshow's title
    // card) draws its own, as it answers its own identifier.
    // The whole picture, else the thumbnail.
    virtual KXImage image();
    // The thumbnail file, else the fast grid thumbnail redrawn.
    virtual KXImage thumb();
    // At most maxSize on the longer side: from the thumbnail file up to its 360 pixels, else from the
    // picture, else the fast grid thumbnail.
    virtual KXImage imageForMaxSize(float maxSize);
    // The same turned as the photo is shown (a plain image when turned).
    platform::Image rotatedImageForMaxSize(float maxSize);
    // A fresh bitmap of the fast grid thumbnail's size with the thumbnail drawn in; null for a null bitmap.
    static KXImage redrawnFastThumbnail(const platform::BitmapImageRep &thumbnail);
    // Draws the picture-not-found or the queued-for-detection overlay into the rectangle, if one applies.
    void drawOverlayForPhotoRect(const QRectF &rect) const;

    // Derived properties.
    int tagCount() const { return m_fields.read().m_tags.count(); }
    QString searchString() const;
    bool hasTags() const { return !m_fields.read().m_tags.isEmpty(); }
    bool hasBoxes() const { return !m_fields.read().m_boxes.isEmpty(); }
    bool shouldDrawImageNotFoundOverlay() const { return !cachedImageExists(); }
    bool shouldDrawQueuedForFacialDetectionOverlay() const;
    QRectF masterBoxForImageSize(const QSizeF &size) const;
    std::shared_ptr<Box> boxForPoint(const QPointF &point, const QRectF &photoRect) const;

    // Comparisons for sorting: negative, 0 or positive as the receiver sorts before, with or after.
    int compareByObjectId(const Photo &other) const;
    int compareByDate(const Photo &other) const;
    int compareByReceny(const Photo &other) const { return compareByDate(other); }
    // Despite their names these sort the lowest value first, as the slideshows expect.
    int compareByRatingDesc(const Photo &other) const;
    int compareByInterestingnessDesc(const Photo &other) const;

    // Filmstrip object.
    PhotoPtr fsPhoto() { return shared_from_this(); }
    double fsImageAspectRatio() const { return m_fields.read().m_aspectRatio; }
    // The leftmost untagged box, or none.
    std::shared_ptr<Box> fsBox() const;
    // The 48-pixel fast thumbnail while animating, else the thumbnail.
    KXImage fsImageIsAnimating(bool animating);

    QVariant valueForKey(const QString &key) const override;

    // Lets the keyed unarchiver make empty Photo records.
    static void registerCodableClass();
    QString className() const override { return QStringLiteral("Photo"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;
    void rebuildObjectReferences();
    // The boxes and the event the photo's archive names, until the library resolves them (none after).
    std::vector<double> archivedBoxIdentifiers() const
    {
        return m_archived ? m_archived->boxIds : std::vector<double>();
    }
    double archivedEventIdentifier() const { return m_archived ? m_archived->eventId : -1; }
    // Drops the relations that point back at the photo's owners, so that a closed library frees its records.
    void breakRelations();

protected:
    Photo();

private:
    // Only Photo itself can name it: lets std::make_shared keep the record and its counts in one block.
    struct Made
    {
        explicit Made() = default;
    };

public:
    explicit Photo(Made)
        : Photo()
    { }

private:
    void stamp();
    void storePhotoId(std::optional<double> photoId);
    void storeRotation(int rotation);
    void storeRotatedDegrees(float degrees);

public:
    // What the library archive keeps of a photo, shared with the library's snapshots until the photo writes it.
    // The file name the photo last found its picture under is not in it: threads that look for the picture
    // learn it, and it is read from the photo under its lock when the block is encoded (a snapshot keeps its
    // photos alive).
    struct Fields final : public RecordFields
    {
        double objectId() const override { return m_photoId.value_or(qQNaN()); }
        QString className() const override { return QStringLiteral("Photo"); }
        void encodeWithCoder(platform::KeyedArchiver &coder) const override;
        QString lastKnownImageFileName() const { return m_owner ? m_owner->lastKnownImageFileName() : QString(); }

        const Photo *m_owner = nullptr;
        std::optional<double> m_photoId;
        float m_aspectRatio = 0;
        QString m_caption;
        QString m_comment;
        QDateTime m_date;
        bool m_faceDetected = false;
        QString m_fileCRC;
        QString m_guid;
        std::optional<double> m_iPhotoId;
        QDateTime m_metaModDate;
        QDateTime m_modDate;
        int m_rating = 1;
        int m_rotation = 0;
        float m_rotatedDegrees = 0;
        bool m_trash = false;
        BoxSet m_boxes;
        std::weak_ptr<Event> m_event;
        TagCounts m_tags;
        QDateTime m_dateUploaded;
        QDateTime m_dateDetected;
    };
    const SharedFields<Fields> &archivedFields() const { return m_fields; }

private:
    SharedFields<Fields> m_fields;
    // Read on every thread and in every hash of the photo: kept here as well, written with the fields.
    std::optional<double> m_photoId;
    std::atomic<int> m_rotation {0};
    std::atomic<float> m_rotatedDegrees {0};
    qint64 m_dateNumber = UndatedNumber;
    float m_interestingness = 0;
    // The face-image thread asks for the picture's path and metadata while the main thread may: both are
    // filled on demand under this lock.
    mutable std::mutex m_fileStateLock;
    QString m_lastKnownImageFileName;
    std::shared_ptr<Metadata> m_metadata;
    std::atomic<bool> m_cachedImageExists {false};
    std::atomic<bool> m_cachedThumbExists {false};
    // References read from an archive, until the library resolves them.
    struct ArchivedRelations
    {
        std::vector<double> boxIds;
        std::vector<CountedIdentifier> tags;
        double eventId = -1;
    };
    std::unique_ptr<ArchivedRelations> m_archived;
};
