/*
 * Manages a face rectangle on a photo: places it in drawing coordinates, turns it with the photo,
 * cuts its face image to a file and archives the record. Archived values sit in a field block that
 * snapshots may share, so a write can switch the box to a new block; the identifier and the photo
 * are therefore also kept in the box itself for other threads. Image work runs through
 * createImages, which removes outdated files, cuts the missing ones and then prepares the grid
 * thumbnails. Loading takes two passes: initWithCoder reads values and identifiers, then
 * rebuildObjectReferences turns the identifiers into links.
 */
#include "Box.h"

#include "FacePictureCache.h"
#include "ImageFlip.h"
#include "KXCoderAdditions.h"
#include "KXImageAdditions.h"
#include "LibraryFolders.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "Tag.h"
#include "Utilities.h"

#include "Dates.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <mutex>

namespace {

// The platform's integral rectangle: the smallest whole-point rectangle that holds the given one.
QRectF integral(const QRectF &r)
{
    // Without this, an empty rectangle could be rounded out to a visible one. A face rectangle
    // never set has width 0 and so comes out null.
    if (r.width() <= 0 || r.height() <= 0)
        return QRectF();
    const double left = std::floor(r.x()), top = std::floor(r.y());
    // The far edges are rounded from the exact sum, not from the rounded origin: x 1.5 with width
    // 2 spans 1 to 4, so the width becomes 3.
    const double right = std::ceil(r.x() + r.width()), bottom = std::ceil(r.y() + r.height());
    return QRectF(left, top, right - left, bottom - top);
}

// Grows the rectangle about its centre by the factor.
template<class Real> void grow(Real &x, Real &y, Real &w, Real &h, Real scale)
{
    // Width 10 at scale 1.8 gives dw = 4: x moves back by 4 and the width becomes 18.
    const Real dw = (w * scale - w) / 2, dh = (h * scale - h) / 2;
    x -= dw;
    y -= dh;
    w += 2 * dw;
    h += 2 * dh;
}

// A face rectangle read from a library lies on the photo, in fractions of its sides: a little over the edge
// is let pass (a box dragged to the edge is snapped to whole points); an empty one, or one off the photo,
// counts as absent.
bool isFaceScaleRectOnPhoto(const QRectF &rect)
{
    // With this slack, x 0.6 and width 0.405 pass, ending at 1.005, while width 0.42 fails at
    // 1.02. UnsetX fails too, so an archived unset rectangle stays unset.
    constexpr double kSlack = 0.01;
    const auto within = [](double v, double low, double high) { return v >= low && v <= high; }; // NaN fails
    return within(rect.x(), -kSlack, 1 + kSlack) && within(rect.y(), -kSlack, 1 + kSlack) && rect.width() > 0
        && rect.width() <= 1 + kSlack && rect.height() > 0 && rect.height() <= 1 + kSlack
        && rect.x() + rect.width() <= 1 + kSlack && rect.y() + rect.height() <= 1 + kSlack;
}

} // namespace

Box::Box() = default;

namespace {

// Boxes share a few locks instead of one each: a lock of its own would add 40 bytes to each of millions of
// boxes, and it is only taken for a write on the main thread and a read on the face-image thread.
std::mutex &lockOf(const Box *box)
{
    static std::array<std::mutex, 64> locks;
    // Dividing by the alignment drops address bits that are the same for all boxes; with an
    // alignment of 16 they would leave only 4 of the 64 locks in use. Two boxes can share a lock
    // and std::mutex is not recursive, so never take a second box's lock while holding one.
    return locks[(reinterpret_cast<quintptr>(box) / alignof(std::max_align_t)) % locks.size()];
}

} // namespace

Box::Fields &Box::fieldsToWrite()
{
    // The lock covers only the possible switch to a new block and is released before the caller
    // assigns through the reference. A field that other threads read from the block needs the lock
    // for the whole write, as in setFaceScaleRect.
    const std::lock_guard lock(lockOf(this));
    return m_fields.write();
}

QRectF Box::faceScaleRectOnAnyThread() const
{
    const std::lock_guard lock(lockOf(this));
    return m_fields.read().m_faceScaleRect;
}

void Box::setBoxId(double boxId)
{
    m_boxId = boxId;
    fieldsToWrite().m_boxId = boxId;
}

void Box::setFaceScaleRect(const QRectF &rect)
{
    // Locks directly instead of calling fieldsToWrite, which would take the same lock again and
    // deadlock.
    const std::lock_guard lock(lockOf(this));
    m_fields.write().m_faceScaleRect = rect;
}

void Box::setPhoto(const std::shared_ptr<Photo> &photo)
{
    // Both copies must change together: photo() reads this one, while the archive is written from
    // the one in the fields.
    m_photo = photo;
    fieldsToWrite().m_photo = photo;
}

BoxPtr Box::create()
{
    BoxPtr box = std::make_shared<Box>(Made {});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Nobody else has the new box yet, so the block is written without the lock.
    Fields &fields = box->m_fields.write();
    fields.m_dateCreated = now;
    fields.m_dateModified = now;
    fields.m_dateUploaded = platform::distantPast();
    return box;
}

BoxPtr Box::createWithFaceScaleRect(const QRectF &rect, const std::shared_ptr<Photo> &photo,
                                    std::optional<double> boxId)
{
    BoxPtr box = create();
    box->setFaceScaleRect(rect);
    box->setPhoto(photo);
    box->setBoxId(boxId ? *boxId : ObjectManager::sharedManager().nextObjectId());
    return box;
}

QString Box::imagePathWithId(double boxId, double photoId)
{
    return LibraryFolders::iconDir() + u'/'
        + QStringLiteral("%1_%2.jpg")
              .arg(LibraryFolders::identifierText(photoId), LibraryFolders::identifierText(boxId));
}

QString Box::imagePath() const
{
    // Held in a local, so the photo cannot be destroyed between the null check and the use.
    const auto owner = photo();
    return imagePathWithId(m_boxId, owner ? owner->objectId() : qQNaN());
}

bool Box::imageExists() const
{
    return QFileInfo(imagePath()).isFile();
}

KXImage Box::image() const
{
    if (!hasFaceScaleRect())
        return KXImage();
    if (imageExists())
        return Utilities::thumbnailFromPath(imagePath(), -1);
    return Photo::redrawnFastThumbnail(ObjectManager::sharedManager().fastBoxGridThumbnailBitmapImageRepForBox(
        std::const_pointer_cast<Box>(shared_from_this())));
}

platform::Image Box::flippedImage() const
{
    const KXImage face = image();
    return face ? ::flippedImage(face) : platform::Image();
}

platform::Image Box::flippedImageByReferencingFile() const
{
    if (!hasFaceScaleRect())
        return platform::Image();
    if (!imageExists())
        return flippedImage();
    platform::Image face = platform::Image::imageByReferencingFile(imagePath());
    face.setFlipped(true);
    return face;
}

void Box::createImage() const
{
    createImages({std::const_pointer_cast<Box>(shared_from_this())});
}

void Box::createImages(const QList<BoxPtr> &boxes)
{
    // The boxes to cut, by photo, each photo's in one decode of its picture.
    QList<std::pair<std::shared_ptr<Photo>, QList<BoxPtr>>> byPhoto;
    for (const BoxPtr &box : boxes) {
        if (!box)
            continue;
        // The exchange reads and clears the mark in one step, so a mark set on another thread
        // after it survives for the next run. Removing the file makes imageExists false below,
        // which is what gets the face cut again.
        if (box->m_imageOutdated.exchange(false))
            QFile::remove(box->imagePath());
        const auto owner = box->photo();
        // Reads the rectangle under the lock; hasFaceScaleRect does not take it and is for the
        // main thread.
        if (!owner || box->faceScaleRectOnAnyThread().x() == UnsetX || box->imageExists())
            continue;
        // Boxes A and B on photo P, C on Q and A once more become P: A, B and Q: C, so two decodes
        // and no face cut twice.
        const auto same = std::find_if(byPhoto.begin(), byPhoto.end(), [&](const auto &p) { return p.first == owner; });
        if (same == byPhoto.end())
            byPhoto.append({owner, {box}});
        else if (!same->second.contains(box))
            same->second.append(box);
    }
    for (const auto &[owner, cut] : std::as_const(byPhoto)) {
        if (!owner->imageExists())
            continue;
        const Utilities::PhotoImageInfo info = owner->imageInfo();
        std::vector<QRectF> rects;
        for (const BoxPtr &box : cut)
            rects.push_back(box->faceScaleRectOnAnyThread());
        // Results are matched to boxes by position, so rects must keep the order of cut. A face
        // that could not be made is null and writes no file.
        const std::vector<KXImage> faces = Utilities::subImagesFromPhoto(info, rects);
        for (qsizetype i = 0; i < cut.size(); ++i)
            if (faces[size_t(i)])
                Utilities::saveIconImage(faces[size_t(i)], info, cut[i]->m_boxId);
    }
    // Runs after the files are written and for each box given, including those skipped above
    // because a file existed or the picture was missing.
    for (const BoxPtr &box : boxes)
        if (box)
            ObjectManager::sharedManager().prepareFastBoxGridThumbnailForBox(box);
}

void Box::recreateImage() const
{
    // createImages leaves an existing file alone, so it has to go first. The cached picture is
    // forgotten last, so that one cached from the old file in the meantime is dropped too.
    QFile::remove(imagePath());
    createImage();
    ObjectManager::sharedManager().facePictures().forget(m_boxId);
}

QRectF Box::faceScaleRectTurned(const QRectF &r, int quarterTurns)
{
    // C++ remainders keep the sign, so 4 is added: -1 becomes 3, one turn back being three
    // forward.
    switch (((quarterTurns % 4) + 4) % 4) {
    case 1: // the left edge becomes the top
        // (0.1, 0.2, 0.3, 0.4) becomes x = 1 - 0.2 - 0.4 = 0.4, y = 0.1, width 0.4, height 0.3.
        return QRectF(1.0 - r.y() - r.height(), r.x(), r.height(), r.width());
    case 2:
        return QRectF(1.0 - r.x() - r.width(), 1.0 - r.y() - r.height(), r.width(), r.height());
    case 3: // the top edge becomes the left
        return QRectF(r.y(), 1.0 - r.x() - r.width(), r.height(), r.width());
    default:
        return r;
    }
}

void Box::turnWithPhoto(int fromRotation, int toRotation)
{
    // Turning an unset rectangle would move the -999 out of x, and the box would then pass as
    // having a face.
    if (!hasFaceScaleRect())
        return;
    const auto same = [](const QRectF &a, const QRectF &b) {
        // Compares the sides exactly, as QRectF's own == lets small differences through.
        return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
    };
    // If the rectangle is no longer what the last turn left, it was changed in between, and the
    // series starts again from the present one.
    if (!m_turnStart || !same(m_turnStart->turned, faceScaleRect()))
        m_turnStart = std::make_unique<TurnStart>(TurnStart {faceScaleRect(), fromRotation, {}});
    // Computed from the stored first rectangle rather than the last result, so the rounding in 1 -
    // x - width does not add up over many turns.
    setFaceScaleRect(
        faceScaleRectTurned(m_turnStart->rect, Photo::quarterTurnsBetween(m_turnStart->rotation, toRotation)));
    m_turnStart->turned = faceScaleRect();
    markImageOutdated();
}

KXImage Box::fsImageIsAnimating(bool animating) const
{
    if (!animating)
        return image();
    const platform::BitmapImageRep fast = ObjectManager::sharedManager().fastBoxGridThumbnailBitmapImageRepForBox(
        std::const_pointer_cast<Box>(shared_from_this()));
    return fast ? KXImage::imageWithRep(fast) : KXImage();
}

QRectF Box::faceRectWithPhotoRect(const QRectF &p) const
{
    // With the photo at x 100 and 400 wide, a face at 0.25 starts at 100 + 400 x 0.25 = 200.
    const QRectF &f = m_fields.read().m_faceScaleRect;
    return integral(
        QRectF(p.x() + p.width() * f.x(), p.y() + p.height() * f.y(), p.width() * f.width(), p.height() * f.height()));
}

QPainterPath Box::bezierPathWithPhotoRect(const QRectF &photoRect) const
{
    QPainterPath path;
    path.addRoundedRect(faceRectWithPhotoRect(photoRect), KXRoundRectRadius, KXRoundRectRadius);
    return path;
}

QRectF Box::faceRectInPhotoRect(const QRectF &p) const
{
    const QRectF &f = m_fields.read().m_faceScaleRect;
    // Leaves out the photo's origin, so the result is relative to its top-left corner.
    return integral(QRectF(p.width() * f.x(), p.height() * f.y(), p.width() * f.width(), p.height() * f.height()));
}

QRectF Box::iconRectWithPhotoRect(const QRectF &photoRect) const
{
    const QRectF face = faceRectWithPhotoRect(photoRect);
    // Tries the factors 1.8, 1.7 down to 1.1 and takes the first, hence largest, that stays inside
    // the photo. If none fits, the face rectangle is returned unenlarged.
    for (int k = 8; k >= 1; --k) {
        double x = face.x(), y = face.y(), w = face.width(), h = face.height();
        grow(x, y, w, h, 1.0 + 0.1 * k);
        const QRectF candidate(x, y, w, h);
        if (photoRect.contains(candidate))
            return candidate;
    }
    return face;
}

QRectF Box::iconScaleRectForFaceScaleRect(const QRectF &faceScaleRect)
{
    const float x0 = float(faceScaleRect.x()), y0 = float(faceScaleRect.y());
    const float w0 = float(faceScaleRect.width()), h0 = float(faceScaleRect.height());
    float x = x0, y = y0, w = w0, h = h0;
    for (int k = 8; k >= 1; --k) {
        float cx = x0, cy = y0, cw = w0, ch = h0;
        grow(cx, cy, cw, ch, float(k) * 0.1f + 1.0f);
        // Tests only the top-left corner and the size; an overrun on the right or at the bottom is
        // cut below. (0.75, 0.4, 0.2, 0.2) at 1.8 becomes (0.67, 0.32, 0.36, 0.36), which passes
        // although it ends at 1.03.
        if (cx >= 0 && cy >= 0 && cw <= 1.0f && ch <= 1.0f) {
            x = cx, y = cy, w = cw, h = ch;
            break;
        }
    }
    // Shrinks both sides by the same ratio to keep the proportions: the 0.36 square at x 0.67
    // becomes a 0.33 square. The second cut can only shrink further, so it does not undo this one.
    if (x + w > 1.0f) {
        const float clipped = 1.0f - x;
        h *= clipped / w;
        w = clipped;
    }
    if (y + h > 1.0f) {
        const float clipped = 1.0f - y;
        w *= clipped / h;
        h = clipped;
    }
    return QRectF(x, y, w, h);
}

// --- Archive ------------------------------------------------------------------------------------------------

void Box::registerCodableClass()
{
    platform::CodableRegistry::registerClass(QStringLiteral("Box"), [] { return std::make_shared<Box>(Made {}); });
}

void Box::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    m_fields.read().encodeWithCoder(coder);
}

void Box::Fields::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    encodeNumberAsDouble(coder, m_boxId, QStringLiteral("BoxId"));
    coder.encodeRect(m_faceScaleRect, QStringLiteral("FaceScaleRect"));
    encodeBoolCustom(coder, m_trash, QStringLiteral("Trash"));
    // The photo and the tag are stored by identifier only; a link that is empty or whose record is
    // gone leaves its key out.
    if (const auto owner = m_photo.lock())
        encodeNumberAsDouble(coder, owner->objectId(), QStringLiteral("PhotoId"));
    if (const auto named = m_tag.lock())
        encodeNumberAsDouble(coder, named->objectId(), QStringLiteral("TagId"));
    encodeDateAsTimeInterval(coder, m_dateCreated, QStringLiteral("CreatedDate"));
    encodeDateAsTimeInterval(coder, m_dateModified, QStringLiteral("ModifiedDate"));
    encodeDateAsTimeInterval(coder, m_dateUploaded, QStringLiteral("UploadDate"));
    encodeBoolCustom(coder, m_imageBeingCreated, QStringLiteral("ImageBeingCreated"));
}

void Box::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // A box being read is no other thread's yet: its fields are written without the lock.
    Fields &fields = m_fields.write();
    // Sets the box's own copy along with the archived one, as setBoxId does.
    m_boxId = fields.m_boxId = decodeRecordIdentifierForKey(coder, QStringLiteral("BoxId"));
    // Newer archives name the photo and tag by identifier, to be linked later. Older ones hold the
    // objects themselves, so the links are set at once and the identifiers stay -1, which makes
    // rebuildObjectReferences leave those links alone.
    if (ObjectManager::sharedManager().archiveVersion() >= ARCHIVE_VERSION_2) {
        fields.m_dateCreated = decodeDateAsTimeIntervalForKey(coder, QStringLiteral("CreatedDate"));
        fields.m_dateModified = decodeDateAsTimeIntervalForKey(coder, QStringLiteral("ModifiedDate"));
        fields.m_dateUploaded = decodeDateAsTimeIntervalForKey(coder, QStringLiteral("UploadDate"));
        m_photoId = decodeRecordReferenceForKey(coder, QStringLiteral("PhotoId"));
        m_tagId = decodeRecordReferenceForKey(coder, QStringLiteral("TagId"));
    } else {
        fields.m_dateCreated = decodeOldLayoutDateForKey(coder, QStringLiteral("CreatedDate"));
        fields.m_dateModified = decodeOldLayoutDateForKey(coder, QStringLiteral("ModifiedDate"));
        fields.m_dateUploaded = decodeOldLayoutDateForKey(coder, QStringLiteral("UploadDate"));
        m_photo = fields.m_photo = coder.decodeObjectOfClass<Photo>(QStringLiteral("Photo"));
        fields.m_tag = coder.decodeObjectOfClass<Tag>(QStringLiteral("Tag"));
    }
    const QRectF rect = coder.decodeRect(QStringLiteral("FaceScaleRect"));
    // A missing key and a rectangle off the photo both end as the unset rectangle, so the box
    // loads but counts as having no face rectangle.
    fields.m_faceScaleRect = coder.containsValueForKey(QStringLiteral("FaceScaleRect")) && isFaceScaleRectOnPhoto(rect)
        ? rect
        : QRectF(UnsetX, 0, 0, 0);
    fields.m_trash = coder.decodeBool(QStringLiteral("Trash"));
    m_isHovered = false;
    fields.m_imageBeingCreated = coder.decodeBool(QStringLiteral("ImageBeingCreated"));
}

void Box::rebuildObjectReferences()
{
    // Linked while the library is being read, before any other thread has the box: no lock.
    if (const RecordLookup *lookup = RecordLookup::shared()) {
        // An identifier that belongs to another kind of record fails the cast and leaves the link
        // empty.
        if (m_photoId != -1)
            m_photo = m_fields.write().m_photo = std::dynamic_pointer_cast<Photo>(lookup->objectForId(m_photoId));
        if (m_tagId != -1)
            m_fields.write().m_tag = std::dynamic_pointer_cast<Tag>(lookup->objectForId(m_tagId));
    }
    // Cleared whether or not the lookup found anything, so a second call changes no links.
    m_photoId = -1;
    m_tagId = -1;
}
