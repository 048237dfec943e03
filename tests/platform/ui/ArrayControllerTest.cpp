/*
 * Checks the controller that filters and sorts a list of objects and keeps a selection over the
 * result. It reads the objects by key, so Person is a small model with two keys. Content, filter
 * and sort descriptors are set in turn, and the arranged names, selected indexes and selected
 * objects are compared after each step. The selection belongs to the objects, so its indexes move
 * when the order does. Observers are told about the arrangement and the selection under their key
 * names.
 */
#include "ArrayController.h"

#include <gtest/gtest.h>

using namespace platform;

namespace array_controller_test {

class Person : public Observable
{
public:
    Person(QString name, int age)
        : name(std::move(name))
        , age(age)
    { }
    QVariant valueForKey(const QString &key) const override
    {
        if (key == QLatin1String("name"))
            return name;
        if (key == QLatin1String("age"))
            return age;
        // An unknown key gives an invalid value instead of an error.
        return {};
    }
    QString name;
    // A plain member, so writing to it tells no observer; the rearranging test relies on that.
    int age;
};

// Each test gets new people, so one that changes an age does not disturb the others. Ann and Cid
// share the age 40 to make a tie, and bob is in lower case to show where case counts.
class ArrayControllerTest : public ::testing::Test
{
protected:
    std::shared_ptr<Person> ann = std::make_shared<Person>(QStringLiteral("Ann"), 40);
    std::shared_ptr<Person> bob = std::make_shared<Person>(QStringLiteral("bob"), 25);
    std::shared_ptr<Person> cid = std::make_shared<Person>(QStringLiteral("Cid"), 40);
    std::shared_ptr<Person> dee = std::make_shared<Person>(QStringLiteral("Dee"), 31);
    ArrayController controller;

    QStringList arrangedNames() const
    {
        QStringList names;
        for (const auto &object : controller.arrangedObjects())
            names.append(object->valueForKey(QStringLiteral("name")).toString());
        return names;
    }
};

TEST_F(ArrayControllerTest, ArrangesByFilterAndSortDescriptors)
{
    controller.setContent({ann, bob, cid, dee});
    using C = Predicate::Comparison;
    const struct
    {
        std::optional<Predicate> filter;
        // True sorts ascending. Equal objects keep their content order, as Ann and Cid do when
        // sorted by age alone. Names compare with case, where "b" comes after "D", so descending
        // order puts bob before Dee. Contains ignores case unless its last argument is false.
        std::vector<SortDescriptor> sort;
        QStringList expected;
    } cases[] = {
        {std::nullopt, {}, {"Ann", "bob", "Cid", "Dee"}},
        {std::nullopt, {{"age", false}, {"name", true}}, {"Ann", "Cid", "Dee", "bob"}},
        {Predicate::compare("age", C::GreaterOrEqual, 31), {{"age", true}}, {"Dee", "Ann", "Cid"}},
        {Predicate::contains("name", "B"), {}, {"bob"}},
        {Predicate::contains("name", "B", false), {}, {}},
        {Predicate::all(
             {Predicate::compare("age", C::Equal, 40), Predicate::negation(Predicate::contains("name", "ci"))}),
         {},
         {"Ann"}},
        {Predicate::any({Predicate::compare("age", C::Less, 30), Predicate::contains("name", "dee")}),
         {{"name", false}},
         {"bob", "Dee"}},
        {Predicate::compare("name", C::Less, 3), {}, {}}, // text against number: no order, nothing matches
    };
    // Every row sets both filter and sort, so nothing carries over from the row before; an empty
    // filter lets all objects through.
    for (const auto &c : cases) {
        controller.setFilterPredicate(c.filter);
        controller.setSortDescriptors(c.sort);
        EXPECT_EQ(arrangedNames(), c.expected) << c.expected.join(',').toStdString();
    }
}

TEST_F(ArrayControllerTest, SelectionFollowsItsObjectsAndIsPublished)
{
    controller.setContent({ann, bob, cid, dee});
    QList<QList<qsizetype>> selectionNotices;
    int selectedObjectsNotices = 0;
    const ObserverToken selectionToken
        = controller.observe(QStringLiteral("selectionIndexes"), [&](const KeyValueChange &c) {
              selectionNotices.append(c.newValue.value<QList<qsizetype>>());
          });
    const ObserverToken objectsToken = controller.observe(QStringLiteral("selectedObjects"),
                                                          [&](const KeyValueChange &) { ++selectedObjectsNotices; });

    // With four objects, 9 and -2 are out of range and dropped, the second 1 is merged, and the
    // rest is sorted to {1, 3}.
    EXPECT_TRUE(controller.setSelectionIndexes({3, 1, 9, 1, -2}));
    EXPECT_EQ(controller.selectionIndexes(), (QList<qsizetype> {1, 3}));
    // The same selection again is no change: it returns false and adds no notice to the list
    // checked below.
    EXPECT_FALSE(controller.setSelectionIndexes({1, 3}));

    // Sorting by age moves bob and Dee to the front; they stay selected.
    controller.setSortDescriptors({{QStringLiteral("age"), true}});
    EXPECT_EQ(arrangedNames(), (QStringList {"bob", "Dee", "Ann", "Cid"}));
    EXPECT_EQ(controller.selectedObjects(), (ArrayController::Objects {bob, dee}));
    EXPECT_EQ(controller.selectionIndexes(), (QList<qsizetype> {0, 1}));

    // Filtering bob out drops him from the selection.
    controller.setFilterPredicate(Predicate::compare(QStringLiteral("age"), Predicate::Comparison::Greater, 30));
    EXPECT_EQ(controller.selectedObjects(), ArrayController::Objects {dee});
    // One notice each for the selection made, the sort that moved it and the filter that shortened
    // it.
    EXPECT_EQ(selectionNotices, (QList<QList<qsizetype>> {{1, 3}, {0, 1}, {0}}));
    // Only a lower bound, since the number of notices for this key is not fixed here.
    EXPECT_GE(selectedObjectsNotices, 3);

    // The sort and filter are still set; with no objects left the selection must empty as well.
    controller.setContent({});
    EXPECT_TRUE(controller.selectionIndexes().isEmpty());
    EXPECT_TRUE(controller.arrangedObjects().isEmpty());
}

TEST_F(ArrayControllerTest, RearrangingPicksUpChangedValues)
{
    controller.setContent({ann, bob});
    controller.setSortDescriptors({{QStringLiteral("age"), true}});
    int arrangedNotices = 0;
    const ObserverToken token
        = controller.observe(QStringLiteral("arrangedObjects"), [&](const KeyValueChange &) { ++arrangedNotices; });
    ann->age = 10;
    // Ann is now 10 and bob 25, but nothing told the controller, so the old order stands until it
    // is asked to rearrange.
    EXPECT_EQ(arrangedNames(), (QStringList {"bob", "Ann"}));
    controller.rearrangeObjects();
    EXPECT_EQ(arrangedNames(), (QStringList {"Ann", "bob"}));
    EXPECT_EQ(arrangedNotices, 1);
}

} // namespace array_controller_test
