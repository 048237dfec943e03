// A scripted tagging session over a small library. After every step the library's invariants hold and the
// published keys were announced as the library promises.
#include "LibraryFixture.h"

#include "NotificationCenter.h"

#include <QMap>

namespace {

// Each step observes exactly these keys, so a key left out here could be announced at the wrong
// moment without any step failing.
const QStringList PublishedKeys = {"photos", "boxes", "tags", "groups", "events", "trash", "selectedBoxes"};

// Counts the completed-change notices of every published key.
class AnnouncementLog
{
public:
    // Each callback holds the address of this log, so a log must stay where it was built and is
    // neither copied nor moved. A key enters `counts` only with its first notice; `counts.keys()`
    // is therefore the list of the keys that were announced.
    explicit AnnouncementLog(ObjectManager &manager)
    {
        for (const QString &key : PublishedKeys)
            m_tokens.push_back(manager.observe(key, [this, key](const platform::KeyValueChange &) { ++counts[key]; }));
    }
    QMap<QString, int> counts;

private:
    // Declared after `counts` and so destroyed before it, while the map the callbacks write to
    // still exists.
    std::vector<platform::ObserverToken> m_tokens;
};

// A change of photos, boxes or tags counts as a change of all three and of the trash.
QStringList expectedKeys(const QStringList &primary)
{
    // A copy, because the loop below appends to `keys` while it walks `primary`.
    QStringList keys = primary;
    for (const QString &key : primary)
        if (key == "photos" || key == "boxes" || key == "tags")
            keys << "photos"
                 << "boxes"
                 << "tags"
                 << "trash";
    // {"trash", "tags"} grows to six entries with tags and trash twice; what remains is boxes,
    // photos, tags, trash. Sorting makes the result comparable with the sorted list of announced
    // keys.
    keys.removeDuplicates();
    keys.sort();
    return keys;
}

class ObjectManagerSession : public LibraryFixture
{
protected:
    // Runs one step as one undo step and checks the invariants and the announced keys; `once` names the keys
    // that a bulk change announces exactly once.
    template<class F> void run(const char *what, const QStringList &primary, F &&change, const QStringList &once = {})
    {
        // The step's name is added to each failure below, which would otherwise show only a line
        // that all steps share.
        SCOPED_TRACE(what);
        // A new log for each step, made before the change so that it hears the first notice,
        // starts all counts at zero.
        AnnouncementLog log(manager());
        step(change);
        QStringList announced = log.counts.keys();
        announced.sort();
        EXPECT_EQ(announced, expectedKeys(primary));
        // `value` gives 0 for a key that was not announced, so silence fails here as well as a
        // second notice.
        for (const QString &key : once)
            EXPECT_EQ(log.counts.value(key), 1) << key.toStdString();
        EXPECT_EQ(libraryViolation(manager()).toStdString(), "");
    }
    // Takes back one step and checks the invariants only, not the announced keys. The assertion
    // leaves this helper but not the test, so after a failure here the session goes on from the
    // state it had.
    void undoStep(const char *what)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(undo().canUndo());
        undo().undo();
        EXPECT_EQ(libraryViolation(manager()).toStdString(), "");
    }
    void redoStep(const char *what)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(undo().canRedo());
        undo().redo();
        EXPECT_EQ(libraryViolation(manager()).toStdString(), "");
    }
    // Names in the library's own order of tags, so a comparison checks both which tags are present
    // and where they stand.
    QStringList tagOrder() const
    {
        QStringList names;
        for (const auto &tag : ObjectManager::sharedManager().tags())
            names << tag->name();
        return names;
    }
};

TEST_F(ObjectManagerSession, TaggingSessionKeepsTheLibraryConsistent)
{
    QList<PhotoPtr> p;
    QList<BoxPtr> b;
    run("photos added", {"photos"}, [&] {
        for (int i = 1; i <= 4; ++i)
            p << addPhoto(QStringLiteral("p%1").arg(i));
    });
    run("boxes attached", {"photos"}, [&] {
        // Boxes 0 and 1 lie on p[0], 2 and 3 on p[1], 4 on p[2], 5 and 6 on p[3]. Later steps rely
        // on this layout, for instance on b[4] being the single face of p[2].
        const int photoOfBox[] = {0, 0, 1, 1, 2, 3, 3};
        for (int i = 0; i < 7; ++i)
            b << addBox(p[photoOfBox[i]], 0.1 * (i + 1));
    });
    TagPtr anna, bob, cara;
    run("faces named with new tags", {"tags"}, [&] {
        anna = addTag("Anna", {b[0]});
        bob = addTag("Bob", {b[2]});
        cara = addTag("Cara", {b[5]});
    });
    EXPECT_EQ(tagOrder(), QStringList({"Anna", "Bob", "Cara"}));
    // Afterwards Anna has boxes 0, 1 and 4, Bob has 2 and 3, and Cara has 5 and 6.
    run("faces named one by one", {"tags"}, [&] {
        manager().addBoxToTag(b[1], anna);
        manager().addBoxToTag(b[3], bob);
        manager().addBoxToTag(b[4], anna);
        manager().addBoxToTag(b[6], cara);
    });
    // b[4] already belongs to Anna, so undo has to give it back to her and not merely leave it
    // without a name.
    run("a face named again", {"tags"}, [&] { manager().addBoxToTag(b[4], bob); });
    undoStep("naming undone");
    EXPECT_EQ(b[4]->tag(), anna);
    redoStep("naming redone");
    EXPECT_EQ(b[4]->tag(), bob);

    // Bob holds 2, 3 and 4 at this point and keeps 3 and 4.
    run("a box moved between tags", {"tags"}, [&] { manager().addBoxToTag(b[2], anna); });
    EXPECT_EQ(bob->boxCount(), 2);
    // These are Bob's last two boxes. A tag that loses its last face this way leaves the order,
    // and undo has to restore both the faces and the tag's place between the other two.
    run("the last boxes of a tag moved away", {"tags"}, [&] {
        manager().addBoxToTag(b[3], anna);
        manager().addBoxToTag(b[4], anna);
    });
    EXPECT_EQ(tagOrder(), QStringList({"Anna", "Cara"}));
    undoStep("the emptied tag comes back");
    EXPECT_EQ(tagOrder(), QStringList({"Anna", "Bob", "Cara"}));
    EXPECT_EQ(b[3]->tag(), bob);
    redoStep("and goes again");
    EXPECT_EQ(tagOrder(), QStringList({"Anna", "Cara"}));
    // The merge below needs Bob in the library, with boxes 3 and 4, as its target.
    undoStep("back once more");

    bool merged = false;
    // Anna's three boxes and Cara's two join Bob's two, which makes seven. However many boxes
    // move, "tags" may be announced only once.
    run("tags merged", {"tags"}, [&] { merged = manager().mergeTags({anna, cara}, bob); }, {"tags"});
    EXPECT_TRUE(merged);
    EXPECT_EQ(tagOrder(), QStringList({"Bob"}));
    EXPECT_EQ(bob->boxCount(), 7);
    undoStep("merge undone");
    EXPECT_EQ(tagOrder(), QStringList({"Anna", "Bob", "Cara"}));
    EXPECT_EQ(anna->boxCount(), 3);
    redoStep("merge redone");
    EXPECT_EQ(tagOrder(), QStringList({"Bob"}));
    undoStep("merge undone again");

    // The target index counts the tags before the move: 3 is the place behind the last of three,
    // and Anna ends at index 2.
    run("a tag moved", {"tags"}, [&] { EXPECT_TRUE(manager().moveTag(anna, 3)); });
    EXPECT_EQ(tagOrder(), QStringList({"Bob", "Cara", "Anna"}));
    undoStep("move undone");
    EXPECT_EQ(tagOrder(), QStringList({"Anna", "Bob", "Cara"}));
    redoStep("move redone");
    EXPECT_EQ(tagOrder(), QStringList({"Bob", "Cara", "Anna"}));

    // Two tags go to the trash in one call below, and the notification is expected once for the
    // call, not once for each tag.
    int trashNotices = 0;
    platform::ObserverToken noticeToken = platform::NotificationCenter::defaultCenter().addObserver(
        ObjectManager::KXTagsMovedToTrashNotification, nullptr,
        [&](const platform::Notification &) { ++trashNotices; });
    // The tags are named in library order here, after Bob; undo has to put both back behind him.
    run("tags trashed", {"trash", "tags"}, [&] { manager().moveTagsToTrash({cara, anna}); });
    EXPECT_EQ(trashNotices, 1);
    EXPECT_EQ(tagOrder(), QStringList({"Bob"}));
    undoStep("trash undone");
    EXPECT_EQ(tagOrder(), QStringList({"Bob", "Cara", "Anna"}));
    run("a tag trashed", {"trash", "tags"}, [&] { manager().moveTagToTrash(cara); });
    run("the trashed tag deleted", {"tags"}, [&] { manager().deleteTagFromLibrary(cara); });
    EXPECT_EQ(b[5]->tag(), nullptr);
    EXPECT_FALSE(manager().trash().containsObject(cara));
    undoStep("delete undone");
    EXPECT_EQ(b[5]->tag(), cara);
    undoStep("trash of the tag undone");
    // Deleted from the trash, the tag had no place in the order: it comes back at the end.
    EXPECT_EQ(tagOrder(), QStringList({"Bob", "Anna", "Cara"}));

    // p[1] and p[3] carry two boxes each, yet "photos" is announced once for the whole change.
    run("photos trashed", {"trash", "photos"}, [&] { manager().movePhotosToTrash({p[1], p[3]}); }, {"photos"});
    EXPECT_EQ(manager().photos().count(), 2);
    undoStep("trash undone");
    EXPECT_EQ(manager().photos().count(), 4);
    redoStep("trash redone");
    // Only p[3] comes back. p[1] stays in the trash, and b[3], named in the next step, lies on it.
    run("a photo restored", {"photos", "trash"}, [&] { manager().removePhotoFromTrash(p[3]); });
    run("a face named on a photo in the trash", {"tags"}, [&] { manager().addBoxToTag(b[3], cara); });
    undoStep("that naming undone");

    const TagPtr named = b[4]->tag();
    ASSERT_TRUE(named);
    const QList<BoxPtr> onRotated = p[2]->boxes().allObjects();
    run("a photo rotated", {"boxes"}, [&] { p[2]->setRotation(1); });
    EXPECT_EQ(p[2]->boxes().allObjects(), onRotated); // every face stays
    // Adding a photo already queues it for face detection, and turning it must not leave a second
    // entry.
    EXPECT_EQ(manager().faceDetectQueue().count(p[2]), 1);
    EXPECT_EQ(p[2]->rotatedDegrees(), 90.0f);
    undoStep("rotation undone");
    EXPECT_EQ(p[2]->rotation(), 0);
    EXPECT_EQ(b[4]->tag(), named);

    run("a photo deleted", {"photos"}, [&] { manager().deletePhotoFromLibrary(p[0]); });
    // Although the deletion ran as a step, nothing can be undone afterwards: deleting for good
    // drops the undo steps.
    EXPECT_FALSE(undo().canUndo());
    EXPECT_EQ(manager().objectForId(p[0]->objectId()), nullptr);
    run("the trashed photo deleted", {"photos"}, [&] { manager().deletePhotosFromLibrary({p[1]}); });
    EXPECT_TRUE(manager().trash().allObjects().size() == 0 || !manager().trash().containsObject(p[1]));
    // Boxes go to the trash with their photo, so they have to leave it with the photo too.
    for (const auto &box : p[1]->boxes())
        EXPECT_FALSE(manager().trash().containsObject(box));
}

} // namespace
