/*
 * Lets the user add, rename and remove tag groups and tick which tags belong to the selected one.
 * The library holds the data; the two lists are copies of it, rebuilt after a change of groups,
 * and their items carry ids by which the records are found again. Edits arrive through the lists'
 * itemChanged signals, and m_filling tells the handlers to ignore changes made while the code
 * itself fills a list. Selecting a group refills the tag list, and refusals appear in the message
 * field.
 */
#include "GroupSheet.h"

#include <ObjectManager.h>
#include <Sheet.h>
#include <TagSheetWindow.h>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Items store a record's id rather than the record, so one that has left the library is noticed at
// the next lookup.
constexpr int IdRole = Qt::UserRole;
constexpr int IconSide = 24;
constexpr int MaxFieldLength = 1024;

const char *const SheetStyle
    = "QLabel { color: #e6e6e6; }"
      "QListWidget { background: #262626; color: #f0f0f0; border: 1px solid #5a5a5a; border-radius: 3px; }"
      "QListWidget::item:selected { background: #4a5f86; }"
      "QLineEdit { background: #2b2b2b; color: white; border: 1px solid #8a8a8a; }"
      "QPushButton { color: white; background: #3c3c3c; border: 1px solid #6a6a6a;"
      " border-radius: 4px; padding: 2px 10px; }"
      "QPushButton:disabled { color: #777777; border-color: #4a4a4a; }";

ObjectManager &library()
{
    return ObjectManager::sharedManager();
}

// Returns null when no group in the library has the id, which callers take as "nothing to act on".
GroupPtr groupWithId(double id)
{
    for (const GroupPtr &group : library().groups())
        if (group->groupId() == id)
            return group;
    return nullptr;
}

// Names are edited in a field that takes far more than a name may have (as the tag editor's fields), so that a
// long text is refused with a reason rather than cut without one.
class GroupNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The base class picks the editor to suit the value, so the limit is set only if it is a
        // line edit.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setMaxLength(MaxFieldLength);
        return editor;
    }
};

QString elided(const QString &text)
{
    // A text of 40 characters stays whole; one of 41 is cut to 39 plus the ellipsis, which makes
    // 40 again.
    return text.size() > 40 ? text.left(39) + QChar(0x2026) : text;
}

} // namespace

GroupSheet::GroupSheet(platform::Window *mainWindow)
    : m_mainWindow(mainWindow)
    , m_window(std::make_unique<TagSheetWindow>(QSizeF(560, 400), tr("Tag Groups"), true))
{
    QWidget *body = m_window->body();
    body->setStyleSheet(QString::fromLatin1(SheetStyle));
    groupList = new QListWidget;
    // The view does not take ownership of its delegate, so the list is also made its parent and
    // deletes it.
    groupList->setItemDelegate(new GroupNameDelegate(groupList));
    groupList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    tagList = new QListWidget;
    tagList->setIconSize(QSize(IconSide, IconSide));
    addButton = new QPushButton(QStringLiteral("+"));
    removeButton = new QPushButton(QStringLiteral("\u2212"));
    doneButton = new QPushButton(tr("Done"));
    doneButton->setDefault(true);
    messageField = new QLabel;
    // Messages can quote a name the user typed, which must appear as written and not be read as
    // rich text.
    messageField->setTextFormat(Qt::PlainText);
    messageField->setStyleSheet(QStringLiteral("color: #ffd25a;"));

    auto *groups = new QVBoxLayout;
    groups->addWidget(new QLabel(tr("Groups")));
    groups->addWidget(groupList, 1);
    auto *groupButtons = new QHBoxLayout;
    groupButtons->addWidget(addButton);
    groupButtons->addWidget(removeButton);
    groupButtons->addStretch(1);
    groups->addLayout(groupButtons);
    auto *members = new QVBoxLayout;
    members->addWidget(new QLabel(tr("Tags in the selected group")));
    members->addWidget(tagList, 1);
    auto *lists = new QHBoxLayout;
    lists->addLayout(groups, 2);
    lists->addLayout(members, 3);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(messageField, 1);
    bottom->addWidget(doneButton);
    // Setting the layout on the body makes it the parent of the widgets created above without one,
    // so they are deleted with it.
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(lists, 1);
    column->addLayout(bottom);

    connect(addButton, &QPushButton::clicked, this, [this] { addGroup(); });
    connect(removeButton, &QPushButton::clicked, this, [this] { removeSelectedGroup(); });
    connect(doneButton, &QPushButton::clicked, this, [this] { closeGroupSheet(); });
    // Close Window and Escape end the sheet as Done does (the list's name editor takes Escape first while open).
    m_window->setCloseAction([this] { closeGroupSheet(); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_window.get());
    connect(escape, &QShortcut::activated, this, [this] { closeGroupSheet(); });
    connect(groupList, &QListWidget::currentItemChanged, this, [this] { showMembers(); });
    connect(groupList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) { groupItemChanged(item); });
    connect(tagList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) { tagItemChanged(item); });
}

// Defined where TagSheetWindow is a complete type, which unique_ptr needs in order to delete it.
GroupSheet::~GroupSheet() = default;

platform::Window *GroupSheet::window() const
{
    return m_window.get();
}

bool GroupSheet::isOpen() const
{
    return m_window->isVisible();
}

void GroupSheet::show()
{
    showMessage(QString());
    // The selected group is read before the list is cleared, so reopening the sheet keeps the
    // selection if that group still exists.
    rearrangeGroups(selectedGroup());
    // If the window cannot be attached as a sheet, it opens as a window of its own.
    if (!platform::Sheet::beginSheet(m_window.get(), m_mainWindow))
        m_window->makeKeyAndOrderFront();
    groupList->setFocus();
}

void GroupSheet::closeGroupSheet()
{
    // A name still being typed is taken (or refused) first, as the list's editor commits it.
    if (QWidget *editor = groupList->indexWidget(groupList->currentIndex()))
        editor->clearFocus();
    platform::Sheet::endSheet(m_window.get());
    m_window->orderOut();
}

GroupPtr GroupSheet::addGroup()
{
    const QString base = tr("New Group");
    QString name = base;
    // Tries "New Group", then "New Group 2", "New Group 3" and so on until no group has the name.
    for (int n = 2; library().groupForName(name, false); ++n)
        name = QStringLiteral("%1 %2").arg(base).arg(n);
    GroupPtr group = Group::createWithName(name);
    // The group must be in the library before the list is rebuilt, or it would get no row to
    // select and edit.
    library().addGroupToLibrary(group);
    showMessage(QString());
    rearrangeGroups(group);
    if (QListWidgetItem *item = groupList->currentItem())
        groupList->editItem(item);
    return group;
}

bool GroupSheet::renameGroup(const GroupPtr &group, const QString &typed)
{
    // Outer spaces go and inner runs shrink to one, so "  Old   Friends " becomes "Old Friends".
    // The checks below all see this form, and a name of spaces alone counts as empty.
    const QString name = typed.simplified();
    QString refusal;
    // The first failing check supplies the reason. A group found under the name is no obstacle if
    // it is this same group, and the last condition carries out the rename itself, so it is
    // reached only when the others have passed.
    if (name.isEmpty())
        refusal = tr("A group needs a name.");
    else if (name.size() > MaxNameLength)
        refusal
            = tr("A group name can have at most %1 characters; this one has %2.").arg(MaxNameLength).arg(name.size());
    else if (const GroupPtr other = library().groupForName(name, false); other && other != group)
        refusal = tr("There is already a group named \u201c%1\u201d.").arg(elided(name));
    else if (!library().renameGroup(group, name))
        refusal = tr("The group is no longer in the library.");
    // An empty refusal clears the message left by an earlier attempt. The list is rebuilt after a
    // refusal too, which puts the group's real name back in place of the rejected text.
    showMessage(refusal);
    // Called from the list's own change signal: the list is filled again once that has returned.
    QMetaObject::invokeMethod(
        this, [this, group] { rearrangeGroups(group); }, Qt::QueuedConnection);
    return refusal.isEmpty();
}

void GroupSheet::removeSelectedGroup()
{
    const GroupPtr group = selectedGroup();
    if (!group)
        return;
    library().removeGroupFromLibrary(group);
    showMessage(QString());
    // With no group given, the first one left becomes the selected one.
    rearrangeGroups(nullptr);
}

void GroupSheet::setMember(const TagPtr &tag, bool member)
{
    const GroupPtr group = selectedGroup();
    if (!tag || !group)
        return;
    Tag::GroupList groups = tag->groups();
    // Nothing is written when the tag is already in the wanted state, which also keeps a group
    // from being appended twice.
    if (member == groups.contains(group))
        return;
    if (member)
        groups.append(group);
    else
        groups.removeAll(group);
    tag->setGroups(groups);
}

// Null when no row is current, as in an empty list, or when the current row's group has left the
// library.
GroupPtr GroupSheet::selectedGroup() const
{
    const QListWidgetItem *item = groupList->currentItem();
    return item ? groupWithId(item->data(IdRole).toDouble()) : nullptr;
}

// Making a row current emits the list's signal, which refills the tags. A null or unlisted group
// leaves the selection as it is.
void GroupSheet::selectGroup(const GroupPtr &group)
{
    for (int row = 0; row < groupList->count(); ++row)
        if (group && groupList->item(row)->data(IdRole).toDouble() == group->groupId())
            groupList->setCurrentRow(row);
}

QString GroupSheet::message() const
{
    return messageField->text();
}

void GroupSheet::showMessage(const QString &text)
{
    messageField->setText(text);
}

// The groups sorted by name, one selected: the given one, else the first.
void GroupSheet::rearrangeGroups(const GroupPtr &selected)
{
    QList<GroupPtr> groups = library().groups().allObjects();
    std::sort(groups.begin(), groups.end(),
              [](const GroupPtr &a, const GroupPtr &b) { return a->name().localeAwareCompare(b->name()) < 0; });
    // While this is set, groupItemChanged ignores the list, so that filling rows is not taken for
    // the user renaming groups.
    m_filling = true;
    groupList->clear();
    for (const GroupPtr &group : groups) {
        auto *item = new QListWidgetItem(group->name());
        item->setData(IdRole, group->groupId());
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        groupList->addItem(item);
    }
    m_filling = false;
    if (selected && groups.contains(selected))
        selectGroup(selected);
    else if (groupList->count() > 0)
        groupList->setCurrentRow(0);
    // Called directly as well, so the tags and the remove button are right even when no signal for
    // a new current row comes, as with a list that stays empty.
    showMembers();
}

// Every tag not in the trash, by name, checked when it belongs to the selected group.
void GroupSheet::showMembers()
{
    const GroupPtr group = selectedGroup();
    QList<TagPtr> tags;
    for (const TagPtr &tag : library().tags())
        if (!tag->trash())
            tags.append(tag);
    std::sort(tags.begin(), tags.end(),
              [](const TagPtr &a, const TagPtr &b) { return a->name().localeAwareCompare(b->name()) < 0; });
    m_filling = true;
    tagList->clear();
    for (const TagPtr &tag : tags) {
        auto *item = new QListWidgetItem(tag->name().isEmpty() ? tr("(no name)") : tag->name());
        item->setData(IdRole, tag->tagId());
        item->setIcon(QIcon(QPixmap::fromImage(
            tag->image().toQImage().scaled(IconSide, IconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        // Tag names cannot be edited here, so the editable flag is left out; the check box is the
        // one thing the user can change.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(group && tag->groups().contains(group) ? Qt::Checked : Qt::Unchecked);
        // With no group selected the tags stay visible, unticked and disabled, as there is nothing
        // to add them to.
        if (!group)
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        tagList->addItem(item);
    }
    m_filling = false;
    removeButton->setEnabled(bool(group));
}

void GroupSheet::groupItemChanged(QListWidgetItem *item)
{
    if (m_filling)
        return;
    // A finished name edit arrives here with the new text already in the item. If the group has
    // left the library meanwhile, the edit is dropped.
    if (const GroupPtr group = groupWithId(item->data(IdRole).toDouble()))
        renameGroup(group, item->text());
}

void GroupSheet::tagItemChanged(QListWidgetItem *item)
{
    if (m_filling)
        return;
    const auto tag = std::dynamic_pointer_cast<Tag>(library().tagForId(item->data(IdRole).toDouble()));
    // The signal also comes for changes other than the tick, and the tag may be null if its id is
    // no longer known; setMember ignores both cases.
    setMember(tag, item->checkState() == Qt::Checked);
}
