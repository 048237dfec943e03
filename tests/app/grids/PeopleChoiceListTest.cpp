// The people a name field offers: when there are more than its rows, the line under them counts the rest.
#include <PeopleChoiceList.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>

namespace {

QList<TagContactsHooks::Person> people(int count)
{
    QList<TagContactsHooks::Person> list;
    for (int i = 0; i < count; ++i) {
        TagContactsHooks::Person person;
        person.firstName = QStringLiteral("Anna");
        person.lastName = QStringLiteral("Berg %1").arg(i + 1);
        list.append(person);
    }
    return list;
}

TEST(PeopleChoiceList, SaysHowManyMoreLieBelowItsRows)
{
    QLineEdit anchor;
    anchor.resize(300, 24);
    anchor.show();
    const struct
    {
        int people;
        QString shownFirst, afterMovingToTheLast;
    } cases[] = {
        {PeopleChoiceList::RowsShown, QString(), QString()},
        {PeopleChoiceList::RowsShown + 12, QStringLiteral("and 12 more"), QString()},
    };
    for (const auto &c : cases) {
        PeopleChoiceList list;
        list.setPeople(people(c.people));
        list.showBelow(&anchor);
        QCoreApplication::processEvents();
        EXPECT_EQ(list.moreText(), c.shownFirst) << c.people;
        for (int i = 0; i < c.people; ++i)
            list.moveDown();
        QCoreApplication::processEvents();
        EXPECT_EQ(list.chosen(), c.people - 1);
        EXPECT_EQ(list.moreText(), c.afterMovingToTheLast) << c.people;
        // Part of the way back up, the count is of the rows below those shown.
        for (int i = 0; i < c.people - 1; ++i)
            list.moveUp();
        QCoreApplication::processEvents();
        EXPECT_EQ(list.moreText(), c.shownFirst) << c.people;
    }
}

} // namespace
