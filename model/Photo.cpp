/*
 * Implements a photo record: its making from a file or an iPhoto entry, its setters, its picture
 * and thumbnail lookup, and its archive form. Most stored values live in m_fields, while the
 * identifier, rotation and degrees are also kept in the photo itself, so both copies must change
 * together. Setters tell the search index of what concerns it, and many stamp the modification
 * date. Pictures are reached through alias files named after the photo's identifier, so the
 * identifier must be set first. Reading an archive takes two steps: initWithCoder takes the
 * values, then rebuildObjectReferences turns stored identifiers into links.
 */
#include "Photo.h"

#include "BitmapContext.h"
#include "Box.h"
#include "Event.h"
#include "Group.h"
#include "IPhotoPhoto.h"
#include "KXCoderAdditions.h"
#include "KXImageAdditions.h"
#include "LibraryFolders.h"
#include "Metadata.h"
#include "ObjectManager.h"
#include "PhotoSearchIndex.h"
#include "PictureServices.h"
#include "ShellHooks.h"
#include "Tag.h"
#include "Utilities.h"

#include "Dates.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

// The thumbnail file is at most this large; larger images come from the picture itself.
constexpr float KXThumbMaxSize = 360.0f;

// These keys name the changes made in the box and tag methods below, and valueForKey answers them
// with the counts.
const QString BoxesKey = QStringLiteral("boxes");
const QString TagsKey = QStringLiteral("tags");

// Gives -1 when a is lower and 1 when b is lower. It needs only the less-than operator, and values
// neither of which is lower count as equal, giving 0.
template<class T> int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Values read from a library are checked as they are read: one out of range counts as absent, as 0.

// Width over height: a positive number whose inverse (the ratio turned a quarter) is a number too.
float aspectRatioFromArchive(float ratio)
{
    // The last test matters for tiny ratios: 1e-40 is finite and positive, but its inverse does
    // not fit a float, so it becomes 0. An ordinary 1.5 passes unchanged.
    return std::isfinite(ratio) && ratio > 0 && std::isfinite(1.0f / ratio) ? ratio : 0.0f;
}

int rotationFromArchive(int rotation)
{
    return rotation >= 0 && rotation <= 3 ? rotation : 0;
}

float rotatedDegreesFromArchive(float degrees)
{
    return degrees >= 0 && degrees <= 360 ? degrees : 0.0f; // NaN fails both tests
}

std::optional<double> iPhotoIdFromArchive(double iPhotoId, bool present)
{
    // Absent is nullopt here, not 0, because 0 would be taken as an identifier.
    return present && std::isfinite(iPhotoId) ? std::optional<double>(iPhotoId) : std::nullopt;
}

} // namespace

Photo::Photo()
{
    m_fields.write().m_owner = this;
}

// Writes the identifier in both places. The archive is written from the copy in m_fields, so
// changing only m_photoId would save the old one. The search index is not told here; setPhotoId
// does that.
void Photo::storePhotoId(std::optional<double> photoId)
{
    m_photoId = photoId;
    m_fields.write().m_photoId = photoId;
}

// Keeps both copies of the rotation equal: the drawing code reads m_rotation, the archive the one
// in m_fields. It neither changes the degrees nor stamps the photo.
void Photo::storeRotation(int rotation)
{
    m_rotation = rotation;
    m_fields.write().m_rotation = rotation;
}

void Photo::storeRotatedDegrees(float degrees)
{
    m_rotatedDegrees = degrees;
    m_fields.write().m_rotatedDegrees = degrees;
}

PhotoPtr Photo::create()
{
    PhotoPtr photo = std::make_shared<Photo>(Made {});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Fields &fields = photo->m_fields.write();
    fields.m_metaModDate = now;
    fields.m_modDate = now;
    // The distant past stands for no date, as numberForDate and setFaceDetected also treat it.
    fields.m_dateUploaded = platform::distantPast();
    photo->setFaceDetected(false); // also dates the detection at creation time
    photo->m_fields.write().m_event = Event::emptyEvent();
    return photo;
}

PhotoPtr Photo::createWithPath(const QString &path)
{
    PhotoPtr photo = create();
    // The identifier comes before the alias is written, because aliasImagePath builds the file
    // name from it.
    photo->storePhotoId(ObjectManager::sharedManager().nextObjectId());
    PictureServices &services = PictureServices::current();
    const QString resolved = services.resolveAlias(path);
    photo->m_metadata = Metadata::metadataFromPath(resolved);
    services.writeAlias(photo->aliasImagePath(), resolved);
    photo->setDate(photo->m_metadata->dateCreated().value_or(QDateTime()));
    // Called for their side effects: imagePath remembers the picture's file name and whether it
    // exists, thumbExists whether there is a thumbnail.
    photo->imagePath();
    photo->thumbExists();
    return photo;
}

PhotoPtr Photo::photoWithIPhotoPhoto(const IPhotoPhoto &image)
{
    if (image.imagePath().isEmpty())
        return nullptr;
    PhotoPtr photo = create();
    photo->storePhotoId(ObjectManager::sharedManager().nextObjectId());
    PictureServices &services = PictureServices::current();
    const QString picture = services.resolveAlias(image.imagePath());
    photo->m_metadata = Metadata::metadataFromPath(picture);
    // Without an alias the picture could not be found again, so no photo is returned. The
    // thumbnail's alias below is optional, and its failure is passed over.
    if (!services.writeAlias(photo->aliasImagePath(), picture))
        return nullptr;
    if (!image.thumbPath().isEmpty())
        services.writeAlias(photo->aliasThumbPath(), services.resolveAlias(image.thumbPath()));
    // In this order: the rating comes after the modification date and stamps it, so a new photo counts as
    // modified now (the sharing service's auto-share embargo starts from it).
    photo->setAspectRatio(float(image.aspectRatio().value_or(0.0)));
    photo->setCaption(image.caption());
    photo->setComment(image.comment());
    photo->setDate(image.date());
    photo->setGuid(image.guid());
    photo->setiPhotoId(image.photoId());
    photo->setMetaModDate(image.metaModDate());
    photo->setModDate(image.modDate());
    // The conversion cuts off fractions, so 3.9 becomes 3; a missing rating becomes 0.
    photo->setRating(int(image.rating().value_or(0.0)));
    photo->setDateUploaded(platform::distantPast());
    photo->imagePath();
    photo->thumbExists();
    return photo;
}

void Photo::setPhotoId(std::optional<double> photoId)
{
    // The index hears of the move while the photo still carries its old identifier; setDate keeps
    // the same order for the old date.
    PhotoSearchIndex::photoMoving(*this);
    storePhotoId(photoId);
}

void Photo::setTrash(bool trash)
{
    m_fields.write().m_trash = trash;
    // Here the index is told after the change, so the photo already shows its new trash state.
    PhotoSearchIndex::photoJoinedOrLeft(*this);
}

void Photo::setDate(const QDateTime &date)
{
    PhotoSearchIndex::photoMoving(*this);
    m_fields.write().m_date = date;
    // Kept beside the date so that compareByDate compares plain integers. Both must be set
    // together, which is why initWithCoder also goes through setDate.
    m_dateNumber = numberForDate(date);
}

qint64 Photo::numberForDate(const QDateTime &date)
{
    // An invalid date and the distant past both give UndatedNumber, so undated photos compare as
    // equal by date.
    return date.isValid() && !platform::isDistantPast(date) ? date.toMSecsSinceEpoch() : UndatedNumber;
}

void Photo::stamp()
{
    // Overwrites the modification date with the present moment in UTC. Setters for captions,
    // ratings, tags and the like end here; setPhotoId, setTrash, setDate and setRotatedDegrees do
    // not. Code that restores a stored modification date must set it after any stamping setter or
    // write the fields directly.
    m_fields.write().m_modDate = QDateTime::currentDateTimeUtc();
}

void Photo::setCaption(const QString &caption)
{
    m_fields.write().m_caption = caption;
    stamp();
}

void Photo::setComment(const QString &comment)
{
    m_fields.write().m_comment = comment;
    stamp();
}

void Photo::setRating(int rating)
{
    m_fields.write().m_rating = rating;
    stamp();
}

void Photo::setInterestingness(float value)
{
    m_interestingness = value;
    stamp();
}

void Photo::setFaceDetected(bool detected)
{
    m_fields.write().m_faceDetected = detected;
    // Dated only when there is no real date yet, so later calls, with true or false, keep the
    // first detection date.
    if (!m_fields.read().m_dateDetected.isValid() || platform::isDistantPast(m_fields.read().m_dateDetected))
        m_fields.write().m_dateDetected = QDateTime::currentDateTimeUtc();
    stamp();
}

void Photo::setRotation(int rotation)
{
    const int previous = m_rotation.load();
    // An unchanged rotation returns before the stamp and before the object manager is told.
    if (rotation == previous)
        return;
    storeRotation(rotation);
    // Must follow storeRotation, because directionInDegrees reads the new code: going from 0 to 1
    // stores 90 degrees. Finer degrees set before are replaced.
    storeRotatedDegrees(directionInDegrees());
    // Passes the previous code along, since the photo now holds only the new one. shared_from_this
    // needs the photo to be owned by a shared pointer already.
    ObjectManager::sharedManager().photoWasRotated(shared_from_this(), previous);
    stamp();
}

void Photo::setRotatedDegrees(float degrees)
{
    // Holds the value within 0 to 360: -15 becomes 0 and 400 becomes 360. It does not wrap around,
    // so 360 stays 360. The quarter-turn code is left alone.
    if (degrees <= 0)
        storeRotatedDegrees(0);
    else if (degrees > 360)
        storeRotatedDegrees(360);
    else
        storeRotatedDegrees(degrees);
}

int Photo::quarterTurnsBetween(int fromRotation, int toRotation)
{
    // Codes outside 0..3 show the picture as stored, like 0.
    const auto quarters = [](int code) { return code >= 0 && code <= 3 ? code : 0; };
    // Adding 4 keeps the remainder from going negative, as C++ gives it the sign of the dividend.
    // From 3 to 1 is (1 - 3 + 4) % 4 = 2 turns; from 1 to 0 is 3.
    return (quarters(toRotation) - quarters(fromRotation) + 4) % 4;
}

float Photo::directionInDegrees() const
{
    switch (m_rotation.load()) {
    case 1:
        return 90.0f;
    case 2:
        return 180.0f;
    case 3:
        return 270.0f;
    default:
        return 0.0f;
    }
}

float Photo::rotatedAspectRatio() const
{
    const int code = m_rotation.load();
    // A quarter turn either way swaps width and height, so a ratio of 1.5 becomes about 0.67;
    // codes 0 and 2 leave it as stored.
    return (code == 1 || code == 3) ? 1.0f / m_fields.read().m_aspectRatio : m_fields.read().m_aspectRatio;
}

void Photo::setBoxes(const BoxSet &boxes)
{
    m_fields.write().m_boxes = boxes;
    stamp();
}

void Photo::addBox(const std::shared_ptr<Box> &box)
{
    // Tested before changeValueForKey, so a box already there causes no announced change and no
    // new modification date.
    if (!box || m_fields.read().m_boxes.containsObject(box))
        return;
    changeValueForKey(BoxesKey, [&] { m_fields.write().m_boxes.addObject(box); });
    stamp();
}

void Photo::removeBox(const std::shared_ptr<Box> &box)
{
    if (!box || !m_fields.read().m_boxes.containsObject(box))
        return;
    changeValueForKey(BoxesKey, [&] { m_fields.write().m_boxes.removeObject(box); });
    stamp();
}

void Photo::setTags(const TagCounts &tags)
{
    PhotoSearchIndex::tagsChanged();
    m_fields.write().m_tags = tags;
    stamp();
}

void Photo::addTag(const std::shared_ptr<Tag> &tag)
{
    PhotoSearchIndex::photoTagChanged(*this, tag.get());
    if (!tag)
        return;
    // No test for a tag already there, unlike addBox: the tags are a counted set, and adding one
    // again raises its count.
    changeValueForKey(TagsKey, [&] { m_fields.write().m_tags.addObject(tag); });
    stamp();
}

void Photo::removeTag(const std::shared_ptr<Tag> &tag)
{
    PhotoSearchIndex::photoTagChanged(*this, tag.get());
    if (!tag)
        return;
    // Takes away one occurrence, so a tag added twice is still there afterwards;
    // removeAllOccurrencesOfTag drops it whatever its count.
    changeValueForKey(TagsKey, [&] { m_fields.write().m_tags.removeObject(tag); });
    stamp();
}

void Photo::removeAllOccurrencesOfTag(const std::shared_ptr<Tag> &tag)
{
    PhotoSearchIndex::photoTagChanged(*this, tag.get());
    if (!tag || !m_fields.read().m_tags.containsObject(tag))
        return;
    changeValueForKey(TagsKey, [&] { m_fields.write().m_tags.removeAllOccurrences(tag); });
    stamp();
}

void Photo::setEvent(const std::shared_ptr<Event> &event)
{
    m_fields.write().m_event = event;
    stamp();
}

QString Photo::aliasImagePath() const
{
    return LibraryFolders::originalDir() + u'/' + LibraryFolders::identifierText(objectId()) + QStringLiteral(".jpg");
}

QString Photo::aliasThumbPath() const
{
    return LibraryFolders::thumbDir() + u'/' + LibraryFolders::identifierText(objectId()) + QStringLiteral(".jpg");
}

QString Photo::imagePath()
{
    // Reading the path also refreshes the remembered existence answer and file name, so this is
    // not a plain getter.
    const QString path = PictureServices::current().resolveAlias(aliasImagePath());
    // Only the picture an alias leads to names it: an alias that cannot be read leaves the name known before,
    // under which the photo shows as missing.
    if (imageExists())
        setLastKnownImageFileName(QFileInfo(path).fileName());
    return path;
}

QString Photo::lastKnownImageFileName() const
{
    std::lock_guard<std::mutex> lock(m_fileStateLock);
    return m_lastKnownImageFileName;
}

void Photo::setLastKnownImageFileName(const QString &name)
{
    std::lock_guard<std::mutex> lock(m_fileStateLock);
    m_lastKnownImageFileName = name;
}

void Photo::setImagePath(const QString &path)
{
    // The new alias replaces the old one in one step, so a failed write keeps the photo linked.
    PictureServices &services = PictureServices::current();
    services.writeAlias(aliasImagePath(), services.resolveAlias(path));
    // Views that draw the missing-picture mark from the remembered answer see the new file at once.
    imageExists();
    // The old thumbnail shows the former picture and thumbExists would go on accepting it, so it
    // goes before a new one is made.
    QFile::remove(aliasThumbPath());
    services.generateThumbForPhoto(shared_from_this());
    stamp();
}

QString Photo::thumbPath() const
{
    return PictureServices::current().resolveAlias(aliasThumbPath());
}

QString Photo::fdPath() const
{
    const QString path = LibraryFolders::thumbDir() + u'/' + LibraryFolders::identifierText(objectId())
        + QStringLiteral("-640fd.tiff");
    return PictureServices::current().resolveAlias(path);
}

bool Photo::imageExists()
{
    // Asks the file system and remembers the answer in m_cachedImageExists, which can be out of
    // date until the next call.
    const bool exists = PictureServices::current().isValidAlias(aliasImagePath());
    m_cachedImageExists = exists;
    return exists;
}

bool Photo::thumbExists()
{
    const bool exists = PictureServices::current().isValidFileOrAlias(aliasThumbPath());
    m_cachedThumbExists = exists;
    return exists;
}

std::shared_ptr<Metadata> Photo::metadata()
{
    {
        std::lock_guard<std::mutex> lock(m_fileStateLock);
        // Metadata held already is returned without touching the file, so a photo is normally read
        // once; setMetadata can replace it.
        if (m_metadata)
            return m_metadata;
    }
    // Read outside the lock (imagePath takes it); when two threads race, the first one read is kept.
    auto read = Metadata::metadataFromPath(imagePath());
    std::lock_guard<std::mutex> lock(m_fileStateLock);
    // Tested again, because another thread may have stored its result while the lock was free.
    // Every caller then gets the same object.
    if (!m_metadata)
        m_metadata = std::move(read);
    return m_metadata;
}

void Photo::setMetadata(const std::shared_ptr<Metadata> &metadata)
{
    std::lock_guard<std::mutex> lock(m_fileStateLock);
    m_metadata = metadata;
}

bool Photo::hasMetadata() const
{
    std::lock_guard<std::mutex> lock(m_fileStateLock);
    return bool(m_metadata);
}

Utilities::PhotoImageInfo Photo::imageInfo()
{
    Utilities::PhotoImageInfo info;
    info.photoId = objectId();
    info.imagePath = imagePath();
    info.rotation = rotation();
    info.rotatedDegrees = rotatedDegrees();
    // May read the picture file, when no metadata is held yet.
    info.exifData = metadata()->exifData();
    return info;
}

namespace {

KXImage withParent(KXImage image, std::optional<double> parentId)
{
    // An empty image is passed through unmarked, so callers need not test the result first.
    if (image)
        image.setParentId(parentId);
    return image;
}

} // namespace

KXImage Photo::redrawnFastThumbnail(const platform::BitmapImageRep &thumbnail)
{
    if (!thumbnail)
        return KXImage();
    const KXImage source = KXImage::imageWithRep(thumbnail);
    const platform::BitmapImageRep best = source.bestRepresentation();
    // Sized by the pixels of the best representation, so the copy keeps the full resolution. The
    // drawing between this call and endBitmapContext goes into the new bitmap, and the early
    // return below leaves no context to end.
    const platform::BitmapImageRep bitmap = startBitmapContextWithSize(QSizeF(best.pixelsWide(), best.pixelsHigh()));
    if (!bitmap)
        return KXImage();
    source.drawAtPoint(QPointF(0, 0), QRectF(), platform::CompositingOperation::Copy, 1.0);
    endBitmapContext(bitmap);
    return KXImage::imageWithRep(bitmap);
}

KXImage Photo::image()
{
    // The sources are tried from best to poorest: the picture, then the thumbnail file, then,
    // inside thumb, the object manager's grid thumbnail.
    if (!imageExists())
        return thumb();
    return withParent(Utilities::thumbnailFromPath(imagePath(), -1), m_photoId);
}

KXImage Photo::thumb()
{
    if (thumbExists())
        return withParent(Utilities::thumbnailFromPath(thumbPath(), -1), m_photoId);
    return redrawnFastThumbnail(
        ObjectManager::sharedManager().fastPhotoGridThumbnailBitmapImageRepForPhoto(shared_from_this()));
}

KXImage Photo::imageForMaxSize(float maxSize)
{
    KXImage result;
    // With a thumbnail on disk, a size of 300 is served from it, while 361 goes to the picture.
    // When neither branch applies, the grid thumbnail is redrawn, whatever size was asked.
    if (maxSize <= KXThumbMaxSize && thumbExists())
        result = Utilities::thumbnailFromPath(thumbPath(), int(maxSize));
    else if (imageExists())
        result = Utilities::thumbnailFromPath(imagePath(), int(maxSize));
    else
        result = redrawnFastThumbnail(
            ObjectManager::sharedManager().fastPhotoGridThumbnailBitmapImageRepForPhoto(shared_from_this()));
    return withParent(result, m_photoId);
}

platform::Image Photo::rotatedImageForMaxSize(float maxSize)
{
    const KXImage image = imageForMaxSize(maxSize);
    // An unturned photo skips the redraw. Otherwise the stored degrees are negated for the call,
    // so 90 is passed as -90.
    if (rotation() == 0)
        return image;
    return rotateImageByAngle(image, -rotatedDegrees());
}

void Photo::drawOverlayForPhotoRect(const QRectF &rect) const
{
    // At most one mark is drawn, and the missing picture goes before the waiting face detection.
    if (shouldDrawImageNotFoundOverlay())
        Utilities::drawImageNotFoundOverlayInRect(rect);
    else if (shouldDrawQueuedForFacialDetectionOverlay())
        Utilities::drawQueuedForFacialDetectionOverlayInRect(rect);
}

KXImage Photo::fsImageIsAnimating(bool animating)
{
    if (!animating)
        return thumb();
    // While animating, the grid bitmap is wrapped directly, with no thumbnail file looked up and
    // no redraw; the result is empty when there is no such bitmap.
    const platform::BitmapImageRep fast
        = ObjectManager::sharedManager().fastPhotoGridThumbnailBitmapImageRepForPhoto(shared_from_this());
    return fast ? KXImage::imageWithRep(fast) : KXImage();
}

QString Photo::searchString() const
{
    // Names, group names and addresses joined by blanks only, so that no punctuation of our own is found.
    QStringList parts;
    for (const auto &tag : m_fields.read().m_tags) {
        parts << tag->name();
        for (const auto &group : tag->groups())
            parts << group->name();
        parts << tag->emails();
    }
    // An empty QString equals a null one, so this drops both. Left in, they would put two blanks
    // in a row and break a search across neighbouring names.
    parts.removeAll(QString());
    return parts.join(u' ');
}

bool Photo::shouldDrawQueuedForFacialDetectionOverlay() const
{
    const ShellHooks &shell = ShellHooks::current();
    return (shell.facialDetectionRunning() || shell.importRunning()) && !m_fields.read().m_faceDetected;
}

QRectF Photo::masterBoxForImageSize(const QSizeF &size) const
{
    // Without boxes the start values come back as they are; callers ask hasBoxes first.
    float lowX = std::numeric_limits<float>::max(), lowY = std::numeric_limits<float>::max();
    float highX = 0, highY = 0;
    const float width = float(size.width()), height = float(size.height());
    for (const auto &box : m_fields.read().m_boxes) {
        // Face rectangles are fractions of the picture, scaled here to the size asked for. With a
        // size of 200 by 100, boxes (0.1, 0.2, 0.2, 0.4) and (0.5, 0.1, 0.3, 0.3) give lows of 20
        // and 10 and highs of 160 and 60: the rectangle (20, 10, 140, 50).
        const QRectF r = box->faceScaleRect();
        lowX = std::min(lowX, width * float(r.x()));
        lowY = std::min(lowY, height * float(r.y()));
        highX = std::max(highX, width * float(r.x() + r.width()));
        highY = std::max(highY, height * float(r.y() + r.height()));
    }
    return QRectF(lowX, lowY, highX - lowX, highY - lowY);
}

std::shared_ptr<Box> Photo::boxForPoint(const QPointF &point, const QRectF &photoRect) const
{
    // Where boxes overlap, the first one met in the set's order wins; boxes in the trash cannot be
    // hit.
    for (const auto &box : m_fields.read().m_boxes)
        if (!box->trash() && box->faceRectWithPhotoRect(photoRect).contains(point))
            return box;
    return nullptr;
}

int Photo::compareByObjectId(const Photo &other) const
{
    return compareValues(objectId(), other.objectId());
}

int Photo::compareByDate(const Photo &other) const
{
    return compareValues(m_dateNumber, other.m_dateNumber);
}

int Photo::compareByRatingDesc(const Photo &other) const
{
    return compareValues(m_fields.read().m_rating, other.rating());
}

int Photo::compareByInterestingnessDesc(const Photo &other) const
{
    return compareValues(m_interestingness, other.m_interestingness);
}

std::shared_ptr<Box> Photo::fsBox() const
{
    std::shared_ptr<Box> leftmost;
    // Picks the leftmost box without a tag. The strict comparison keeps the box met first when two
    // start at the same place, and the result is null when every box is tagged or there are none.
    for (const auto &box : m_fields.read().m_boxes)
        if (!box->isTagged() && (!leftmost || box->xOrigin() < leftmost->xOrigin()))
            leftmost = box;
    return leftmost;
}

QVariant Photo::valueForKey(const QString &key) const
{
    // Boxes and tags are answered with their counts, not with the records; other keys go to the
    // base class.
    if (key == BoxesKey)
        return m_fields.read().m_boxes.count();
    if (key == TagsKey)
        return m_fields.read().m_tags.count();
    return Observable::valueForKey(key);
}

void Photo::breakRelations()
{
    // Lets go of tags and event but leaves the boxes in place. Nothing is stamped or announced.
    m_fields.write().m_tags.removeAllObjects();
    m_fields.write().m_event.reset();
}

// --- Archive ------------------------------------------------------------------------------------------------

void Photo::registerCodableClass()
{
    // The factory makes a bare photo without the dates and event that create sets, since
    // initWithCoder fills the fields from the archive.
    platform::CodableRegistry::registerClass(QStringLiteral("Photo"), [] { return std::make_shared<Photo>(Made {}); });
}

void Photo::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    m_fields.read().encodeWithCoder(coder);
}

void Photo::Fields::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    // The key names here are those initWithCoder reads; changing one on one side alone would lose
    // that value for existing libraries.
    encodeNumberAsDouble(coder, numberOrNil(m_iPhotoId), QStringLiteral("iPhotoId"));
    encodeNumberAsDouble(coder, numberOrNil(m_photoId), QStringLiteral("PhotoId"));
    encodeFloatCustom(coder, m_aspectRatio, QStringLiteral("AspectRatio"));
    encodeStringCustom(coder, m_caption, QStringLiteral("Caption"));
    encodeStringCustom(coder, m_comment, QStringLiteral("Comment"));
    encodeDateAsTimeInterval(coder, m_date, QStringLiteral("Date"));
    encodeBoolCustom(coder, m_faceDetected, QStringLiteral("FaceDetected"));
    encodeStringCustom(coder, m_fileCRC, QStringLiteral("FileCRC"));
    encodeStringCustom(coder, m_guid, QStringLiteral("GUID"));
    encodeDateAsTimeInterval(coder, m_metaModDate, QStringLiteral("MetaModDate"));
    encodeDateAsTimeInterval(coder, m_modDate, QStringLiteral("ModDate"));
    encodeIntCustom(coder, m_rating, QStringLiteral("Rating"));
    encodeIntCustom(coder, m_rotation, QStringLiteral("Rotation"));
    encodeFloatCustom(coder, m_rotatedDegrees, QStringLiteral("RotatedDegrees"));
    encodeBoolCustom(coder, m_trash, QStringLiteral("Trash"));
    encodeDateAsTimeInterval(coder, m_dateUploaded, QStringLiteral("UploadDate"));
    encodeDateAsTimeInterval(coder, m_dateDetected, QStringLiteral("DetectedDate"));
    encodeStringCustom(coder, lastKnownImageFileName(), QStringLiteral("LastKnownImageFileName"));
    // The event is held weakly, so it may be gone; then no EventId is written.
    if (const auto event = m_event.lock())
        encodeNumberAsDouble(coder, event->objectId(), QStringLiteral("EventId"));
    encodeCountedSetAsObjectIds(coder, m_tags, QStringLiteral("Tags"));
    // Boxes, like the tags above, go out as identifiers, not as nested records, which is why
    // reading needs rebuildObjectReferences afterwards.
    encodeCollection(coder, objectIdsOf(m_boxes), QStringLiteral("BoxIds"));
}

void Photo::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // The newer layout stores links as identifiers, the older one nests the records themselves.
    // Both branches write the fields directly instead of calling the stamping setters, which would
    // replace the modification date just read with the present moment.
    if (ObjectManager::sharedManager().archiveVersion() >= ARCHIVE_VERSION_2) {
        const double iPhotoId = decodeNumberAsDoubleForKey(coder, QStringLiteral("iPhotoId"));
        // In this layout -1 means there is no iPhoto identifier; the older one reports absence
        // through the present flag.
        m_fields.write().m_iPhotoId = iPhotoIdFromArchive(iPhotoId, iPhotoId != -1);
        storePhotoId(decodeRecordIdentifierForKey(coder, QStringLiteral("PhotoId")));
        setDate(decodeDateAsTimeIntervalForKey(coder, QStringLiteral("Date")));
        m_fields.write().m_metaModDate = decodeDateAsTimeIntervalForKey(coder, QStringLiteral("MetaModDate"));
        m_fields.write().m_modDate = decodeDateAsTimeIntervalForKey(coder, QStringLiteral("ModDate"));
        m_fields.write().m_dateUploaded = decodeDateAsTimeIntervalForKey(coder, QStringLiteral("UploadDate"));
        m_fields.write().m_dateDetected = decodeDateAsTimeIntervalForKey(coder, QStringLiteral("DetectedDate"));
        // Identifiers wait here until rebuildObjectReferences, because the records they name may
        // not have been read yet. The older branch leaves m_archived unset, as its records come
        // directly from the coder.
        m_archived = std::make_unique<ArchivedRelations>();
        m_archived->eventId = decodeRecordReferenceForKey(coder, QStringLiteral("EventId"));
        m_archived->tags
            = countedIdentifiersFromArchive(decodeArrayForKey(coder, objectIdsKey(QStringLiteral("Tags"))),
                                            decodeArrayForKey(coder, objectCountsKey(QStringLiteral("Tags"))));
        m_archived->boxIds = identifiersFromArchive(decodeArrayForKey(coder, QStringLiteral("BoxIds")));
    } else {
        bool present = false;
        const double iPhotoId = coder.decodeNumber(QStringLiteral("iPhotoId"), &present);
        m_fields.write().m_iPhotoId = iPhotoIdFromArchive(iPhotoId, present);
        storePhotoId(decodeRecordIdentifierForKey(coder, QStringLiteral("PhotoId")));
        setDate(decodeOldLayoutDateForKey(coder, QStringLiteral("Date")));
        m_fields.write().m_metaModDate = decodeOldLayoutDateForKey(coder, QStringLiteral("MetaModDate"));
        m_fields.write().m_modDate = decodeOldLayoutDateForKey(coder, QStringLiteral("ModDate"));
        m_fields.write().m_dateUploaded = decodeOldLayoutDateForKey(coder, QStringLiteral("UploadDate"));
        // The older branch reads no detection date; with the distant past here, the next
        // setFaceDetected fills in the current time.
        m_fields.write().m_dateDetected = platform::distantPast();
        for (const auto &box : coder.decodeArrayOfObjects<Box>(QStringLiteral("Boxes")))
            m_fields.write().m_boxes.addObject(box);
        m_fields.write().m_event = coder.decodeObjectOfClass<Event>(QStringLiteral("Event"));
        m_fields.write().m_tags
            = platform::KeyedUnarchiver::toCountedSet<std::shared_ptr<Tag>, RecordHash, RecordEqual>(
                coder.decodeCountedSet(QStringLiteral("Tags")));
    }
    m_fields.write().m_aspectRatio = aspectRatioFromArchive(coder.decodeFloat(QStringLiteral("AspectRatio")));
    m_fields.write().m_caption = coder.decodeString(QStringLiteral("Caption"));
    m_fields.write().m_comment = coder.decodeString(QStringLiteral("Comment"));
    m_fields.write().m_fileCRC = coder.decodeString(QStringLiteral("FileCRC"));
    m_fields.write().m_guid = coder.decodeString(QStringLiteral("GUID"));
    m_fields.write().m_faceDetected = coder.decodeBool(QStringLiteral("FaceDetected"));
    m_fields.write().m_trash = coder.decodeBool(QStringLiteral("Trash"));
    m_fields.write().m_rating = coder.decodeInt32(QStringLiteral("Rating"));
    storeRotation(rotationFromArchive(coder.decodeInt32(QStringLiteral("Rotation"))));
    storeRotatedDegrees(rotatedDegreesFromArchive(coder.decodeFloat(QStringLiteral("RotatedDegrees"))));
    m_lastKnownImageFileName = coder.decodeString(QStringLiteral("LastKnownImageFileName"));
    // The archive does not hold this value, so it starts again from 0.
    m_interestingness = 0;
    // Both files are taken to exist until imageExists or thumbExists looks, which spares a disk
    // check for each photo while a library loads.
    m_cachedImageExists = true;
    m_cachedThumbExists = true;
    // Only a photo stored without a file name resolves its alias here. It needs a valid
    // identifier, from which the alias path is built.
    if (m_lastKnownImageFileName.isNull() && m_photoId && isRecordIdentifier(*m_photoId))
        imagePath();
}

void Photo::rebuildObjectReferences()
{
    PhotoSearchIndex::tagsChanged();
    // Moving the identifiers out makes the linking happen once: a second call finds nothing and
    // returns, and they are freed when this one ends.
    const std::unique_ptr<ArchivedRelations> archived = std::move(m_archived);
    if (!archived)
        return;
    Fields &fields = m_fields.write();
    populateCountedSetOfClass<Tag>(fields.m_tags, archived->tags);
    // The set's room taken once, instead of growing it box by box (a million photos link at once).
    const QList<std::shared_ptr<Box>> boxes = recordsOfClassForIdentifiers<Box>(archived->boxIds);
    fields.m_boxes.reserve(fields.m_boxes.count() + boxes.size());
    for (const auto &box : boxes)
        fields.m_boxes.addObject(box);
    // -1 means no event. The cast gives null when the identifier belongs to a record of another
    // class, so the photo then has no event; without a lookup the event stays as it was.
    if (archived->eventId != -1)
        if (const RecordLookup *lookup = RecordLookup::shared())
            fields.m_event = std::dynamic_pointer_cast<Event>(lookup->objectForId(archived->eventId));
}
