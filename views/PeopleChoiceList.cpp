/*
 * Shows a list of people in a frameless window under another widget, lets one be picked by click
 * or by stepping the current row, and says how many rows lie below the visible ones. Filling the
 * list comes first, since showing it does nothing while it is empty. Rows stand in the same order
 * as the stored people, so a row number finds its person. Scrolling, resizing and a change of row
 * all lead to the same refresh of the footer label.
 */
#include "PeopleChoiceList.h"

#include <QCoreApplication>
#include <QScrollBar>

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
    m_more = new QLabel(this);
    m_more->setStyleSheet(QStringLiteral("QLabel { color: #c8c8c8; background: #2b2b2b; padding: 0 6px; }"));
    m_more->hide();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateMore(); });
    connect(this, &QListWidget::currentRowChanged, this, [this] { updateMore(); });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = this->row(item);
        if (row >= 0 && row < m_people.size())
            emit personTaken(m_people.at(row));
    });
}

QString PeopleChoiceList::rowText(const TagContactsHooks::Person &person)
{
    // The address part is present even without addresses, while the group part is left out when
    // there are none.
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
    // No row starts as current, so the first step down lands on row 0.
    setCurrentRow(-1);
    scrollToTop();
    updateMore();
    setWindowTitle(QCoreApplication::translate("PeopleChoiceList", "People: %1").arg(rows.join(QStringLiteral("; "))));
}

void PeopleChoiceList::showBelow(const QWidget *anchor)
{
    if (!anchor || m_people.isEmpty())
        return;
    // The floor of 16 keeps the height usable if the size hint is smaller, or -1 for want of a
    // row.
    const int rowHeight = qMax(sizeHintForRow(0), 16);
    const int rows = qMin(int(m_people.size()), RowsShown);
    const bool more = m_people.size() > RowsShown;
    const int footer = more ? m_more->sizeHint().height() + 4 : 0;
    // The margin keeps the rows clear of the footer label; a footer of 0 takes back the margin of
    // an earlier, longer list.
    setViewportMargins(0, 0, 0, footer);
    resize(qMax(anchor->width(), 320), rows * rowHeight + 2 * frameWidth() + 2 + footer);
    move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    show();
    raise();
    updateMore();
}

QString PeopleChoiceList::moreText() const
{
    if (m_people.size() <= RowsShown)
        return {};
    // The last row shown whole; before the list is laid out, the first rows are the ones shown.
    const QModelIndex top = indexAt(QPoint(1, 0));
    int lastShown = qMin(int(m_people.size()), RowsShown) - 1;
    if (top.isValid()) {
        const int bottom = viewport()->height() - 1;
        lastShown = top.row();
        // Row rectangles are in viewport coordinates, so they move with scrolling; a row cut off
        // at the bottom counts as still below.
        while (lastShown + 1 < count() && visualRect(indexFromItem(item(lastShown + 1))).bottom() <= bottom)
            ++lastShown;
    }
    // With 20 people and row 7 the last one shown whole, 20 - 1 - 7 gives 12 more.
    const int below = int(m_people.size()) - 1 - lastShown;
    return below > 0 ? QCoreApplication::translate("PeopleChoiceList", "and %1 more").arg(below) : QString();
}

void PeopleChoiceList::updateMore()
{
    const QString text = moreText();
    const bool more = m_people.size() > RowsShown;
    m_more->setText(text);
    // Visibility follows the length of the list, not the text: scrolled to the end, the label
    // stays as an empty strip.
    m_more->setVisible(more);
    if (more) {
        const QRect inside = contentsRect();
        const int h = m_more->sizeHint().height() + 4;
        // QRect::bottom() is the last row of pixels inside, hence the + 1: with bottom 100 and h
        // 20 the label covers 81 to 100.
        m_more->setGeometry(inside.left(), inside.bottom() + 1 - h, inside.width(), h);
    }
}

void PeopleChoiceList::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    updateMore();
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
        // Stepping up from the first row leaves no row current; from there a further step up does
        // nothing.
        setCurrentRow(-1);
        clearSelection();
    }
}
