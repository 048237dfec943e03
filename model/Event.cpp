#include "Event.h"

#include "Box.h"
#include "IPhotoRoll.h"
#include "KXCoderAdditions.h"
#include "Metadata.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "Tag.h"
#include "Utilities.h"

#include "Dates.h"

#include <algorithm>

namespace {

struct EventColors
{
    QColor stroke;
    QColor fill;
};

// teal, yellow, orange, red, pink, blue, green, purple.
const EventColors &colorsForIndex(int color)
{
    static const EventColors table[8] = {
        {QColor(0, 227, 235), QColor(41, 86, 88)}, {QColor(232, 235, 0), QColor(88, 87, 41)},
        {QColor(235, 127, 0), QColor(88, 66, 41)}, {QColor(235, 0, 0), QColor(88, 41, 41)},
        {QColor(235, 0, 171), QColor(88, 41, 75)}, {QColor(0, 100, 235), QColor(41, 61, 88)},
        {QColor(122, 235, 0), QColor(65, 88, 41)}, {QColor(160, 0, 235), QColor(73, 41, 88)},
    };
    return table[(color >= 0 && color <= 6) ? color : 7];
}

bool containsPhoto(const QList<std::shared_ptr<Photo>> &photos, const std::shared_ptr<Photo> &photo)
{
    return std::any_of(photos.begin(), photos.end(),
                       [&](const auto &member) { return member && member->objectId() == photo->objectId(); });
}

// "%1m/%1d/%y, %1I%p": month and day without leading zeros, two-digit year, hour 1..12 and AM or PM.
QString eventNameForDate(const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    const int hour = local.time().hour();
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1/%2/%3, %4%5")
        .arg(local.date().month())
        .arg(local.date().day())
        .arg(local.date().year() % 100, 2, 10, QLatin1Char('0'))
        .arg(hour12)
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

} // namespace

Event::Event() = default;

const EventPtr &Event::emptyEvent()
{
    static const EventPtr *empty = [] {
        auto *event = new EventPtr(new Event);
        (*event)->m_date = platform::distantPast();
        (*event)->m_eventId = -1;
        (*event)->m_name = QStringLiteral("Event");
        return event;
    }();
    return *empty;
}

EventPtr Event::create()
{
    EventPtr event(new Event);
    ObjectManager &manager = ObjectManager::sharedManager();
    event->m_date = platform::distantPast();
    event->m_eventId = manager.nextObjectId();
    event->m_name = QStringLiteral("Event");
    event->m_color = manager.nextEventColor();
    return event;
}

EventPtr Event::createWithName(const QString &name)
{
    EventPtr event = create();
    event->m_name = name;
    return event;
}

EventPtr Event::createWithPhoto(const std::shared_ptr<Photo> &photo)
{
    EventPtr event = create();
    if (photo) {
        // Named after the picture's own date; a picture without one gives the distant past's text.
        const std::optional<QDateTime> created = photo->metadata()->dateCreated();
        event->m_name = eventNameForDate(created.value_or(platform::distantPast()));
        event->addPhoto(photo);
    }
    return event;
}

EventPtr Event::eventWithIPhotoRoll(const IPhotoRoll &roll)
{
    EventPtr event = create();
    ObjectManager &manager = ObjectManager::sharedManager();
    event->m_date = roll.rollDate();
    event->m_iPhotoId = roll.rollId();
    event->m_name = roll.rollName();
    event->addPhotos(manager.photosForIPhotoPhotos(roll.photos()));
    if (const IPhotoPhotoPtr key = roll.keyPhoto())
        if (const auto entry = manager.photoForIPhotoPhoto(*key); entry && *entry)
            event->m_keyPhoto = *entry;
    return event;
}

const QList<std::shared_ptr<Photo>> &Event::photos()
{
    std::stable_sort(m_photos.begin(), m_photos.end(),
                     [](const auto &a, const auto &b) { return a && b && a->compareByDate(*b) < 0; });
    return m_photos;
}

void Event::addPhoto(const std::shared_ptr<Photo> &photo)
{
    if (!photo || containsPhoto(m_photos, photo))
        return;
    m_photos.append(photo);
    photo->setEvent(shared_from_this());
}

void Event::addPhotos(const QList<std::shared_ptr<Photo>> &photos)
{
    for (const auto &photo : photos)
        addPhoto(photo);
}

void Event::removePhoto(const std::shared_ptr<Photo> &photo)
{
    if (!photo)
        return;
    photo->setEvent(nullptr);
    m_photos.removeIf([&](const auto &member) { return member && member->objectId() == photo->objectId(); });
}

std::shared_ptr<Photo> Event::photoAtIndex(int index)
{
    const auto &sorted = photos();
    return (index >= 0 && index < sorted.size()) ? sorted.at(index) : nullptr;
}

QList<std::shared_ptr<Tag>> Event::tags() const
{
    platform::OrderedSet<std::shared_ptr<Tag>, RecordHash, RecordEqual> tags;
    for (const auto &photo : m_photos)
        if (photo)
            for (const auto &tag : photo->tags())
                tags.addObject(tag);
    return tags.allObjects();
}

QList<std::shared_ptr<Box>> Event::untaggedBoxes() const
{
    QList<std::shared_ptr<Box>> boxes;
    for (const auto &photo : m_photos)
        if (photo)
            for (const auto &box : photo->boxes())
                if (!box->isTagged() && !box->trash())
                    boxes.append(box);
    return boxes;
}

QColor Event::strokeColorForIndex(int color)
{
    return colorsForIndex(color).stroke;
}

QColor Event::fillColorForIndex(int color)
{
    return colorsForIndex(color).fill;
}

KXImage Event::image() const
{
    const std::shared_ptr<Photo> source = m_keyPhoto ? m_keyPhoto : (m_photos.isEmpty() ? nullptr : m_photos.first());
    if (!source)
        return KXImage();
    const platform::BitmapImageRep fast
        = ObjectManager::sharedManager().fastPhotoGridThumbnailBitmapImageRepForPhoto(source);
    if (!fast)
        return KXImage();
    KXImage thumbnail = KXImage::imageWithRep(fast);
    thumbnail.setFlipped(true);
    const QRectF cut = iconSourceRect(thumbnail.size());
    KXImage icon {platform::Image(cut.size())};
    icon.lockFocus();
    thumbnail.drawInRect(QRectF(QPointF(0, 0), cut.size()), cut, platform::CompositingOperation::Copy, 1.0);
    icon.unlockFocus();
    return icon;
}

QRectF Event::iconSourceRect(const QSizeF &thumbnailSize)
{
    // Single precision, as the icons were always cut; along the longer side the offset is taken from that
    // side, so a non-square thumbnail is cut a little past its centre (icons made so far look that way).
    const float w = float(thumbnailSize.width()), h = float(thumbnailSize.height());
    const float scale = 1.8f;
    const float side = std::min(w, h) / scale;
    float x, y;
    if (w >= h) {
        x = (w - h) / 2 + w * (1 - 1 / scale) / 2;
        y = h * (1 - 1 / scale) / 2;
    } else {
        x = w * (1 - 1 / scale) / 2;
        y = (h - w) / 2 + h * (1 - 1 / scale) / 2;
    }
    return QRectF(x, y, side, side);
}

void Event::breakRelations()
{
    m_photos.clear();
    m_keyPhoto.reset();
}

// --- Archive ------------------------------------------------------------------------------------------------

void Event::registerCodableClass()
{
    platform::CodableRegistry::registerClass(QStringLiteral("Event"), [] { return platform::CodablePtr(new Event); });
}

void Event::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    encodeNumberAsDouble(coder, m_eventId, QStringLiteral("EventId"));
    encodeNumberAsDouble(coder, numberOrNil(m_iPhotoId), QStringLiteral("IPhotoId"));
    encodeDateAsTimeInterval(coder, m_date, QStringLiteral("Date"));
    coder.encodeObject(m_name, QStringLiteral("Name"));
    encodeIntCustom(coder, m_color, QStringLiteral("Color"));
    encodeCollection(coder, objectIdsOf(m_photos), QStringLiteral("PhotoIds"));
    if (m_keyPhoto)
        encodeNumberAsDouble(coder, m_keyPhoto->objectId(), QStringLiteral("KeyPhotoId"));
}

void Event::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_eventId = decodeRecordIdentifierForKey(coder, QStringLiteral("EventId"));
    if (ObjectManager::sharedManager().archiveVersion() >= ARCHIVE_VERSION_2) {
        // An absent roll identifier reads as -1 and stays -1 (it is written back as -1).
        const double iPhotoId = decodeNumberAsDoubleForKey(coder, QStringLiteral("IPhotoId"));
        m_iPhotoId = std::isfinite(iPhotoId) ? iPhotoId : -1.0;
        m_date = decodeDateAsTimeIntervalForKey(coder, QStringLiteral("Date"));
        m_photoIds = decodeArrayForKey(coder, QStringLiteral("PhotoIds"));
        m_keyPhotoId = decodeRecordReferenceForKey(coder, QStringLiteral("KeyPhotoId"));
    } else {
        bool present = false;
        const double iPhotoId = coder.decodeNumber(QStringLiteral("IPhotoId"), &present);
        m_iPhotoId = present && std::isfinite(iPhotoId) ? std::optional<double>(iPhotoId) : std::nullopt;
        m_date = decodeOldLayoutDateForKey(coder, QStringLiteral("Date"));
        m_photos = coder.decodeArrayOfObjects<Photo>(QStringLiteral("Photos"));
        m_keyPhoto = coder.decodeObjectOfClass<Photo>(QStringLiteral("KeyPhoto"));
    }
    m_name = coder.decodeString(QStringLiteral("Name"));
    m_color = coder.decodeInt32(QStringLiteral("Color"));
}

void Event::rebuildObjectReferences()
{
    for (const auto &photo : recordsOfClassForObjectIds<Photo>(m_photoIds))
        if (!containsPhoto(m_photos, photo))
            m_photos.append(photo);
    if (m_keyPhotoId != -1)
        if (const RecordLookup *lookup = RecordLookup::shared())
            m_keyPhoto = std::dynamic_pointer_cast<Photo>(lookup->objectForId(m_keyPhotoId));
    m_photoIds.clear();
    m_keyPhotoId = -1;
}
