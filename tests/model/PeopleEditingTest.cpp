#include "LibraryFixture.h"

#include <QMap>

#include <functional>

namespace {

using PeopleEditingTest = LibraryFixture;

// The people of the library as the user sees them: each tag in order with the photos of its faces.
std::string peopleOf(const ObjectManager &library)
{
    QStringList people;
    for (const TagPtr &tag : library.tags()) {
        QStringList faces;
        for (const BoxPtr &box : tag->boxes())
            faces << (box->photo() ? box->photo()->caption().mid(1) : QStringLiteral("?"));
        faces.sort();
        people << tag->name() + ":" + faces.join(',');
    }
    QStringList unnamed;
    for (const BoxPtr &box : library.boxes())
        if (!box->isTagged())
            unnamed << box->photo()->caption().mid(1);
    unnamed.sort();
    return (people.join(' ') + " | unnamed " + unnamed.join(',')).toStdString();
}

// Merging two people, splitting one and taking faces out: each is one undo step that gives back the library as it
// was, and the redo makes it again; the library stays whole at every step (a face names one person, counted once).
TEST_F(PeopleEditingTest, EachEditOfPeopleIsOneUndoStepBothWays)
{
    struct Row
    {
        const char *what;
        std::function<void(const QMap<QString, TagPtr> &, const QList<BoxPtr> &)> edit;
        std::string after;
    };
    const QList<Row> rows = {
        {"merge Anna into Bea", [&](auto &tags, auto &) { manager().mergeTags({tags["Anna"]}, tags["Bea"]); },
         "Bea:1,2,3,4,5 Cara:6 | unnamed 7"},
        {"split two of Anna's faces",
         [&](auto &, auto &boxes) { manager().splitTag({boxes[1], boxes[2]}, "Anna 2"); },
         "Anna:1 Anna 2:2,3 Bea:4,5 Cara:6 | unnamed 7"},
        {"split all of Anna's faces",
         [&](auto &, auto &boxes) { manager().splitTag({boxes[0], boxes[1], boxes[2]}, "Ann"); },
         "Ann:1,2,3 Bea:4,5 Cara:6 | unnamed 7"},
        {"split faces of two people and an unnamed one",
         [&](auto &, auto &boxes) { manager().splitTag({boxes[2], boxes[3], boxes[6]}, "Dora"); },
         "Anna:1,2 Dora:3,4,7 Bea:5 Cara:6 | unnamed "},
        {"take a face out", [&](auto &, auto &boxes) { manager().untagBoxes({boxes[0]}); },
         "Anna:2,3 Bea:4,5 Cara:6 | unnamed 1,7"},
        {"take out the last face of a person and an unnamed face",
         [&](auto &, auto &boxes) { manager().untagBoxes({boxes[5], boxes[6], boxes[4]}); },
         "Anna:1,2,3 Bea:4 | unnamed 5,6,7"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        QList<BoxPtr> boxes;
        for (int i = 1; i <= 7; ++i) {
            boxes << addBox(addPhoto(QStringLiteral("p%1").arg(i)));
        }
        QMap<QString, TagPtr> tags;
        tags["Anna"] = addTag("Anna", {boxes[0], boxes[1], boxes[2]});
        tags["Bea"] = addTag("Bea", {boxes[3], boxes[4]});
        tags["Cara"] = addTag("Cara", {boxes[5]});
        const std::string before = peopleOf(manager());
        ASSERT_EQ(before, "Anna:1,2,3 Bea:4,5 Cara:6 | unnamed 7");

        step([&] { row.edit(tags, boxes); });
        EXPECT_EQ(peopleOf(manager()), row.after);
        EXPECT_EQ(libraryViolation(manager()), QString());
        undo().undo();
        EXPECT_EQ(peopleOf(manager()), before);
        EXPECT_EQ(libraryViolation(manager()), QString());
        undo().redo();
        EXPECT_EQ(peopleOf(manager()), row.after);
        EXPECT_EQ(libraryViolation(manager()), QString());
    }
}

} // namespace
