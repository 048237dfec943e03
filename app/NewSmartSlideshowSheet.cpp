/*
 * Lets the user tick named people and groups and starts a smart slideshow of the photos that show
 * all of them. Opening the sheet rebuilds the list from the library, and each change of a tick
 * counts the matching photos again, which sets the message and whether Play can be pressed. The
 * list items hold only ids, and the records are looked up afresh whenever the picks are needed, so
 * a deletion in the meantime is noticed. Play, Cancel, Escape and the window's close action all
 * leave through the same closing step.
 */
#include "NewSmartSlideshowSheet.h"

#include <ObjectManager.h>
#include <Sheet.h>
#include <SlideshowManager.h>
#include <SlideshowTemplate.h>
#include <TagSheetWindow.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each row stores its record's id and whether that id belongs to a group; the id alone would not
// tell which collection to search.
constexpr int IdRole = Qt::UserRole;
constexpr int IsGroupRole = Qt::UserRole + 1;
constexpr int IconSide = 24;

const char *const SheetStyle
    = "QLabel { color: #e6e6e6; }"
      "QListWidget { background: #262626; color: #f0f0f0; border: 1px solid #5a5a5a; border-radius: 3px; }"
      "QListWidget::item:selected { background: #4a5f86; }"
      "QPushButton { color: white; background: #3c3c3c; border: 1px solid #6a6a6a;"
      " border-radius: 4px; padding: 2px 10px; }"
      "QPushButton:disabled { color: #777777; border-color: #4a4a4a; }";

ObjectManager &library()
{
    return ObjectManager::sharedManager();
}

// Dereferences both records, so null ones must be filtered out before sorting, as both callers do.
template<class Record> bool byName(const std::shared_ptr<Record> &a, const std::shared_ptr<Record> &b)
{
    return a->name().localeAwareCompare(b->name()) < 0;
}

// People in the trash are left out, by the same test libraryHasChoices() uses; the two must agree,
// or the menu item could open an empty list.
QList<TagPtr> namedPeople()
{
    QList<TagPtr> people;
    for (const TagPtr &tag : library().tags())
        if (tag && !tag->trash() && !tag->name().isEmpty())
            people.append(tag);
    std::sort(people.begin(), people.end(), byName<Tag>);
    return people;
}

QList<GroupPtr> namedGroups()
{
    QList<GroupPtr> groups;
    for (const GroupPtr &group : library().groups())
        if (group && !group->name().isEmpty())
            groups.append(group);
    std::sort(groups.begin(), groups.end(), byName<Group>);
    return groups;
}

} // namespace

NewSmartSlideshowSheet::NewSmartSlideshowSheet(platform::Window *mainWindow)
    : m_mainWindow(mainWindow)
    , m_window(std::make_unique<TagSheetWindow>(QSizeF(420, 400), tr("New Smart Slideshow"), true))
{
    QWidget *body = m_window->body();
    body->setStyleSheet(QString::fromLatin1(SheetStyle));
    auto *title = new QLabel(tr("Show the photos with all of these people and groups:"));
    title->setWordWrap(true);
    choiceList = new QListWidget;
    choiceList->setIconSize(QSize(IconSide, IconSide));
    messageField = new QLabel;
    messageField->setTextFormat(Qt::PlainText);
    messageField->setWordWrap(true);
    cancelButton = new QPushButton(tr("Cancel"));
    playButton = new QPushButton(tr("Play"));
    // Return presses Play, though not while the button is disabled.
    playButton->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(playButton);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(title);
    column->addWidget(choiceList, 1);
    column->addWidget(messageField);
    column->addLayout(buttons);

    connect(playButton, &QPushButton::clicked, this, [this] { play(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    // Closing the window has to go through cancel() too, so that the sheet is ended on the main
    // window and not merely hidden.
    m_window->setCloseAction([this] { cancel(); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_window.get());
    connect(escape, &QShortcut::activated, this, [this] { cancel(); });
    // Fires for any change to an item's data, not only its tick, hence the guard while the list is
    // being filled.
    connect(choiceList, &QListWidget::itemChanged, this, [this] {
        if (!m_filling)
            pickedChanged();
    });
}

NewSmartSlideshowSheet::~NewSmartSlideshowSheet() = default;

bool NewSmartSlideshowSheet::libraryHasChoices()
{
    // Asked each time a menu opens: the first name found answers.
    const auto &tags = library().tags();
    const auto &groups = library().groups();
    return std::any_of(tags.begin(), tags.end(),
                       [](const TagPtr &tag) { return tag && !tag->trash() && !tag->name().isEmpty(); })
        || std::any_of(groups.begin(), groups.end(),
                       [](const GroupPtr &group) { return group && !group->name().isEmpty(); });
}

platform::Window *NewSmartSlideshowSheet::window() const
{
    return m_window.get();
}

bool NewSmartSlideshowSheet::isOpen() const
{
    return m_window->isVisible();
}

// Ticks from an earlier opening are gone, since the list is rebuilt. The filling itself does not
// count photos, so pickedChanged() is called once afterwards to reset the message and disable
// Play.
void NewSmartSlideshowSheet::show()
{
    fillChoices();
    pickedChanged();
    // If the window cannot be attached as a sheet, it opens as a window of its own.
    if (!platform::Sheet::beginSheet(m_window.get(), m_mainWindow))
        m_window->makeKeyAndOrderFront();
    choiceList->setFocus();
    // A current row lets the keyboard move through the list and tick at once.
    if (choiceList->count() > 0)
        choiceList->setCurrentRow(0);
}

void NewSmartSlideshowSheet::fillChoices()
{
    m_filling = true;
    choiceList->clear();
    const auto add = [this](const QString &text, double id, bool isGroup, const QImage &icon) {
        auto *item = new QListWidgetItem(text);
        item->setData(IdRole, id);
        item->setData(IsGroupRole, isGroup);
        // Groups pass an empty image and get no icon. The proportions are kept, so a 96 by 48
        // picture becomes 24 by 12.
        if (!icon.isNull())
            item->setIcon(QIcon(
                QPixmap::fromImage(icon.scaled(IconSide, IconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // Without a check state set, Qt draws no check box, even on a checkable item.
        item->setCheckState(Qt::Unchecked);
        choiceList->addItem(item);
    };
    for (const TagPtr &tag : namedPeople())
        add(tag->name(), tag->tagId(), false, tag->image().toQImage());
    // The suffix tells a group from a person of the same name. Groups follow all the people, each
    // part sorted by itself.
    for (const GroupPtr &group : namedGroups())
        add(tr("%1 (group)").arg(group->name()), group->groupId(), true, QImage());
    m_filling = false;
}

// A row out of range does nothing. A tick that really changes goes through itemChanged, so the
// message and Play follow as after a click.
void NewSmartSlideshowSheet::setPicked(int row, bool picked)
{
    if (QListWidgetItem *item = choiceList->item(row))
        item->setCheckState(picked ? Qt::Checked : Qt::Unchecked);
}

QList<TagPtr> NewSmartSlideshowSheet::pickedTags() const
{
    QList<TagPtr> tags;
    for (int row = 0; row < choiceList->count(); ++row) {
        const QListWidgetItem *item = choiceList->item(row);
        if (item->checkState() != Qt::Checked || item->data(IsGroupRole).toBool())
            continue;
        // A person deleted while the sheet is open is no longer found, and so no longer picked.
        if (const auto tag = std::dynamic_pointer_cast<Tag>(library().tagForId(item->data(IdRole).toDouble())))
            if (!tag->trash())
                tags.append(tag);
    }
    return tags;
}

QList<GroupPtr> NewSmartSlideshowSheet::pickedGroups() const
{
    QList<GroupPtr> groups;
    for (int row = 0; row < choiceList->count(); ++row) {
        const QListWidgetItem *item = choiceList->item(row);
        if (item->checkState() != Qt::Checked || !item->data(IsGroupRole).toBool())
            continue;
        // Searches the library's present groups by id, so a group deleted while the sheet is open
        // drops out. Rows for people were skipped above, just as pickedTags() skips those for
        // groups.
        for (const GroupPtr &group : library().groups())
            if (group && group->groupId() == item->data(IdRole).toDouble())
                groups.append(group);
    }
    return groups;
}

QString NewSmartSlideshowSheet::message() const
{
    return messageField->text();
}

void NewSmartSlideshowSheet::pickedChanged()
{
    const QList<TagPtr> tags = pickedTags();
    const QList<GroupPtr> groups = pickedGroups();
    // Stays 0 when nothing is picked, which disables Play without building a template.
    qsizetype photos = 0;
    if (tags.isEmpty() && groups.isEmpty()) {
        messageField->setText(tr("Pick the people and groups whose photos the slideshow shows."));
    } else {
        // A nameless template made only to count its candidates, then dropped. Two people who
        // appear together in three photos give "3 photos show all of them."; adding a group that
        // none of these shows gives 0 and disables Play.
        photos = SlideshowTemplate::createWithName(QString(), tags, groups)->candidates().size();
        messageField->setText(photos == 0       ? tr("No photo shows all of them.")
                                  : photos == 1 ? tr("1 photo shows all of them.")
                                                : tr("%1 photos show all of them.").arg(photos));
    }
    playButton->setEnabled(photos > 0);
}

// Returns true only once the slideshow is made and the sheet closed. On failure the sheet stays
// open with its ticks, so the user can pick differently.
bool NewSmartSlideshowSheet::play()
{
    // Photos may have changed since the last pick (an import, a face named meanwhile): counted again.
    pickedChanged();
    // The button's state carries the result of the count just made.
    if (!playButton->isEnabled())
        return false;
    // The picks are looked up again here rather than kept from the count.
    if (!SlideshowManager::sharedManager().newSmartSlideshow(pickedTags(), pickedGroups())) {
        messageField->setText(tr("No slideshow could be made of these photos."));
        return false;
    }
    end();
    return true;
}

void NewSmartSlideshowSheet::cancel()
{
    end();
}

// Both calls are made whichever way show() opened the window: the first ends the sheet, the second
// takes the window off the screen. The object and its window remain for the next show().
void NewSmartSlideshowSheet::end()
{
    platform::Sheet::endSheet(m_window.get());
    m_window->orderOut();
}
