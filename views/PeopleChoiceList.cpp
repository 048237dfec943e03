#include "PeopleChoiceList.h"

#include <QCoreApplication>

namespace {

constexpr int kRowsShown = 6;

} // namespace

PeopleChoiceList::PeopleChoiceList(QWidget *parent)
    : QListWidget(parent)
{
    // A window of its own over the form, which never takes the keyboard from the name field.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setStyleSheet(QStringLiteral("QListWidget { background: #2b2b2b; color: white; border: 1px solid #7a7a7a; }"
                                 "QListWidget::item:selected { background: #4a6ea9; color: white; }"));
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = this->row(item);
        if (row >= 0 && row < m_people.size() && onTaken)
            onTaken(m_people.at(row));
    });
}

QString PeopleChoiceList::rowText(const TagContactsHooks::Person &person)
{
    QStringList parts {person.fullName()};
    parts.append(person.emails.isEmpty() ? QCoreApplication::translate("PeopleChoiceList", "no e-mail address")
                                         : person.emails.join(QStringLiteral(", ")));
    if (!person.groups.isEmpty())
        parts.append(person.groups.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral(" \u2014 "));
}

void PeopleChoiceList::setPeople(const QList<TagContactsHooks::Person> &people)
{
    m_people = people;
    clear();
    QStringList rows;
    for (const TagContactsHooks::Person &person : people) {
        const QString text = rowText(person);
        addItem(text);
        rows.append(text);
    }
    setCurrentRow(-1);
    setWindowTitle(QCoreApplication::translate("PeopleChoiceList", "People: %1").arg(rows.join(QStringLiteral("; "))));
}

void PeopleChoiceList::showBelow(const QWidget *anchor)
{
    if (!anchor || m_people.isEmpty())
        return;
    const int rowHeight = qMax(sizeHintForRow(0), 16);
    const int rows = qMin(int(m_people.size()), kRowsShown);
    resize(qMax(anchor->width(), 320), rows * rowHeight + 2 * frameWidth() + 2);
    move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    show();
    raise();
}

void PeopleChoiceList::moveDown()
{
    if (currentRow() + 1 < count())
        setCurrentRow(currentRow() + 1);
}

void PeopleChoiceList::moveUp()
{
    if (currentRow() > 0) {
        setCurrentRow(currentRow() - 1);
    } else if (currentRow() == 0) {
        setCurrentRow(-1);
        clearSelection();
    }
}
