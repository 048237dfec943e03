// The smart-slideshow sheet of the preferences: the smart-slideshow manager's templates, the tags and groups
// of the selected one, and a tag list that takes tags dragged from the tag grid.
#include "PrefsController.h"

#include <ArrayController.h>
#include <Group.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <PrefsWindow.h>
#include <Sheet.h>
#include <SlideshowGroup.h>
#include <SlideshowManager.h>
#include <SlideshowTag.h>
#include <SlideshowTemplate.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int SheetWidth = 520, SheetHeight = 340;
const QString TemplatesKey = QStringLiteral("templates");

QListWidget *entryList(QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    return list;
}

QVBoxLayout *titledColumn(const QString &title, QWidget *list, QWidget *parent)
{
    auto *column = new QVBoxLayout;
    auto *label = new QLabel(title, parent);
    label->setTextFormat(Qt::PlainText);
    column->addWidget(label);
    column->addWidget(list, 1);
    return column;
}

// A rule's line: the name as typed (list items never read markup), marked when the rule leaves it out.
QString entryText(const QString &name, bool include)
{
    return include ? name : PrefsController::tr("%1 (left out)").arg(name);
}

} // namespace

void PrefsController::buildSmartSlideshowSheet()
{
    m_templateCtrl = std::make_unique<platform::ArrayController>();
    smartSlideshowSheet
        = new platform::Window(QRectF(0, 0, SheetWidth, SheetHeight),
                               platform::Window::TitledWindowMask | platform::Window::ClosableWindowMask);
    smartSlideshowSheet->setWindowTitle(tr("Smart Slideshows"));
    QWidget *content = smartSlideshowSheet->contentView();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 14, 16, 14);

    auto *lists = new QHBoxLayout;
    templateTableView = new QListWidget(content);
    templateTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lists->addLayout(titledColumn(tr("Templates:"), templateTableView, content), 3);
    tagTableView = entryList(content);
    // Tags dragged from the tag grid land here; the drop itself is handled in eventFilter().
    tagTableView->viewport()->setAcceptDrops(true);
    m_tagTableViewport = tagTableView->viewport();
    m_tagTableViewport->installEventFilter(this);
    lists->addLayout(titledColumn(tr("People and places:"), tagTableView, content), 2);
    groupTableView = entryList(content);
    lists->addLayout(titledColumn(tr("Groups:"), groupTableView, content), 2);
    layout->addLayout(lists, 1);

    auto *hint = new QLabel(
        tr("Choose a template, then drag people and places from the tag list onto its people to show their photos."),
        content);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    button_smartSlideshowClose = new QPushButton(tr("Close"), content);
    button_smartSlideshowClose->setDefault(true);
    buttons->addWidget(button_smartSlideshowClose);
    layout->addLayout(buttons);

    connect(button_smartSlideshowClose, &QPushButton::clicked, this, [this] { closeSmartSlideshowSheet(); });
    // The window's own close button ends the sheet as the Close button does.
    connect(smartSlideshowSheet, &platform::Window::willClose, this,
            [this] { platform::Sheet::endSheet(smartSlideshowSheet); });
    connect(templateTableView, &QListWidget::itemSelectionChanged, this, [this] {
        QList<qsizetype> rows;
        for (const QModelIndex &index : templateTableView->selectionModel()->selectedRows())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        m_templateCtrl->setSelectionIndexes(rows);
    });
    m_templateObservations.push_back(m_templateCtrl->observe(
        QStringLiteral("selectionIndexes"), [this](const platform::KeyValueChange &) { templateSelectionChanged(); }));
}

void PrefsController::watchTemplates()
{
    // The manager's templates as they are now, and whatever the manager adds or drops while the sheet is open.
    m_managerObservation = SlideshowManager::sharedManager().observe(
        TemplatesKey, [this](const platform::KeyValueChange &) { reloadTemplates(); });
    reloadTemplates();
}

void PrefsController::reloadTemplates()
{
    platform::ArrayController::Objects templates;
    for (const auto &slideshowTemplate : SlideshowManager::sharedManager().templates())
        templates.append(slideshowTemplate);
    m_templateCtrl->setContent(templates);

    const QSignalBlocker quiet(templateTableView);
    templateTableView->clear();
    const auto &arranged = m_templateCtrl->arrangedObjects();
    QList<std::shared_ptr<SlideshowTemplate>> shown;
    for (const auto &object : arranged)
        shown.append(std::static_pointer_cast<SlideshowTemplate>(object));
    templateTableView->addItems(templateRowNames(shown));
    // The list opens on its first row, and shows what that row holds.
    if (m_templateCtrl->selectionIndexes().isEmpty() && !arranged.isEmpty())
        m_templateCtrl->setSelectionIndexes({0});
    for (qsizetype row : m_templateCtrl->selectionIndexes())
        templateTableView->item(int(row))->setSelected(true);
    if (!m_templateCtrl->selectionIndexes().isEmpty())
        templateTableView->setCurrentRow(int(m_templateCtrl->selectionIndexes().first()),
                                         QItemSelectionModel::NoUpdate);
    templateSelectionChanged();
}

QStringList PrefsController::templateRowNames(const QList<std::shared_ptr<SlideshowTemplate>> &templates)
{
    // A template the program made for a new name carries that name; one the user made with New Smart Slideshow is
    // named by the people it shows.
    QStringList names;
    QList<bool> madeForTag;
    for (qsizetype row = 0; row < templates.size(); ++row) {
        QString name = templates[row]->name();
        madeForTag.append(!name.isEmpty());
        if (name.isEmpty())
            name = templates[row]->dynamicName();
        if (name.isEmpty())
            name = tr("Template %1").arg(row + 1);
        names.append(name);
    }
    // Rows of one name say which is which: how each was made, then, for rows still alike, their place.
    QStringList told = names;
    for (qsizetype row = 0; row < names.size(); ++row)
        if (names.count(names[row]) > 1)
            told[row] = madeForTag[row] ? tr("%1 (made by Corvane)").arg(names[row])
                                        : tr("%1 (made by you)").arg(names[row]);
    QStringList result = told;
    for (qsizetype row = 0; row < told.size(); ++row) {
        if (told.count(told[row]) < 2)
            continue;
        int number = 0;
        for (qsizetype earlier = 0; earlier <= row; ++earlier)
            number += told[earlier] == told[row] ? 1 : 0;
        result[row] = QStringLiteral("%1 %2").arg(told[row]).arg(number);
    }
    return result;
}

std::shared_ptr<SlideshowTemplate> PrefsController::firstSelectedTemplate() const
{
    const auto selected = m_templateCtrl->selectedObjects();
    return selected.isEmpty() ? nullptr : std::static_pointer_cast<SlideshowTemplate>(selected.first());
}

void PrefsController::templateSelectionChanged()
{
    m_entryObservations.clear();
    if (const auto slideshowTemplate = firstSelectedTemplate()) {
        for (const QString &key : {QStringLiteral("tags"), QStringLiteral("groups")})
            m_entryObservations.push_back(
                slideshowTemplate->observe(key, [this](const platform::KeyValueChange &) { showTemplateEntries(); }));
    }
    showTemplateEntries();
}

void PrefsController::showTemplateEntries()
{
    tagTableView->clear();
    groupTableView->clear();
    const auto slideshowTemplate = firstSelectedTemplate();
    if (!slideshowTemplate)
        return;
    for (const SlideshowTagPtr &entry : slideshowTemplate->tags())
        if (entry && entry->tag())
            tagTableView->addItem(entryText(entry->tag()->name(), entry->include()));
    for (const SlideshowGroupPtr &entry : slideshowTemplate->groups())
        if (entry && entry->group())
            groupTableView->addItem(entryText(entry->group()->name(), entry->include()));
}

bool PrefsController::tableViewAcceptDrop(const platform::Pasteboard &board)
{
    // The pasteboard answers an array of numbers or nothing; numbers that name no tag find nothing.
    QList<double> identifiers;
    for (const QVariant &identifier : board.propertyListForType(platform::Pasteboard::tagType).toList())
        identifiers.append(identifier.toDouble());
    const ObjectManager::TagList tags = ObjectManager::sharedManager().tagsForIds(identifiers);
    const auto slideshowTemplate = firstSelectedTemplate();
    if (tags.isEmpty() || !slideshowTemplate)
        return false;
    bool added = false;
    for (const TagPtr &tag : tags)
        added = slideshowTemplate->addTag(tag) || added;
    return added;
}

bool PrefsController::eventFilter(QObject *watched, QEvent *event)
{
    // The shown pane's layout asks again for its size, for instance after a note was shown in it.
    if (event->type() == QEvent::LayoutRequest && watched == m_shownPane)
        giveShownPaneItsRoom();
    // Compared by address only: the list and its viewport send their last events while being destroyed.
    if (!m_tagTableViewport || watched != m_tagTableViewport)
        return QObject::eventFilter(watched, event);
    const QString tagMime = platform::Pasteboard::mimeTypeForType(platform::Pasteboard::tagType);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Every drag of tags is offered a copy; whether it lands is decided on the drop.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (drag->mimeData() && drag->mimeData()->hasFormat(tagMime)) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const platform::Pasteboard board(drop->mimeData());
        drop->setDropAction(Qt::CopyAction);
        drop->setAccepted(tableViewAcceptDrop(board));
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

void PrefsController::showSmartSlideshowSheet()
{
    if (platform::Sheet::sheetParent(smartSlideshowSheet))
        return;
    watchTemplates();
    // Shown as a window of its own until now: it becomes the preferences window's sheet.
    smartSlideshowSheet->orderOut();
    if (!m_window->isVisible())
        showWindow();
    platform::Sheet::beginSheet(smartSlideshowSheet, m_window);
}

void PrefsController::closeSmartSlideshowSheet()
{
    platform::Sheet::endSheet(smartSlideshowSheet);
    smartSlideshowSheet->orderOut();
    m_managerObservation.reset();
}

void PrefsController::showSmartSlideshowWindow()
{
    if (!platform::Sheet::sheetParent(smartSlideshowSheet) && !smartSlideshowSheet->isVisible()) {
        watchTemplates();
        centreWindow(smartSlideshowSheet);
    }
    smartSlideshowSheet->makeKeyAndOrderFront();
}
