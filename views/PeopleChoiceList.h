#pragma once

#include <TagContactsHooks.h>

#include <QLabel>
#include <QList>
#include <QListWidget>

// The people a name field offers while the user types a name: every address-book person whose name begins
// with the text, those who share a name told apart by their e-mail addresses and groups. It floats under the
// field without taking the keyboard: the field passes Up and Down to it, and Return or Tab takes the person
// chosen; a click takes one too. Its window title lists the rows as they read, for assistive tools. When
// more people begin with the text than it has rows for, a line under the rows says how many more lie below.
class PeopleChoiceList : public QListWidget
{
    Q_OBJECT

public:
    explicit PeopleChoiceList(QWidget *parent = nullptr);

    void setPeople(const QList<TagContactsHooks::Person> &people);
    const QList<TagContactsHooks::Person> &people() const { return m_people; }
    // What a row reads: "Maria Garcia — maria@example.org — Family, Choir".
    static QString rowText(const TagContactsHooks::Person &person);

    // Shows the list under the widget, as wide as it.
    void showBelow(const QWidget *anchor);
    // Moves the choice one row; from no choice Down chooses the first row and Up on the first row leaves none.
    void moveDown();
    void moveUp();
    // The row chosen, -1 for none.
    int chosen() const { return currentRow(); }
    // The line under the rows: "and 12 more", empty while every person below has been shown.
    QString moreText() const;

    static constexpr int RowsShown = 6;

signals:
    // A person was taken by a click.
    void personTaken(const TagContactsHooks::Person &person);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateMore();

    QList<TagContactsHooks::Person> m_people;
    QLabel *m_more = nullptr;
};
