#pragma once

#include "KXImage.h"
#include "Record.h"
#include "RecordHashing.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class Box;
class IPhotoRoll;
class Photo;
class Tag;
class Event;
using EventPtr = std::shared_ptr<Event>;

// Photos that belong together in time, with a name, a date, a key photo and one of eight colours. The
// event owns its photos; each photo points back at its event.
class Event : public Record, public std::enable_shared_from_this<Event>
{
public:
    // The shared event of photos that have none yet (identifier -1); it lives as long as the program.
    static const EventPtr &emptyEvent();

    static EventPtr create();
    static EventPtr createWithName(const QString &name);
    // An event named after the photo's date, holding the photo; its own date stays the distant past.
    static EventPtr createWithPhoto(const std::shared_ptr<Photo> &photo);
    // An event of an iPhoto roll: its identifier, name and date, the library photos of its images and the
    // library photo of its key image when the library has one.
    static EventPtr eventWithIPhotoRoll(const IPhotoRoll &roll);

    double objectId() const override { return m_eventId; }
    int objectType() const override { return 3; }
    double eventId() const { return m_eventId; }
    void setEventId(double eventId) { m_eventId = eventId; }
    std::optional<double> iPhotoId() const { return m_iPhotoId; }
    void setiPhotoId(std::optional<double> id) { m_iPhotoId = id; }
    // Whether the event stands for an iPhoto roll. A loaded event without a roll reads its identifier as -1.
    bool comesFromIPhotoRoll() const { return m_iPhotoId && *m_iPhotoId != -1.0; }
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime &date) { m_date = date; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int color() const { return m_color; }
    void setColor(int color) { m_color = color; }
    std::shared_ptr<Photo> keyPhoto() const { return m_keyPhoto; }
    void setKeyPhoto(const std::shared_ptr<Photo> &photo) { m_keyPhoto = photo; }

    // The photos, earliest first (the list is sorted in place on every read; main thread only).
    const QList<std::shared_ptr<Photo>> &photos();
    // The photos in the order they are stored, without sorting.
    const QList<std::shared_ptr<Photo>> &storedPhotos() const { return m_photos; }
    void setPhotos(const QList<std::shared_ptr<Photo>> &photos) { m_photos = photos; }
    void addPhoto(const std::shared_ptr<Photo> &photo);
    void addPhotos(const QList<std::shared_ptr<Photo>> &photos);
    void removePhoto(const std::shared_ptr<Photo> &photo);
    std::shared_ptr<Photo> photoAtIndex(int index);
    int photoCount() const { return int(m_photos.size()); }
    bool hasPhotos() const { return !m_photos.isEmpty(); }
    // The distinct tags of all photos.
    QList<std::shared_ptr<Tag>> tags() const;
    // Untagged boxes of untrashed photos, in stored photo order.
    QList<std::shared_ptr<Box>> untaggedBoxes() const;

    QColor strokeColor() const { return strokeColorForIndex(m_color); }
    QColor fillColor() const { return fillColorForIndex(m_color); }
    // Colours 0..6 as listed, every other value purple.
    static QColor strokeColorForIndex(int color);
    static QColor fillColorForIndex(int color);
    // The event's icon: a square cut from the fast grid thumbnail of the key photo (else of the first
    // photo as stored); null without photos or thumbnail.
    KXImage image() const;
    // The square cut from a key photo's fast thumbnail of the given size for the event's icon.
    static QRectF iconSourceRect(const QSizeF &thumbnailSize);

    // The photos and the key photo the event's archive names, until the library resolves them (none after).
    const QVariantList &archivedPhotoIdentifiers() const { return m_photoIds; }
    double archivedKeyPhotoIdentifier() const { return m_keyPhotoId; }

    // Lets the keyed unarchiver make empty Event records.
    static void registerCodableClass();
    QString className() const override { return QStringLiteral("Event"); }
    // A copy of what the library archive keeps of this record, for a save that encodes it away from the
    // main thread while the library goes on changing. Its relations still name the library's own records.
    std::shared_ptr<Event> archiveCopy() const;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;
    void rebuildObjectReferences();
    void breakRelations();

private:
    Event();

    QDateTime m_date;
    double m_eventId = qQNaN();
    std::optional<double> m_iPhotoId;
    QString m_name;
    int m_color = 0;
    QList<std::shared_ptr<Photo>> m_photos;
    std::shared_ptr<Photo> m_keyPhoto;
    QVariantList m_photoIds;
    double m_keyPhotoId = -1;
};
