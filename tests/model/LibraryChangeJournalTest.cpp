/*
 * Exercises the record of library changes that a reader uses to decide how much to refresh, and
 * the lookup of tags by the start of their name. The change journal answers either with the
 * renamed faces and the tags they touch, or with a request to read everything again. It starts out
 * asking for everything, so a test clears it, changes the library through the manager, and then
 * reads the answer. Faces are compared by pointer, tags by name.
 */
#include "LibraryChangeJournal.h"
#include "LibraryFixture.h"

namespace {

class LibraryChangeJournalTest : public LibraryFixture
{
protected:
    static QStringList names(const QList<TagPtr> &tags)
    {
        QStringList result;
        for (const TagPtr &tag : tags)
            result << HookRecorder::nameOf(tag);
        return result;
    }
};

TEST_F(LibraryChangeJournalTest, NamingAndItsUndoListTheMovedFacesAndTheirTags)
{
    PhotoPtr photo = addPhoto("p");
    const BoxPtr a = addBox(photo, 0.1), b = addBox(photo, 0.4), c = addBox(photo, 0.7);
    const TagPtr anna = addTag("Anna", {c});
    LibraryChangeJournal journal(manager());
    EXPECT_TRUE(journal.everything()) << "a new reader has seen nothing yet";
    journal.clear();

    // Face a is passed twice, yet the journal must list it once, with the faces in the order they
    // were given.
    step([&] { manager().addBoxesToTag({a, b, a}, anna); });
    EXPECT_FALSE(journal.everything());
    EXPECT_EQ(journal.renamedBoxes(), QList<BoxPtr>({a, b}));
    EXPECT_EQ(names(journal.retaggedTags()), QStringList({"Anna"}));

    journal.clear();
    undo().undo();
    EXPECT_FALSE(journal.everything());
    // An undo is reported like the naming it takes back. The order of the two faces is left open
    // here, so the size is compared and not the list.
    EXPECT_EQ(journal.renamedBoxes().size(), 2);
    EXPECT_EQ(names(journal.retaggedTags()), QStringList({"Anna"}));

    // Moving a face from one person to another touches both; the tag that loses its last face goes.
    journal.clear();
    const TagPtr bert = addTag("Bert", {a});
    // Naming the face Bert is itself recorded; without this second clear it would mix with the
    // move below.
    journal.clear();
    step([&] { manager().addBoxToTag(a, anna); });
    EXPECT_FALSE(journal.everything());
    EXPECT_EQ(journal.renamedBoxes(), QList<BoxPtr>({a}));
    EXPECT_EQ(names(journal.retaggedTags()), QStringList({"Bert", "Anna"}));
}

TEST_F(LibraryChangeJournalTest, AnyOtherChangeAsksForEverything)
{
    PhotoPtr photo = addPhoto("p");
    const BoxPtr a = addBox(photo);
    LibraryChangeJournal journal(manager());
    const struct
    {
        const char *change;
        std::function<void()> apply;
    } cases[] = {
        {"a new photo", [&] { addPhoto("q"); }},
        {"a new face", [&] { addBox(photo, 0.5); }},
        {"a face deleted", [&] { manager().removeBoxesFromPhotos({a}); }},
        {"a photo to the trash", [&] { manager().movePhotosToTrash({photo}); }},
    };
    for (const auto &entry : cases) {
        // The rows share one library and run in order, so face a is deleted before its photo goes
        // to the trash. Clearing for each row keeps an earlier row's request from passing as this
        // one's.
        journal.clear();
        step(entry.apply);
        EXPECT_TRUE(journal.everything()) << entry.change;
        EXPECT_TRUE(journal.renamedBoxes().isEmpty()) << entry.change;
    }
    journal.clear();
    manager().selectBoxes({});
    EXPECT_FALSE(journal.everything()) << "the selection is no change of the lists";
}

TEST_F(LibraryChangeJournalTest, AJournalOutlivesItsLibrary)
{
    auto journal = std::make_unique<LibraryChangeJournal>(manager());
    journal->clear();
    ObjectManager::resetSharedManager();
    EXPECT_TRUE(journal->everything());
    // In a living library a clear ends the request for everything; after the reset the request has
    // to survive it.
    journal->clear();
    EXPECT_TRUE(journal->everything()) << "nothing is followed any more";
    journal.reset();
}

TEST_F(LibraryChangeJournalTest, TagNamePrefixesIgnoreCaseAndAccentsAndFollowRenames)
{
    PhotoPtr photo = addPhoto("p");
    const TagPtr anna = addTag("Anna", {addBox(photo, 0.1)});
    const TagPtr elodie = addTag("Élodie", {addBox(photo, 0.3)});
    // Two faces against one for each other tag put ANDREW first in the answers below.
    const TagPtr andrew = addTag("ANDREW", {addBox(photo, 0.5), addBox(photo, 0.7)});
    const TagPtr joanna = addTag("Joanna", {addBox(photo, 0.9)});
    const struct
    {
        QString prefix;
        QStringList expected;
    } cases[] = {
        {"an", {"ANDREW", "Anna"}}, // most faces first
        {"ANN", {"Anna"}},          {"e", {"Élodie"}}, {"él", {"Élodie"}}, {"x", {}}, {"Joanna Maria", {}},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(names(manager().tagsWhoseNameStartWith(entry.prefix)), entry.expected) << entry.prefix.toStdString();
    EXPECT_EQ(manager().tagsWhoseNameStartWith("").size(), 4);

    // The index follows renames and new tags without being told.
    joanna->setName("Annika");
    const TagPtr ane = addTag("Åne", {addBox(photo, 0.2)});
    // Åne is found because its ring is ignored. Joanna was no match for "an" before the rename,
    // since a match must begin the name.
    EXPECT_EQ(names(manager().tagsWhoseNameStartWith("an")), QStringList({"ANDREW", "Anna", "Annika", "Åne"}));
    manager().deleteTagFromLibrary(anna);
    EXPECT_EQ(names(manager().tagsWhoseNameStartWith("ann")), QStringList({"Annika"}));
}

} // namespace
