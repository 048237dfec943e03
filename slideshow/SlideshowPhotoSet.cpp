/*
 * Keeps an ordered list of photos with a cursor that the preview steps through, and saves and
 * restores both. Moves go through setCurrentIndex, which tells observers that the ability to step
 * either way may have changed. The archive holds object ids and a template number instead of the
 * objects; initWithCoder looks the photos up again at once, while the template waits for
 * SlideshowManager to resolve its number after the whole archive is read.
 */
#include "SlideshowPhotoSet.h"

#include "SlideshowManager.h"
#include "SlideshowTemplate.h"
#include "SlideshowTitlePhoto.h"
#include "SmartArchiveLayout.h"

#include <KXCoderAdditions.h>

#include <Clock.h>
#include <Dates.h>
#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>

namespace {
const QString kCanSelectNext = QStringLiteral("canSelectNext");
const QString kCanSelectPrevious = QStringLiteral("canSelectPrevious");
} // namespace

// Puts a title card made from the name in front, so the given photos start at index 1: three
// photos make a list of four. The template is held weakly, since templates keep their own sets and
// a strong pointer back would keep both alive forever.
SlideshowPhotoSet::SlideshowPhotoSet(const std::shared_ptr<SlideshowTemplate> &slideshowTemplate,
                                     const QList<PhotoPtr> &photos, const QString &name)
    : m_creationDate(platform::Clock::current().now())
    , m_name(name)
    , m_template(slideshowTemplate)
{
    m_photos.reserve(photos.size() + 1);
    m_photos.append(SlideshowTitlePhoto::createWithName(name));
    m_photos.append(photos);
}

SlideshowPhotoSet::SlideshowPhotoSet()
    : m_creationDate(platform::Clock::current().now())
{ }

void SlideshowPhotoSet::registerCodableClass()
{
    platform::registerCodableClass<SlideshowPhotoSet>(QStringLiteral("SlideshowPhotoSet"));
}

// Both tests run in unsigned arithmetic: from "before the first" the next index is 0, and index 0 has no
// previous one.
bool SlideshowPhotoSet::canSelectNext() const
{
    // With five photos, index 4 gives 5 < 5 and stops. Stepping back from index 0 wraps to
    // 4294967295, which is not below 5 either, so one comparison covers both ends.
    return !m_photos.isEmpty() && quint32(m_currentIndex + 1) < quint32(m_photos.size());
}

bool SlideshowPhotoSet::canSelectPrevious() const
{
    return !m_photos.isEmpty() && quint32(m_currentIndex - 1) < quint32(m_photos.size());
}

// Checks before moving, so at the end it returns null and leaves the cursor on the last photo.
// previousPhoto does the same at the start.
PhotoPtr SlideshowPhotoSet::nextPhoto()
{
    if (!canSelectNext())
        return nullptr;
    setCurrentIndex(m_currentIndex + 1);
    return m_photos.at(qsizetype(m_currentIndex));
}

PhotoPtr SlideshowPhotoSet::previousPhoto()
{
    if (!canSelectPrevious())
        return nullptr;
    setCurrentIndex(m_currentIndex - 1);
    return m_photos.at(qsizetype(m_currentIndex));
}

// Moves the cursor as well as returning the photo. An index out of range gives null and leaves the
// position unchanged.
PhotoPtr SlideshowPhotoSet::photoAtIndex(quint32 index)
{
    if (index >= quint32(m_photos.size()))
        return nullptr;
    setCurrentIndex(index);
    return m_photos.at(qsizetype(index));
}

void SlideshowPhotoSet::setViewed(bool viewed)
{
    changeValueForKey(QStringLiteral("viewed"), [&] { m_viewed = viewed; });
}

// Stores the index unchecked; the callers in this class test the range first. Both keys are
// announced before the change because one move can alter both answers, for instance on leaving the
// first photo.
void SlideshowPhotoSet::setCurrentIndex(quint32 index)
{
    willChangeValueForKey(kCanSelectNext);
    willChangeValueForKey(kCanSelectPrevious);
    m_currentIndex = index;
    didChangeValueForKey(kCanSelectPrevious);
    didChangeValueForKey(kCanSelectNext);
}

void SlideshowPhotoSet::setRating(bool rating)
{
    changeValueForKey(QStringLiteral("rating"), [&] { m_rating = rating; });
}

void SlideshowPhotoSet::setSlideshowTemplate(const std::shared_ptr<SlideshowTemplate> &slideshowTemplate)
{
    m_template = slideshowTemplate;
}

// Recognises title cards by type, not by position, so a card anywhere in the list is left out. The
// manager compares sets through this.
QList<PhotoPtr> SlideshowPhotoSet::photosWithoutTitleCards() const
{
    QList<PhotoPtr> photos;
    for (const PhotoPtr &photo : m_photos)
        if (!std::dynamic_pointer_cast<SlideshowTitlePhoto>(photo))
            photos.append(photo);
    return photos;
}

QString SlideshowPhotoSet::description() const
{
    return QStringLiteral("Name = %1, created %2, viewed=%3, encoded=%4")
        .arg(m_name, m_creationDate.toString(Qt::ISODate))
        .arg(int(m_viewed))
        .arg(int(m_encoded));
}

// Answers for the keys this class announces plus the name, computing the two step keys from the
// cursor on each call.
QVariant SlideshowPhotoSet::valueForKey(const QString &key) const
{
    if (key == kCanSelectNext)
        return canSelectNext();
    if (key == kCanSelectPrevious)
        return canSelectPrevious();
    if (key == QLatin1String("rating"))
        return m_rating;
    if (key == QLatin1String("viewed"))
        return m_viewed;
    if (key == QLatin1String("name"))
        return m_name;
    return {};
}

void SlideshowPhotoSet::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    encodeBoolCustom(coder, m_viewed, QStringLiteral("Viewed"));
    encodeBoolCustom(coder, m_encoded, QStringLiteral("Encoded"));
    // The unsigned cursor travels as a signed int: the position before the first photo,
    // 4294967295, is stored as -1, and the cast in initWithCoder turns it back.
    encodeIntCustom(coder, int(m_currentIndex), QStringLiteral("CurrentIndex"));
    encodeBoolCustom(coder, m_rating, QStringLiteral("Rating"));
    encodeFloatCustom(coder, m_hiddenRating, QStringLiteral("HiddenRating"));
    encodeDateAsTimeInterval(coder, m_creationDate, QStringLiteral("CreationDate"));
    coder.encodeString(m_name, QStringLiteral("Name"));
    // The number comes from the shared manager's map, which must be up to date. A set whose
    // template is gone or not numbered stores -1.
    coder.encodeDouble(SlideshowManager::sharedManager().templateIdForTemplate(m_template.lock()),
                       QStringLiteral("Template"));
    encodeArrayAsObjectIds(coder, m_photos, QStringLiteral("Photos"));
}

void SlideshowPhotoSet::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_viewed = coder.decodeBool(QStringLiteral("Viewed"));
    m_encoded = coder.decodeBool(QStringLiteral("Encoded"));
    m_currentIndex = quint32(coder.decodeInt32(QStringLiteral("CurrentIndex")));
    m_rating = coder.decodeBool(QStringLiteral("Rating"));
    m_hiddenRating = coder.decodeFloat(QStringLiteral("HiddenRating"));
    // Read before the photos, because a title card among them is built from this name.
    m_name = coder.decodeString(QStringLiteral("Name"));
    m_photos.clear();
    // This layout stores the template and photos as objects, so they are decoded directly and no
    // number is left to resolve.
    if (smartArchiveUsesOlderLayout()) {
        m_creationDate = decodeOldLayoutDateForKey(coder, QStringLiteral("CreationDate"));
        m_template = coder.decodeObjectOfClass<SlideshowTemplate>(QStringLiteral("Template"));
        m_photos = coder.decodeArrayOfObjects<Photo>(QStringLiteral("Photos"));
        return;
    }
    m_creationDate = decodeDateAsTimeIntervalForKey(coder, QStringLiteral("CreationDate"));
    bool present = false;
    const double templateId = coder.decodeNumber(QStringLiteral("Template"), &present);
    // Only remembered here, as the templates may not have been decoded yet. A missing number
    // becomes -1, which templateForId answers with null.
    m_archivedTemplateId = present ? templateId : -1;
    // The title card has no record in the library: it comes back where it stood, made from the set's name,
    // so the saved position still names the same photo.
    const RecordLookup *lookup = RecordLookup::shared();
    for (const QVariant &value : decodeArrayForKey(coder, objectIdsKey(QStringLiteral("Photos")))) {
        const int type = value.typeId();
        if (type != QMetaType::Double && type != QMetaType::LongLong && type != QMetaType::Int)
            continue;
        const double identifier = value.toDouble();
        if (identifier == SlideshowTitlePhoto::kTitlePhotoId) {
            m_photos.append(SlideshowTitlePhoto::createWithName(m_name));
            continue;
        }
        // A photo no longer in the library is dropped from the set, as is an id that belongs to
        // another kind of record. Without a lookup only title cards come back.
        if (auto photo = std::dynamic_pointer_cast<Photo>(lookup ? lookup->objectForId(identifier) : nullptr))
            m_photos.append(photo);
    }
}
