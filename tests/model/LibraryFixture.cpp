/*
 * Builds the small library that the model tests work on and checks that its records agree with
 * each other. Setting up points the library at a temporary folder, starts a new manager and
 * installs recording fakes, which tearing down removes again. The helpers add photos, faces and
 * tags through the manager, as a caller would. The checker walks photos, then boxes, then tags,
 * and stops at the first disagreement, which it returns as text.
 */
#include "LibraryFixture.h"

#include "LibraryFolders.h"
#include "ShellHooks.h"
#include "TestSupport.h"

QString HookRecorder::nameOf(const std::shared_ptr<Photo> &photo)
{
    return photo ? photo->caption() : QStringLiteral("-");
}

bool FakePictures::isValidFileOrAlias(const QString &path) const
{
    // A path fails when it lies under /Original/ and ends in a listed identifier, so other
    // pictures of the same photo still count as present. The slash before the identifier keeps a
    // missing 5 from matching 15.jpg.
    for (double identifier : missing)
        if (path.endsWith(u'/' + LibraryFolders::identifierText(identifier) + QStringLiteral(".jpg"))
            && path.contains(QStringLiteral("/Original/")))
            return false;
    return true;
}

void FakePictures::generateThumbForPhoto(const std::shared_ptr<Photo> &photo)
{
    calls << "thumb " + photo->caption();
}

void FakePictures::removeFastPhotoGridThumbnail(double photoId)
{
    calls << "removeFast " + LibraryFolders::identifierText(photoId);
}

void FakePictures::setThumbnailCommitsAllowed(bool allowed)
{
    calls << QStringLiteral("commitsAllowed %1").arg(allowed);
}

void LibraryFixture::SetUp()
{
    libraryDir = testsupport::makeTempDir(QStringLiteral("library"));
    LibraryFolders::setLibraryDir(libraryDir);
    ObjectManager::resetSharedManager();
    ObjectManager::setTagGroupFilter(QStringLiteral("All"));
    SlideshowHooks::install(&hooks);
    SharingHooks::install(&hooks);
    ContactsHooks::install(&hooks);
    PictureServices::install(&pictures);
    // This goes through manager(), so it has to follow the reset above to reach the manager the
    // test will use. With grouping by event off, a test opens and closes its undo groups itself,
    // as step() does.
    undo().setGroupsByEvent(false);
}

void LibraryFixture::TearDown()
{
    // The manager goes first, while the fakes are still installed, so that whatever it reports on
    // the way out still has a receiver. The fakes are members of the fixture and must be
    // uninstalled before it is destroyed.
    ObjectManager::resetSharedManager();
    SlideshowHooks::install(nullptr);
    SharingHooks::install(nullptr);
    ContactsHooks::install(nullptr);
    PictureServices::install(nullptr);
    LibraryFolders::setLibraryDir(QString());
}

PhotoPtr LibraryFixture::addPhoto(const QString &name)
{
    PhotoPtr photo = Photo::createWithPath(libraryDir + u'/' + name + QStringLiteral(".jpg"));
    // The caption is set before the photo joins the library because the recorders name photos by
    // it.
    photo->setCaption(name);
    manager().addPhotoToLibrary(photo);
    return photo;
}

BoxPtr LibraryFixture::addBox(const PhotoPtr &photo, double x)
{
    // Boxes are 0.1 wide and share one height, so x values at least 0.1 apart give faces that do
    // not overlap.
    BoxPtr box = Box::createWithFaceScaleRect(QRectF(x, 0.2, 0.1, 0.1), photo);
    manager().addBoxToPhoto(box, photo);
    return box;
}

TagPtr LibraryFixture::addTag(const QString &name, const QList<BoxPtr> &boxes)
{
    // Pass at least one box: libraryViolation() reports a tag without boxes.
    TagPtr tag = Tag::createWithBoxes(boxes);
    tag->setName(name);
    manager().addTagToLibrary(tag);
    return tag;
}

namespace {

QString describe(const RecordPtr &record)
{
    if (auto photo = std::dynamic_pointer_cast<Photo>(record))
        return "photo " + photo->caption();
    if (auto tag = std::dynamic_pointer_cast<Tag>(record))
        return "tag " + tag->name();
    return "record " + LibraryFolders::identifierText(record->objectId());
}

// The boxes on a photo that name the tag.
int boxesNaming(const PhotoPtr &photo, const TagPtr &tag)
{
    int count = 0;
    for (const auto &box : photo->boxes())
        if (box->tag() == tag)
            ++count;
    return count;
}

} // namespace

QString libraryViolation(const ObjectManager &manager)
{
    QList<PhotoPtr> allPhotos = manager.photos().allObjects();
    // The trash mixes photos, boxes and tags, hence the cast. Trashed photos join the list so that
    // the checks below cover them too.
    for (const auto &record : manager.trash())
        if (auto photo = std::dynamic_pointer_cast<Photo>(record)) {
            if (manager.photos().containsObject(photo))
                return describe(photo) + " is in the library and in the trash";
            allPhotos.append(photo);
        }
    QHash<Box *, int> photosPerBox;
    for (const auto &photo : allPhotos) {
        const bool trashed = photo->trash();
        if (trashed != manager.trash().containsObject(photo))
            return describe(photo) + " has a trash flag that disagrees with the trash";
        for (const auto &box : photo->boxes()) {
            // Counts how many photos list each box; the totals after this loop rely on it.
            ++photosPerBox[box.get()];
            if (box->photo() != photo)
                return describe(photo) + " has a box that points at another photo";
            // A box shares its photo's state in three places. For a trashed photo the box must
            // have its flag set, be absent from the live boxes and be present in the trash; for a
            // live photo, the reverse.
            if (box->trash() != trashed || manager.boxes().containsObject(box) == trashed
                || manager.trash().containsObject(box) != trashed)
                return describe(photo) + " has a box that does not follow it into or out of the trash";
        }
        for (const auto &tag : photo->tags()) {
            // Both sides count once per box: with two boxes of Anna on a photo, the photo counts
            // Anna twice and Anna counts the photo twice.
            const int expected = boxesNaming(photo, tag);
            if (photo->tags().countForObject(tag) != expected)
                return QStringLiteral("%1 counts %2 %3 times, its boxes %4 times")
                    .arg(describe(photo), describe(tag))
                    .arg(photo->tags().countForObject(tag))
                    .arg(expected);
            if (tag->photos().countForObject(photo) != expected)
                return QStringLiteral("%1 counts %2 %3 times, its boxes %4 times")
                    .arg(describe(tag), describe(photo))
                    .arg(tag->photos().countForObject(photo))
                    .arg(expected);
        }
        // The loop above starts from the tags the photo counts, so a tag known only to a box would
        // slip through it. This one starts from the boxes.
        for (const auto &box : photo->boxes())
            if (const auto tag = box->tag()) {
                if (!photo->tags().containsObject(tag))
                    return describe(photo) + " does not count the tag of its box, " + describe(tag);
                if (!tag->boxes().containsObject(box))
                    return describe(tag) + " does not list a box that names it";
                if (manager.tags().indexOf(tag) < 0 && !manager.trash().containsObject(tag))
                    return describe(tag) + " names a box but is not in the library";
            }
    }
    // A box that no photo lists is not in the hash and reads as 0, so it is reported just like a
    // box on two photos.
    for (const auto &box : manager.boxes())
        if (photosPerBox.value(box.get()) != 1)
            return QStringLiteral("a live box lies on %1 photos").arg(photosPerBox.value(box.get()));
    // Three live boxes and one in the trash need four boxes on photos. A smaller number means that
    // a trashed box has lost its photo.
    if (photosPerBox.size() != manager.boxes().count() + [&] {
            int trashed = 0;
            for (const auto &record : manager.trash())
                trashed += std::dynamic_pointer_cast<Box>(record) ? 1 : 0;
            return trashed;
        }())
        return QStringLiteral("the live and trashed boxes are not the boxes of the photos");
    QList<TagPtr> allTags = manager.tags();
    for (const auto &record : manager.trash())
        if (auto tag = std::dynamic_pointer_cast<Tag>(record)) {
            if (manager.tags().indexOf(tag) >= 0)
                return describe(tag) + " is in the order and in the trash";
            allTags.append(tag);
        }
    for (const auto &tag : allTags) {
        // From here on trashed tags are held to the same rules as live ones: they keep their boxes
        // and can still be found by identifier.
        if (tag->boxCount() == 0)
            return describe(tag) + " has no boxes";
        if (manager.objectForId(tag->objectId()) != tag)
            return describe(tag) + " is missing from the id map";
        for (const auto &box : tag->boxes())
            if (box->tag() != tag)
                return describe(tag) + " lists a box that names another tag";
        for (const auto &photo : tag->photos())
            if (boxesNaming(photo, tag) == 0)
                return describe(tag) + " counts " + describe(photo) + ", which has no box of it";
    }
    return QString();
}
