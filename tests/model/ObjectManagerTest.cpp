/*
 * Checks the library's ObjectManager and its records one rule at a time, from identifiers, undo
 * and announcements to trash, tags, turned photos, damaged data and use from several threads. The
 * tests build their records through the fixture's helpers or the records' own create functions,
 * change them through the manager, and compare the result with expected values. Changes that are
 * to be undone run inside `step`, which makes them one undo step; many tests then undo and redo it
 * and ask `libraryViolation` whether the links between the records still agree. The fixture's
 * `pictures` and `hooks` stand in for the picture files and the rest of the application and record
 * the calls they get. The manager, the user defaults and the installed services are shared by the
 * process, so tests that replace them have to mind what they leave behind.
 */
#include "LibraryFixture.h"

#include "UserDefaults.h"

#include "LibraryFolders.h"
#include "LibraryPictureServices.h"
#include "LibraryShellHooks.h"
#include "ModelServices.h"
#include "ShellHooks.h"

#include <QDir>
#include <QFile>
#include <QPainterPath>
#include <QThread>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>

namespace {

using ObjectManagerTest = LibraryFixture;

// Creates an empty file together with its folders, and empties a file that is already there. A
// failed assertion returns from this helper only, not from the test that called it.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST_F(ObjectManagerTest, IdentifiersCountUpAndClearFilesLeftUnderThem)
{
    EXPECT_EQ(manager().nextObjectId(), 0.0);
    EXPECT_EQ(manager().nextObjectId(), 1.0);
    // 4 had a thumbnail: its face images go, those of 41 stay. 5 had neither file: its face images stay.
    touch(LibraryFolders::thumbDir() + "/4.jpg");
    // The number before the underscore has to match as a whole: 41_7.jpg also begins with a 4 but
    // belongs to another photo.
    touch(LibraryFolders::iconDir() + "/4_7.jpg");
    touch(LibraryFolders::iconDir() + "/41_7.jpg");
    touch(LibraryFolders::iconDir() + "/5_8.jpg");
    touch(LibraryFolders::thumbDir() + "/4-640fd.tiff");
    // 6's alias is a link whose picture has gone: it still names 6, and goes with 6's face images.
    QDir().mkpath(LibraryFolders::originalDir());
    // The first argument is the target, which is never created, so 6.jpg is a dangling link from
    // the start.
    ASSERT_TRUE(QFile::link(LibraryFolders::originalDir() + "/gone.jpg", LibraryFolders::originalDir() + "/6.jpg"));
    touch(LibraryFolders::iconDir() + "/6_9.jpg");
    // Moves the counter on, so that the next numbers drawn are 4, 5 and 6. The files left under a
    // number go when that number is drawn.
    manager().setObjectCount(4);
    EXPECT_EQ(manager().nextObjectId(), 4.0);
    EXPECT_EQ(manager().nextObjectId(), 5.0);
    EXPECT_EQ(manager().nextObjectId(), 6.0);
    // `QFile::exists` follows links and would answer false for a dangling one even if it were
    // still there; `isSymLink` looks at the link itself.
    EXPECT_FALSE(QFileInfo(LibraryFolders::originalDir() + "/6.jpg").isSymLink());
    EXPECT_FALSE(QFile::exists(LibraryFolders::iconDir() + "/6_9.jpg"));
    EXPECT_FALSE(QFile::exists(LibraryFolders::thumbDir() + "/4.jpg"));
    EXPECT_FALSE(QFile::exists(LibraryFolders::iconDir() + "/4_7.jpg"));
    EXPECT_TRUE(QFile::exists(LibraryFolders::iconDir() + "/41_7.jpg"));
    EXPECT_TRUE(QFile::exists(LibraryFolders::iconDir() + "/5_8.jpg"));
    EXPECT_TRUE(QFile::exists(LibraryFolders::thumbDir() + "/4-640fd.tiff"));
}

// Four threads draw 200 identifiers each. A number handed out twice would collapse in the set and
// leave fewer than 800.
TEST_F(ObjectManagerTest, IdentifiersFromSeveralThreadsAreDistinct)
{
    // Sized before the threads start and not resized later, so each thread can keep a reference to
    // its own list and no two threads write to the same one.
    std::vector<std::vector<double>> drawn(4);
    std::vector<std::unique_ptr<QThread>> threads;
    for (auto &ids : drawn)
        threads.emplace_back(QThread::create([&ids] {
            for (int i = 0; i < 200; ++i)
                ids.push_back(ObjectManager::sharedManager().nextObjectId());
        }));
    for (auto &thread : threads)
        thread->start();
    // Waiting comes before the lists are read, and before the QThread objects are destroyed, which
    // must not happen while a thread runs.
    for (auto &thread : threads)
        thread->wait();
    std::set<double> all;
    for (const auto &ids : drawn)
        all.insert(ids.begin(), ids.end());
    EXPECT_EQ(all.size(), 800u);
}

TEST_F(ObjectManagerTest, IdentifierTextIsPlainDecimal)
{
    EXPECT_EQ(LibraryFolders::identifierText(42.0), "42");
    // A million is the first value that Qt's default number format, with six significant digits,
    // would write as 1e+06. Identifiers are used in file names and need all their digits.
    EXPECT_EQ(LibraryFolders::identifierText(1000000.0), "1000000");
    EXPECT_EQ(LibraryFolders::identifierText(0.0), "0");
}

TEST_F(ObjectManagerTest, EventColoursCycleThroughEight)
{
    QList<int> colours;
    // Nine draws, one more than there are colours, so the last one shows the return to 0.
    for (int i = 0; i < 9; ++i)
        colours << manager().nextEventColor();
    EXPECT_EQ(colours, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 0}));
}

TEST_F(ObjectManagerTest, LookUpsByIdentifierNameAndPrefix)
{
    PhotoPtr photo = addPhoto("p");
    TagPtr anna = addTag("Anna", {addBox(photo), addBox(photo, 0.3)});
    TagPtr andrew = addTag("ANDREW", {addBox(photo, 0.5), addBox(photo, 0.6), addBox(photo, 0.7)});
    addTag("Joanna", {addBox(photo, 0.8)});
    EXPECT_EQ(manager().photoForId(anna->objectId()), anna); // no check of the kind
    // An unknown identifier (999) and one that belongs to a tag are left out of the list, with no
    // null entries in their place.
    EXPECT_EQ(manager().photosForIds({photo->objectId(), 999, anna->objectId()}), QList<PhotoPtr>({photo}));
    EXPECT_EQ(manager().tagForName("Anna"), anna);
    EXPECT_EQ(manager().tagForName("anna"), nullptr);
    // The prefix is compared without regard to case, unlike the full name above. "Joanna" has "an"
    // only inside and is not found, and the result does not follow the order in which the tags
    // were added.
    EXPECT_EQ(manager().tagsWhoseNameStartWith("an"), QList<TagPtr>({andrew, anna}));
    EXPECT_EQ(manager().tagsWhoseNameStartWith("").size(), 3);
}

TEST_F(ObjectManagerTest, UndoKeepsFiveSteps)
{
    PhotoPtr photo = addPhoto("p");
    QList<BoxPtr> boxes;
    // Six steps are made and five are kept. The oldest one can no longer be undone, so the box it
    // added is the one left on the photo.
    for (int i = 0; i < 6; ++i)
        step([&] { boxes << addBox(photo, 0.1 * i); });
    int undone = 0;
    while (undo().canUndo()) {
        undo().undo();
        ++undone;
    }
    EXPECT_EQ(undone, 5);
    EXPECT_EQ(photo->boxes().count(), 1);
}

// One change of each key, and the keys that hear of it.
TEST_F(ObjectManagerTest, PublishedKeysFollowTheirDependencies)
{
    const QStringList keys = {"photos", "boxes", "tags", "groups", "events", "trash", "selectedBoxes"};
    const struct
    {
        QString changed;
        QStringList told;
    } table[] = {
        {"photos", {"photos", "boxes", "tags", "trash"}},
        {"boxes", {"photos", "boxes", "tags", "trash"}},
        {"tags", {"photos", "boxes", "tags", "trash"}},
        {"trash", {"trash"}},
        {"groups", {"groups"}},
        {"events", {"events"}},
        {"selectedBoxes", {"selectedBoxes"}},
    };
    for (const auto &row : table) {
        QStringList told;
        // Declared inside the loop, so each row listens with observers of its own and writes to
        // its own `told`.
        std::vector<platform::ObserverToken> tokens;
        for (const QString &key : keys)
            tokens.push_back(manager().observe(key, [&told, key](const platform::KeyValueChange &) { told << key; }));
        // The notices are sent by hand and no data changes, which leaves the dependencies between
        // the keys as the only reason for another key to be told.
        manager().willChangeValueForKey(row.changed);
        manager().didChangeValueForKey(row.changed);
        // Duplicates are kept on purpose: a key told twice for one change makes the lists differ.
        std::sort(told.begin(), told.end());
        QStringList expected = row.told;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(told, expected) << row.changed.toStdString();
    }
}

TEST_F(ObjectManagerTest, PhotosJoinTheLibraryOnlyWithIdentifierAndPicture)
{
    PhotoPtr present = addPhoto("present");
    manager().addPhotoToLibrary(present);
    // The counter holds the identifier that will be handed out next, so this marks the picture of
    // the photo made on the following line as missing.
    pictures.missing << manager().objectCount();
    PhotoPtr missing = addPhoto("missing");
    manager().addPhotoToLibrary(Photo::create());
    EXPECT_EQ(manager().photos().allObjects(), QList<PhotoPtr>({present}));
    // The photo was added twice. The set of photos keeps it once, while the detection queue takes
    // an entry for each time.
    EXPECT_EQ(manager().faceDetectQueue(), QList<PhotoPtr>({present, present}));
    EXPECT_EQ(manager().objectForId(present->objectId()), present);
    EXPECT_EQ(manager().objectForId(missing->objectId()), nullptr);
}

TEST_F(ObjectManagerTest, TrashAndRestoreMoveThePhotoWithItsBoxes)
{
    PhotoPtr photo = addPhoto("p");
    QList<BoxPtr> boxes = {addBox(photo), addBox(photo, 0.3), addBox(photo, 0.5)};
    step([&] { manager().movePhotoToTrash(photo); });
    // The photo itself and its three boxes.
    EXPECT_EQ(manager().trash().count(), 4);
    EXPECT_TRUE(manager().boxes().isEmpty());
    EXPECT_TRUE(photo->trash() && boxes[0]->trash() && boxes[2]->trash());
    undo().undo();
    EXPECT_TRUE(manager().trash().isEmpty());
    EXPECT_EQ(manager().boxes().count(), 3);
    EXPECT_FALSE(photo->trash() || boxes[1]->trash());
    EXPECT_EQ(libraryViolation(manager()).toStdString(), "");
}

// Event `shared` loses one of its two photos and stays with the other; `alone` loses its only
// photo and goes with it.
TEST_F(ObjectManagerTest, DeletingTheLastPhotoOfAnEventRemovesTheEvent)
{
    PhotoPtr a = addPhoto("a"), b = addPhoto("b"), c = addPhoto("c");
    EventPtr shared = Event::create(), alone = Event::create();
    shared->addPhotos({a, b});
    alone->addPhoto(c);
    manager().addEventToLibrary(shared);
    manager().addEventToLibrary(alone);
    manager().deletePhotosFromLibrary({a, c});
    EXPECT_EQ(manager().events().allObjects(), QList<EventPtr>({shared}));
    EXPECT_EQ(shared->storedPhotos(), QList<PhotoPtr>({b}));
    // Commits are held back and allowed again exactly once around the whole deletion of two
    // photos, not once for each photo.
    EXPECT_EQ(pictures.calls.filter("commitsAllowed"), QStringList({"commitsAllowed 0", "commitsAllowed 1"}));
}

// Undo of removing a tagged box used to tag the box again before it was back on its photo, so neither the
// photo nor the tag counted it.
TEST_F(ObjectManagerTest, UndoOfRemovingATaggedBoxRestoresTheCounts)
{
    PhotoPtr photo = addPhoto("p");
    BoxPtr only = addBox(photo), first = addBox(photo, 0.3), second = addBox(photo, 0.5);
    TagPtr solo = addTag("Solo", {only});
    TagPtr pair = addTag("Pair", {first, second});
    // `only` is the single face of its tag, so removing it also takes Solo out of the order;
    // `first` leaves Pair with one more face. Undo has to handle both cases.
    for (const BoxPtr &box : {only, first}) {
        step([&] { manager().removeBoxFromPhoto(box); });
        undo().undo();
        EXPECT_EQ(libraryViolation(manager()).toStdString(), "");
    }
    EXPECT_EQ(photo->tags().countForObject(solo), 1);
    EXPECT_EQ(photo->tags().countForObject(pair), 2);
    // Solo is back at its old place in front of Pair, not at the end.
    EXPECT_EQ(manager().tags(), QList<TagPtr>({solo, pair}));
}

// Deleting for good drops the undo steps that would bring deleted records back, in silent mode as well.
TEST_F(ObjectManagerTest, NothingComesBackAfterAPermanentDelete)
{
    for (bool silent : {false, true}) {
        PhotoPtr photo = addPhoto("p");
        TagPtr tag = addTag("T", {addBox(photo)});
        step([&] { manager().movePhotoToTrash(photo); });
        // Silent mode covers the deletion alone; the step that moved the photo to the trash was
        // recorded normally and is the one that has to disappear.
        manager().setSilentMode(silent);
        manager().deletePhotosFromLibrary({photo});
        manager().setSilentMode(false);
        EXPECT_FALSE(undo().canUndo());
        EXPECT_FALSE(manager().photos().containsObject(photo));
        // The tag's only face was on the deleted photo, so its identifier no longer finds anything
        // either.
        EXPECT_EQ(manager().objectForId(tag->objectId()), nullptr);
        EXPECT_EQ(libraryViolation(manager()).toStdString(), "");
    }
}

// A box found on a photo in the trash goes to the trash, never to the live boxes of the face grid.
TEST_F(ObjectManagerTest, BoxesAddedToATrashedPhotoStayInTheTrash)
{
    // The photo is in the trash before the box exists, so the box must take its state from the
    // photo it is added to.
    PhotoPtr photo = addPhoto("p");
    manager().movePhotoToTrash(photo);
    BoxPtr box = addBox(photo);
    EXPECT_TRUE(box->trash());
    EXPECT_TRUE(manager().trash().containsObject(box));
    EXPECT_FALSE(manager().boxes().containsObject(box));
    EXPECT_EQ(libraryViolation(manager()).toStdString(), "");
}

// Turned rectangles come from subtractions such as 1 - 0.2 - 0.1, which floating point does not
// always give exactly, hence the small tolerance on each value.
bool sameRect(const QRectF &a, const QRectF &b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6 && std::abs(a.width() - b.width()) < 1e-6
        && std::abs(a.height() - b.height()) < 1e-6;
}

// Builds one entry of the result list that `detectionCompleteForPhoto` takes, with position and
// size as fractions of the picture.
QVariantMap foundFace(const QRectF &rect)
{
    return {{"xScale", rect.x()}, {"yScale", rect.y()}, {"wScale", rect.width()}, {"hScale", rect.height()}};
}

// Turning a photo turns every face with the picture, named or not, and keeps the names; a face detected again
// where one is makes no second box. One undo turns everything back, including faces found on the turned
// picture meanwhile; redo turns it again.
TEST_F(ObjectManagerTest, TurningAPhotoTurnsEveryFaceWithIt)
{
    const QRectF shown(0.1, 0.2, 0.3, 0.1); // left, top, width, height of the photo as shown
    const struct
    {
        int from, to;
        // In the first case the new left is 1 - 0.2 - 0.1 = 0.7, the new top is the old left, 0.1,
        // and width and height change places. In the second the new left is the old top, 0.2, and
        // the new top is 1 - 0.1 - 0.3 = 0.6.
        QRectF turned;
    } cases[] = {
        {0, 1, {0.7, 0.1, 0.1, 0.3}}, // clockwise: the left edge becomes the top
        {0, 3, {0.2, 0.6, 0.1, 0.3}}, // counter-clockwise: the top edge becomes the left
        {0, 2, {0.6, 0.7, 0.3, 0.1}},
        {3, 0, {0.7, 0.1, 0.1, 0.3}}, // from three quarters back to upright is a clockwise turn
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        PhotoPtr photo = addPhoto("p");
        // Set before the photo has any box, so this only fixes the starting position and turns
        // nothing.
        photo->setRotation(c.from);
        BoxPtr named = Box::createWithFaceScaleRect(shown, photo);
        manager().addBoxToPhoto(named, photo);
        // The same rectangle a second time: adding a box directly does not look for one already
        // there, which only detection does.
        BoxPtr unnamed = Box::createWithFaceScaleRect(shown, photo);
        manager().addBoxToPhoto(unnamed, photo);
        TagPtr anna = addTag("Anna", {named});
        // The photo is marked as done and taken off the queue, so that a cleared mark and a queue
        // entry after the step can only come from the turn.
        photo->setFaceDetected(true);
        manager().faceDetectQueue().removeAll(photo);

        step([&] { photo->setRotation(c.to); });
        EXPECT_EQ(photo->boxes().allObjects(), QList<BoxPtr>({named, unnamed}));
        EXPECT_EQ(named->tag(), anna);
        EXPECT_EQ(anna->boxCount(), 1);
        EXPECT_TRUE(sameRect(named->faceScaleRect(), c.turned));
        EXPECT_TRUE(sameRect(unnamed->faceScaleRect(), c.turned));
        EXPECT_FALSE(photo->faceDetected());
        EXPECT_EQ(manager().faceDetectQueue().count(photo), 1);
        EXPECT_EQ(libraryViolation(manager()).toStdString(), "");

        // Detection on the turned picture: the kept face again (slightly off), and a new face.
        const QRectF again = c.turned.translated(0.01, 0.01), elsewhere(0.45, 0.45, 0.05, 0.05);
        // Takes the photo off the queue, as if detection had picked it up.
        manager().faceDetectQueue().removeAll(photo);
        manager().detectionCompleteForPhoto(photo->objectId(), {foundFace(again), foundFace(elsewhere)});
        // Two old boxes and one new one. The face found 0.01 away from the kept ones counts as the
        // same face and adds nothing.
        ASSERT_EQ(photo->boxes().count(), 3);
        BoxPtr found;
        for (const BoxPtr &box : photo->boxes())
            if (box != named && box != unnamed)
                found = box;
        ASSERT_TRUE(found);
        EXPECT_TRUE(sameRect(found->faceScaleRect(), elsewhere));

        // Detection ran outside any step, so this single undo takes back the turn and leaves the
        // newly found box where it is.
        undo().undo();
        EXPECT_EQ(photo->rotation(), c.from);
        EXPECT_EQ(named->faceScaleRect(), shown);
        EXPECT_EQ(unnamed->faceScaleRect(), shown);
        EXPECT_EQ(named->tag(), anna);
        EXPECT_TRUE(photo->boxes().containsObject(found)); // detection only ever adds
        EXPECT_EQ(libraryViolation(manager()).toStdString(), "");

        undo().redo();
        EXPECT_EQ(photo->rotation(), c.to);
        EXPECT_TRUE(sameRect(named->faceScaleRect(), c.turned));
        // The box found in between has survived both undo and redo.
        EXPECT_EQ(photo->boxes().count(), 3);
        EXPECT_EQ(libraryViolation(manager()).toStdString(), "");
    }
}

// Faces in the four corners and faces along the edges stay in the picture and move to the corner the turn
// takes them to; four quarter turns, one at a time, give back exactly the rectangles they started from.
TEST_F(ObjectManagerTest, QuarterTurnsMoveCornerFacesToTheNextCornerAndFourGiveThemBack)
{
    PhotoPtr photo = addPhoto("p");
    const QSizeF size(0.2, 0.1);
    // Top-left, top-right, bottom-right, bottom-left: clockwise order.
    const QList<QRectF> corners = {QRectF(QPointF(0, 0), size), QRectF(QPointF(0.8, 0), size),
                                   QRectF(QPointF(0.8, 0.9), size), QRectF(QPointF(0, 0.9), size)};
    // A face on the left edge, one that fills the whole picture, and one that touches the right
    // and bottom edges.
    const QList<QRectF> edges = {QRectF(0, 0.3, 0.15, 0.35), QRectF(0.0, 0.0, 1.0, 1.0), QRectF(0.55, 0.7, 0.45, 0.3)};
    QList<BoxPtr> boxes;
    for (const QRectF &rect : corners + edges) {
        boxes.append(Box::createWithFaceScaleRect(rect, photo));
        manager().addBoxToPhoto(boxes.last(), photo);
    }
    // One corner face and one edge face get a name, to see that the turns keep it.
    addTag("Anna", {boxes[0], boxes[4]});
    // Gives the corner a face touches, numbered as in `corners`: 0 top left, 1 top right, 2 bottom
    // right, 3 bottom left. Corner faces are at most 0.2 wide or high, so a side beyond 0.999 can
    // only lie on the far edge, and the margin absorbs rounding.
    const auto cornerOf = [](const QRectF &r) {
        const bool right = r.right() > 0.999, bottom = r.bottom() > 0.999;
        return right ? (bottom ? 2 : 1) : (bottom ? 3 : 0);
    };
    const QRectF unit(0, 0, 1, 1);
    for (int turn = 1; turn <= 4; ++turn) {
        SCOPED_TRACE(testing::Message() << "turn " << turn);
        // The rotation runs 1, 2, 3, 0, so the last step is the one from three quarters back to
        // upright.
        step([&] { photo->setRotation(turn % 4); });
        ASSERT_EQ(photo->boxes().count(), boxes.size());
        for (int i = 0; i < corners.size(); ++i) {
            const QRectF r = boxes[i]->faceScaleRect();
            // A clockwise turn moves each face one corner on: the face from the bottom left,
            // corner 3, is at corner (3 + 1) % 4 = 0 after the first turn.
            EXPECT_EQ(cornerOf(r), (i + turn) % 4) << "corner " << i;
            // `normalized` changes only rectangles with a negative width or height, so equality
            // means that the turn did not flip the sides.
            EXPECT_TRUE(sameRect(r.normalized(), r));
            // After an odd number of turns the sides have changed places, and the width is the old
            // height, 0.1.
            EXPECT_NEAR(r.width(), turn % 2 ? size.height() : size.width(), 1e-12);
        }
        // The face that fills the picture has no room to spare, so the frame is widened by a
        // rounding error's worth on each side.
        for (const BoxPtr &box : boxes)
            EXPECT_TRUE(unit.adjusted(-1e-12, -1e-12, 1e-12, 1e-12).contains(box->faceScaleRect()));
    }
    // The boxes were made from `corners + edges` in this order, so one index serves both lists.
    for (int i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i]->faceScaleRect(), (corners + edges)[i]) << "box " << i;
    EXPECT_TRUE(boxes[0]->isTagged() && boxes[4]->isTagged());
    // Undoing the four turns one by one gives back each state, ending at the rectangles of the start.
    for (int turn = 3; turn >= 0; --turn) {
        // Four steps fit within the five that undo keeps. The first undo returns from upright to
        // rotation 3, the last one to 0.
        undo().undo();
        EXPECT_EQ(photo->rotation(), turn);
    }
    for (int i = 0; i < boxes.size(); ++i) {
        const QRectF r = boxes[i]->faceScaleRect();
        const QRectF expected = (corners + edges)[i];
        // The numbers are compared one by one because `==` on QRectF accepts tiny differences, and
        // undo has to give back exactly the values of the start.
        EXPECT_TRUE(r.x() == expected.x() && r.y() == expected.y() && r.width() == expected.width()
                    && r.height() == expected.height())
            << "box " << i;
    }
    EXPECT_EQ(libraryViolation(manager()).toStdString(), "");
}

// Deleting a tag that sits twice on one photo, and directly on another, and undoing it, gives every count back.
TEST_F(ObjectManagerTest, DeletingATagAndUndoingItKeepsTheCounts)
{
    PhotoPtr twice = addPhoto("twice"), direct = addPhoto("direct");
    // Two faces on one photo count that photo twice for the tag, and the tag twice for the photo.
    TagPtr tag = addTag("T", {addBox(twice), addBox(twice, 0.4)});
    // Here the tag is on the photo itself, without a box. This link must be restored separately,
    // since no face leads back to it.
    step([&] { manager().addTagToPhoto(tag, direct); });
    step([&] { manager().deleteTagFromLibrary(tag); });
    EXPECT_FALSE(twice->tags().containsObject(tag));
    EXPECT_TRUE(tag->photos().isEmpty());
    undo().undo();
    EXPECT_EQ(twice->tags().countForObject(tag), 2);
    // A plain set would show the photo as present again but hide a lost count, and removing one
    // face later would then drop the tag from the photo too early.
    EXPECT_EQ(tag->photos().countForObject(twice), 2);
    EXPECT_EQ(tag->photos().countForObject(direct), 1);
    EXPECT_EQ(direct->tags().countForObject(tag), 1);
    undo().redo();
    EXPECT_TRUE(tag->photos().isEmpty());
    EXPECT_TRUE(direct->tags().isEmpty());
}

TEST_F(ObjectManagerTest, MovingTagsUndoesAndRedoesToTheSamePlaces)
{
    PhotoPtr photo = addPhoto("p");
    QList<TagPtr> tags;
    for (int i = 0; i < 10; ++i)
        tags << addTag(QString::number(i), {addBox(photo, 0.05 * i)});
    auto position = [&](int i) { return manager().tags().indexOf(tags[i]); };
    // The target index counts the list as it is before the move. Tag 2 goes in front of tag 5, and
    // since its own place closes up it ends at index 4.
    step([&] { EXPECT_TRUE(manager().moveTag(tags[2], 5)); });
    EXPECT_EQ(position(2), 4);
    undo().undo();
    EXPECT_EQ(position(2), 2);
    undo().redo();
    EXPECT_EQ(position(2), 4);
    // Refused are a move to the place the tag already has, an index beyond the ten tags, and a tag
    // that is not in the library. None of them may change the list.
    EXPECT_FALSE(manager().moveTag(tags[2], 4));
    EXPECT_FALSE(manager().moveTag(tags[2], 11));
    EXPECT_FALSE(manager().moveTag(Tag::create(), 0));
    EXPECT_EQ(manager().tags().size(), 10);
}

// Undoing a merge gives back both tags as they were, also a target that had no face before the merge (a tag put
// on whole photos only): it is not taken for a tag whose last face went.
TEST_F(ObjectManagerTest, UndoingAMergeKeepsATargetThatHadNoFaces)
{
    PhotoPtr photo = addPhoto("p"), other = addPhoto("o");
    TagPtr anna = addTag("Anna", {addBox(photo)});
    TagPtr bare = Tag::create();
    bare->setName("Bare");
    manager().addTagToLibrary(bare);
    // This gives the target a photo but no face, so its box count is 0 before the merge.
    manager().addTagToPhoto(bare, other);
    step([&] { EXPECT_TRUE(manager().mergeTags({anna}, bare)); });
    EXPECT_EQ(bare->boxCount(), 1);
    // Anna gave away her only face in the merge and has left the order.
    EXPECT_EQ(manager().tags(), QList<TagPtr>({bare}));
    undo().undo();
    EXPECT_EQ(manager().tags(), QList<TagPtr>({anna, bare}));
    EXPECT_EQ(anna->boxCount(), 1);
    // The merge's one face goes back to Anna. That leaves the target at 0 again, which here is its
    // former state and no reason to remove it.
    EXPECT_EQ(bare->boxCount(), 0);
    EXPECT_EQ(photo->tags().countForObject(anna), 1);
    EXPECT_FALSE(photo->tags().containsObject(bare));
    EXPECT_EQ(other->tags().countForObject(bare), 1);
    undo().redo();
    EXPECT_EQ(manager().tags(), QList<TagPtr>({bare}));
    EXPECT_EQ(bare->boxCount(), 1);
}

// A tag without boxes (one put on whole photos only) is not pushed out of the order by a moved tag.
TEST_F(ObjectManagerTest, MovingOntoATagWithoutBoxesKeepsThatTag)
{
    PhotoPtr photo = addPhoto("p");
    TagPtr a = addTag("a", {addBox(photo)}), b = addTag("b", {addBox(photo, 0.3)});
    TagPtr bare = Tag::create();
    bare->setName("bare");
    manager().addTagToLibrary(bare);
    manager().addTagToPhoto(bare, photo);
    // Index 2 is the place of the tag without boxes. Tag a goes in front of it and, once its old
    // place has closed up, stands at index 1.
    EXPECT_TRUE(manager().moveTag(a, 2));
    QStringList order;
    for (const auto &tag : manager().tags())
        order << tag->name();
    EXPECT_EQ(order, QStringList({"b", "a", "bare"}));
    (void)b;
}

TEST_F(ObjectManagerTest, TrashedTagsComeBackAtTheirIndexes)
{
    PhotoPtr photo = addPhoto("p");
    QList<TagPtr> tags;
    for (int i = 0; i < 5; ++i)
        tags << addTag(QString::number(i), {addBox(photo, 0.1 * i)});
    // The removed tags are not next to each other: only 0 and 2 remain, so the old indexes 3 and 4
    // do not exist in the shortened list until others are back. Undo has to respect this to reach
    // the same order.
    step([&] { manager().moveTagsToTrash({tags[1], tags[3], tags[4]}); });
    EXPECT_EQ(manager().tags(), QList<TagPtr>({tags[0], tags[2]}));
    undo().undo();
    EXPECT_EQ(manager().tags(), tags);
    EXPECT_EQ(libraryViolation(manager()).toStdString(), "");
}

TEST_F(ObjectManagerTest, NeighboursHearOfTagChanges)
{
    PhotoPtr photo = addPhoto("p");
    // The caption is what the recorded photo calls below show.
    photo->setCaption("p");
    BoxPtr first = addBox(photo), second = addBox(photo, 0.4);
    TagPtr tag = Tag::createWithBoxes({first});
    tag->setName("A");
    tag->setEmails({"a@example.org"});
    tag->setAutoshare(true); // not yet in the library: nobody is told
    EXPECT_TRUE(hooks.calls.isEmpty());
    manager().addTagToLibrary(tag);
    manager().addBoxToTag(second, tag);
    manager().addTagToPhoto(tag, photo);
    manager().removeBoxFromTag(second, tag, nullptr);
    manager().deleteTagFromLibrary(tag);
    // The tag reaches the photo through two boxes and once directly, yet the association is told a
    // single time. The calls are compared as one list, so an additional notice or a different
    // order fails too.
    EXPECT_EQ(hooks.calls,
              QStringList({"tagCreated A", "autoshareTag A 1", "tagAssociated A", "autosharePhoto p 1",
                           "tagDisassociated A", "cancelAutosharePhoto p", "tagDeleted A", "cancelAutoshareTag A"}));
}

TEST_F(ObjectManagerTest, TagGraphHoldsThePhotosOfEachPair)
{
    PhotoPtr photo = addPhoto("p");
    TagPtr a = addTag("A", {addBox(photo)}), b = addTag("B", {addBox(photo, 0.5)});
    const double pa = a->objectId(), pb = b->objectId(), pp = photo->objectId();
    // A reference to the manager's own graph, so the checks after the removal see the changed
    // state.
    const auto &graph = manager().tagGraph();
    // The graph is indexed by two tag identifiers and holds the photos that carry both. A tag
    // paired with itself gives all photos of that tag, and each pair is stored in both directions.
    for (auto [x, y] : {std::pair {pa, pa}, {pa, pb}, {pb, pa}, {pb, pb}})
        EXPECT_TRUE(graph.value(x).value(y).containsObject(pp));
    manager().removeTagFromPhoto(b, photo);
    // After the removal the two directions differ: A's row no longer has an entry for B, while B's
    // row keeps its entry for A but loses the one for itself.
    EXPECT_FALSE(graph.value(pa).contains(pb));
    EXPECT_FALSE(graph.value(pb).contains(pb));
    EXPECT_TRUE(graph.value(pb).contains(pa));
    EXPECT_TRUE(manager().tagGraphDescription().contains(LibraryFolders::identifierText(pa)));
}

TEST_F(ObjectManagerTest, SelectionAnnouncesOnlyRealChanges)
{
    PhotoPtr here = addPhoto("here");
    // As the counter holds the next identifier, the photo created on the next line is one whose
    // picture is missing.
    pictures.missing << manager().objectCount();
    PhotoPtr gone = Photo::createWithPath(libraryDir + "/gone.jpg");
    BoxPtr a = addBox(here), b = addBox(here, 0.3), c = Box::createWithFaceScaleRect({0.1, 0.1, 0.1, 0.1}, gone);
    int announced = 0;
    auto token = manager().observe("selectedBoxes", [&](const platform::KeyValueChange &) { ++announced; });
    manager().selectBox(a);
    manager().selectBox(a);
    manager().selectBoxes({a, b, c});
    manager().deselectBox(Box::create());
    // The first selection counts, and so does the one that adds b and c. Selecting a again and
    // deselecting a box that was not selected change nothing and stay silent.
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(manager().selectedBoxes(), QList<BoxPtr>({a, b, c}));
    EXPECT_EQ(manager().selectedBoxesOfExistingPhotos(), QList<BoxPtr>({a, b}));
    // The selection mixes a and b, whose photo has its picture, with c, whose picture is missing.
    // The answer is true only when all selected boxes are alike in this.
    EXPECT_FALSE(manager().allSelectedBoxesHavePhotosThatEitherExistOrDontExist());
    manager().removeBoxFromPhoto(b); // leaves the selection without an announcement
    EXPECT_EQ(announced, 2);
    manager().deselectBox(c);
    EXPECT_TRUE(manager().allSelectedBoxesHavePhotosThatEitherExistOrDontExist());
    manager().clearSelectedBoxes();
    manager().clearSelectedBoxes();
    // Deselecting c is the third notice and the first clearing the fourth; clearing an empty
    // selection is not announced.
    EXPECT_EQ(announced, 4);
}

TEST_F(ObjectManagerTest, GroupsHaveUniqueNamesAndTellTheContacts)
{
    GroupPtr family = Group::createWithName("Family");
    manager().addGroupToLibrary(family);
    // The same name a second time: the group is turned away, and the contacts do not hear of it
    // either.
    manager().addGroupToLibrary(Group::createWithName("Family"));
    EXPECT_EQ(manager().groups().count(), 1);
    EXPECT_EQ(manager().groupForName("", false), nullptr);
    GroupPtr team = Group::createWithName("Team"), stray = Group::createWithName("Stray");
    manager().tempGroups().addObject(team);
    // The flag decides whether the groups still waiting in `tempGroups` are searched as well.
    EXPECT_EQ(manager().groupForName("Team", true), team);
    EXPECT_EQ(manager().groupForName("Team", false), nullptr);
    // `stray` was never put among the temporary groups, so it is ignored, and only `team` moves to
    // the library.
    manager().addTempGroupsToLibrary({team, stray});
    EXPECT_TRUE(manager().tempGroups().isEmpty());
    EXPECT_EQ(manager().groups().allObjects(), QList<GroupPtr>({family, team}));
    EXPECT_EQ(hooks.calls, QStringList({"addContactGroup Family", "addContactGroup Team"}));
}

TEST_F(ObjectManagerTest, NewTagsJoinTheFilterGroup)
{
    GroupPtr family = Group::createWithName("Family");
    manager().addGroupToLibrary(family);
    // The filter is the tag grid's user default.
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("Family"), QStringLiteral("KXCurrentTagGroupFilter"));
    // The tag joins the group as it is created, before it is added to the library, and the link is
    // made on both sides.
    TagPtr tag = Tag::create();
    EXPECT_EQ(tag->groups(), QList<GroupPtr>({family}));
    EXPECT_TRUE(family->tags().containsObject(tag));
    for (const char *filter : {"All", "No Such Group", ""}) {
        defaults.setObject(QString::fromUtf8(filter), QStringLiteral("KXCurrentTagGroupFilter"));
        EXPECT_TRUE(Tag::create()->groups().isEmpty()) << filter;
    }
}

// Photo, box, tag and group refer to one another, so releasing the library's lists alone might not
// free them. The weak pointers hold nothing and expire only when the last owner is gone.
TEST_F(ObjectManagerTest, ClosingTheLibraryFreesEveryRecord)
{
    std::weak_ptr<Photo> photo;
    std::weak_ptr<Tag> tag;
    std::weak_ptr<Group> group;
    {
        // The test's own handles end with this block; whatever keeps a record alive afterwards
        // belongs to the library or its undo steps.
        PhotoPtr p = addPhoto("p");
        TagPtr t = addTag("T", {addBox(p)});
        GroupPtr g = Group::createWithName("G");
        manager().addGroupToLibrary(g);
        t->setGroups({g});
        // Done as an undo step so that the history, too, has something to do with these records
        // when the library closes.
        step([&] { manager().addTagToPhoto(t, p); });
        photo = p, tag = t, group = g;
    }
    ObjectManager::resetSharedManager();
    EXPECT_TRUE(photo.expired());
    EXPECT_TRUE(tag.expired());
    EXPECT_TRUE(group.expired());
}

// A damaged library holding several records of one identifier, of one kind or of several: once read, every
// one of them is kept under an identifier of its own, and the shared one finds nothing (nothing tells which
// record a reference to it meant).
TEST_F(ObjectManagerTest, RecordsHoldingOneIdentifierAreEachRenumbered)
{
    const struct
    {
        // The words name the records that share the identifier. "tag" and "tag2" both make tags
        // and differ only so that each gets an entry of its own in `made`; "trash" makes a photo
        // that lies in the trash.
        const char *kinds;
    } cases[] = {
        {"photo box"}, {"box tag"}, {"photo tag tag2"}, {"tag group trash"}, {"group event"}, {"trash photo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kinds);
        // Each case needs an empty library, since records of the case before would take
        // identifiers and change the counts.
        ObjectManager::resetSharedManager();
        const double id = 7;
        ObjectManager::PhotoSet photos;
        ObjectManager::BoxSet boxes;
        ObjectManager::TagList tags;
        ObjectManager::GroupSet groups;
        ObjectManager::EventSet events;
        ObjectManager::RecordSet trash;
        QHash<QString, RecordPtr> made;
        for (const QByteArray &kind : QByteArray(c.kinds).split(' ')) {
            RecordPtr record;
            if (kind == "photo" || kind == "trash") {
                const PhotoPtr photo = Photo::create();
                photo->setPhotoId(id);
                (kind == "photo" ? photos.addObject(photo) : trash.addObject(photo));
                record = photo;
            } else if (kind == "box") {
                const BoxPtr box = Box::create();
                box->setBoxId(id);
                boxes.addObject(box);
                record = box;
            } else if (kind.startsWith("tag")) {
                const TagPtr tag = Tag::create();
                tag->setTagId(id);
                tags.append(tag);
                record = tag;
            } else if (kind == "group") {
                const GroupPtr group = Group::createWithName(QStringLiteral("G"));
                group->setGroupId(id);
                groups.addObject(group);
                record = group;
            } else {
                const EventPtr event = Event::createWithName(QStringLiteral("E"));
                event->setEventId(id);
                events.addObject(event);
                record = event;
            }
            made.insert(QString::fromLatin1(kind), record);
        }
        manager().setPhotos(photos);
        manager().setBoxes(boxes);
        manager().setTags(tags);
        manager().setGroups(groups);
        manager().setEvents(events);
        manager().setTrash(trash);
        // Set last, after all records exist, so that the new numbers start from 0. At most three
        // are needed, which keeps them clear of the shared 7.
        manager().setObjectCount(0);
        // The setters above put the lists in place as reading a file would; this call builds the
        // lookup by identifier and finds the clashes.
        manager().rebuildAfterDecoding();
        EXPECT_EQ(manager().objectForId(id), nullptr);
        // All the records involved are renumbered, including the first: none may keep the shared
        // number.
        EXPECT_EQ(manager().readRepairs().renumbered, made.size());
        QSet<double> identifiers;
        for (const RecordPtr &record : std::as_const(made)) {
            identifiers.insert(record->objectId());
            EXPECT_EQ(manager().objectForId(record->objectId()), record);
        }
        EXPECT_EQ(identifiers.size(), made.size());
        // Two records take 0 and 1 and leave the counter at 2, so no number was skipped or used
        // twice.
        EXPECT_EQ(manager().objectCount(), double(made.size()));
    }
}

TEST_F(ObjectManagerTest, BoxOutlineIsTheRoundedFaceRectangle)
{
    BoxPtr box = addBox(addPhoto("p"));
    box->setFaceScaleRect(QRectF(0.25, 0.5, 0.25, 0.25));
    const QPainterPath path = box->bezierPathWithPhotoRect(QRectF(10, 20, 200, 100));
    // The fractions are scaled to the photo's rectangle and moved by its origin: 10 + 0.25 * 200 =
    // 60, 20 + 0.5 * 100 = 70, and the size is 50 by 25.
    EXPECT_EQ(path.boundingRect(), QRectF(60, 70, 50, 25));
    EXPECT_TRUE(path.contains(QPointF(85, 82))); // the middle
    EXPECT_FALSE(path.contains(QPointF(60.5, 70.5))); // the corner is rounded off
}

// A slideshow's title card is a photo of its own kind: whatever asks a photo for its pictures gets the card's.
TEST_F(ObjectManagerTest, APhotoOfAnotherKindAnswersItsOwnIdentifierAndPictures)
{
    // Overrides the identifier and the three picture calls only. The checks below also use calls
    // it does not override, which have to end in these overrides rather than look for a file.
    struct TitleCard : Photo
    {
        double objectId() const override { return 2147483647.0; }
        KXImage image() override { return imageForMaxSize(1280); }
        KXImage thumb() override { return imageForMaxSize(403); }
        KXImage imageForMaxSize(float size) override
        {
            // The height is 0.4 of the width rounded down, so each requested size can be told by
            // its result: 1280 gives 512, 403 gives 161 and 100 gives 40.
            return KXImage(platform::Image(QSizeF(size, std::floor(size * 0.4f))));
        }
    };
    const PhotoPtr card = std::make_shared<TitleCard>();
    EXPECT_EQ(card->objectId(), 2147483647.0);
    EXPECT_EQ(card->image().size(), QSizeF(1280, 512));
    // The size 403 shows that this call was answered from the card's `thumb`.
    EXPECT_EQ(card->fsImageIsAnimating(false).size(), QSizeF(403, 161));
    EXPECT_EQ(card->rotatedImageForMaxSize(100).size(), QSizeF(100, 40));
}

// The face-image thread reads a photo's path and metadata while the main thread may fill them.
TEST_F(ObjectManagerTest, APhotosFileStateIsReadSafelyFromTwoThreads)
{
    for (int round = 0; round < 20; ++round) {
        PhotoPtr photo = addPhoto(QStringLiteral("p%1").arg(round));
        // Clearing the metadata makes it necessary to fill it again, and both threads may come to
        // that at the same moment. A new photo in each round repeats this first access twenty
        // times.
        photo->setMetadata(nullptr);
        std::thread worker([&] {
            for (int i = 0; i < 50; ++i)
                photo->imageInfo();
        });
        for (int i = 0; i < 50; ++i) {
            photo->imagePath();
            EXPECT_TRUE(photo->metadata());
            // A write among the reads, so the worker also meets a file name that is changing.
            photo->setLastKnownImageFileName(QStringLiteral("x.jpg"));
        }
        // The worker uses `photo` by reference, so it has to end before the round does; a
        // std::thread destroyed without a join would also end the program.
        worker.join();
    }
}

// The face-image and thumbnail threads ask a box for its photo while the main thread adds the box to a photo
// or takes it off (a data race the thread sanitizer reports otherwise).
TEST_F(ObjectManagerTest, ABoxsPhotoIsReadSafelyWhileTheMainThreadAddsAndRemovesTheBox)
{
    // Fetched once on the main thread, so the worker touches nothing but the box.
    ObjectManager &library = ObjectManager::sharedManager();
    const PhotoPtr photo = addPhoto(QStringLiteral("p"));
    const BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.2, 0.2, 0.1, 0.1), nullptr);
    // Atomic because one thread writes it while the other reads it; a plain bool would be a data
    // race of the test's own.
    std::atomic<bool> done {false};
    std::thread worker([&] {
        while (!done)
            (void)box->photo();
    });
    for (int i = 0; i < 200; ++i) {
        library.addBoxToPhoto(box, photo);
        library.removeBoxFromPhoto(box);
    }
    // Must come before the join, or the worker would never leave its loop.
    done = true;
    worker.join();
    // The last round ended with a removal, so the box is without a photo.
    EXPECT_EQ(box->photo(), nullptr);
}

TEST_F(ObjectManagerTest, ARequiredServiceLeftUninstalledIsReportedNotIgnored)
{
    // Static so that the handler can use it without a capture. It outlives the test, which is why
    // it is emptied before use.
    static QStringList missing;
    missing.clear();
    ModelServices::setMissingServiceHandlerForTesting([](const QString &service) { missing << service; });
    PictureServices::install(nullptr);
    PictureServices::current(); // before start-up: the quiet default of tests and tools
    EXPECT_TRUE(missing.isEmpty());

    // From here on, asking for a service that is not installed is reported. Each of the three
    // calls below contributes one report.
    ModelServices::setProductionServicesRequiredForTesting(true);
    PictureServices::current();
    ShellHooks::current();
    LibraryShellHooks::current();
    EXPECT_EQ(missing.size(), 3) << missing.join(", ").toStdString();
    missing.clear();
    ModelServices::installProductionServices();
    PictureServices::current(); // now the library's own
    // The cast succeeds only for the library's own class, so the quiet default cannot pass for the
    // installed service.
    EXPECT_NE(dynamic_cast<LibraryPictureServices *>(&PictureServices::current()), nullptr);
    EXPECT_TRUE(missing.isEmpty());

    // These settings belong to the process, not to the fixture, and would otherwise carry over
    // into later tests. The fixture's recording pictures are put back in last.
    ModelServices::setProductionServicesRequiredForTesting(false);
    ModelServices::setMissingServiceHandlerForTesting(nullptr);
    PictureServices::install(&pictures);
}

} // namespace
