#include "MainMenu.h"

#include "AppController.h"
#include "EditCommands.h"
#include "MainWindow.h"
#include "MenuCommands.h"

#include <MenuItem.h>
#include <Sheet.h>
#include <platform/ui/Event.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

constexpr unsigned Command = platform::CommandKeyMask;
constexpr unsigned Shift = platform::ShiftKeyMask;
// Key equivalents that are not a printable character.
const QString ReturnKey = QStringLiteral("\r");
const QString BackspaceKey = QString(QChar(0x08));
const QString HelpKey = QStringLiteral("F1");

// The characters a key press stands for when it is matched against key equivalents: the unshifted letter of
// the key (control characters are what the window system gives with Ctrl held), or the names above.
QString keyEquivalentCharacters(const QKeyEvent &event)
{
    const int key = event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return ReturnKey;
    if (key == Qt::Key_Backspace)
        return BackspaceKey;
    if (key == Qt::Key_F1)
        return HelpKey;
    if (key >= 0x20 && key <= 0x7e)
        return QString(QChar(key)).toLower();
    return QString();
}

QString escapedTitle(QString title)
{
    return title.replace(u'&', QLatin1String("&&"));
}

} // namespace

MainMenu::MainMenu(MenuCommands *commands)
    : m_commands(commands)
    , m_mainMenu(std::make_shared<platform::Menu>(QStringLiteral("Main Menu")))
{
    build();
}

MainMenu::~MainMenu()
{
    qApp->removeEventFilter(this);
    delete m_bar.data();
}

platform::MenuItem *MainMenu::add(platform::Menu &menu, const QString &title, MenuCommand command, const QString &key,
                                  unsigned modifiers, int tag)
{
    platform::MenuItem *item = menu.addItemWithTitle(title, [this, command](platform::MenuItem *sender) {
        m_commands->perform(command, MenuSender::fromItem(sender));
    });
    item->setTarget(m_commands);
    item->setKeyEquivalent(key);
    item->setKeyEquivalentModifierMask(key.isEmpty() ? 0 : modifiers);
    item->setTag(tag);
    m_commandOfItem.insert(item, command);
    return item;
}

std::shared_ptr<platform::Menu> MainMenu::submenu(platform::Menu &parent, const QString &title)
{
    auto menu = std::make_shared<platform::Menu>(title);
    parent.addItemWithTitle(title)->setSubmenu(menu);
    return menu;
}

void MainMenu::build()
{
    using C = MenuCommand;
    platform::Menu &bar = *m_mainMenu;

    auto app = submenu(bar, QStringLiteral("Corvane"));
    add(*app, tr("About Corvane"), C::About);
    app->addItem(platform::MenuItem::separatorItem());
    add(*app, tr("Preferences..."), C::Preferences, QStringLiteral(","), Command);
    app->addItem(platform::MenuItem::separatorItem());
    // Quitting works for the application, not a view: always enabled.
    platform::MenuItem *quit = app->addItemWithTitle(tr("Quit Corvane"), [](platform::MenuItem *) {
        if (AppController *controller = AppController::sharedAppController())
            controller->terminate();
    });
    quit->setKeyEquivalent(QStringLiteral("q"));
    quit->setKeyEquivalentModifierMask(Command);

    auto file = submenu(bar, tr("File"));
    add(*file, tr("Import to Library..."), C::ImportToLibrary, QStringLiteral("i"), Command | Shift);
    add(*file, tr("Export Metadata to iPhoto..."), C::ExportMetadataToiPhoto);
    add(*file, tr("Read Names from Files"), C::ReadNamesFromFiles);
    add(*file, tr("Export Names to Sidecar Files..."), C::ExportNamesToSidecarFiles);
    file->addItem(platform::MenuItem::separatorItem());
    add(*file, tr("Share Selected Photos..."), C::ShareSelectedPhotos, QStringLiteral("s"), Command | Shift);
    file->addItem(platform::MenuItem::separatorItem());
    add(*file, tr("Close Window"), C::Close, QStringLiteral("w"), Command);
    add(*file, tr("Print..."), C::Print, QStringLiteral("p"), Command);

    auto edit = submenu(bar, tr("Edit"));
    add(*edit, tr("Undo"), C::Undo, QStringLiteral("z"), Command);
    add(*edit, tr("Redo"), C::Redo, QStringLiteral("z"), Command | Shift);
    edit->addItem(platform::MenuItem::separatorItem());
    add(*edit, tr("Cut"), C::Cut, QStringLiteral("x"), Command);
    add(*edit, tr("Copy"), C::Copy, QStringLiteral("c"), Command);
    add(*edit, tr("Paste"), C::Paste, QStringLiteral("v"), Command);
    add(*edit, tr("Select All"), C::SelectAll, QStringLiteral("a"), Command);
    add(*edit, tr("Select None"), C::SelectNone, QStringLiteral("a"), Command | Shift);

    auto view = submenu(bar, tr("View"));
    add(*view, tr("Photos / Faces"), C::TaggingMode, QStringLiteral("t"), Command);
    add(*view, tr("Single Photo"), C::SingleImage, QStringLiteral("o"), Command);
    add(*view, tr("Trash"), C::Trash, QStringLiteral("t"), Command | Shift);
    view->addItem(platform::MenuItem::separatorItem());
    add(*view, tr("Face Boxes"), C::FaceBoxes, QStringLiteral("b"), Command);
    add(*view, tr("Group Unnamed Faces"), C::GroupUnnamedFaces, QStringLiteral("g"), Command | Shift);
    add(*view, tr("Tag Details"), C::TagDetails, QStringLiteral("d"), Command);
    auto sizes = submenu(*view, tr("Tag Size"));
    add(*sizes, tr("Small"), C::TagSize, {}, 0, 0);
    add(*sizes, tr("Medium"), C::TagSize, {}, 0, 1);
    add(*sizes, tr("Large"), C::TagSize, {}, 0, 2);
    auto sort = submenu(*view, tr("Sort Photos By"));
    add(*sort, tr("Date"), C::SortPhotos, {}, 0, 0);
    add(*sort, tr("Rating"), C::SortPhotos, {}, 0, 1);
    add(*sort, tr("Tag Count"), C::SortPhotos, {}, 0, 2);
    add(*sort, tr("Event"), C::SortPhotos, {}, 0, 3);
    sort->addItem(platform::MenuItem::separatorItem());
    add(*sort, tr("Ascending"), C::SortOrder, {}, 0, 0);
    add(*sort, tr("Descending"), C::SortOrder, {}, 0, 1);
    auto search = submenu(*view, tr("Search In"));
    add(*search, tr("All"), C::SearchType, {}, 0, 0);
    add(*search, tr("Photos"), C::SearchType, {}, 0, 1);
    add(*search, tr("Tags"), C::SearchType, {}, 0, 2);
    view->addItem(platform::MenuItem::separatorItem());
    add(*view, tr("Full Screen"), C::FullScreen, QStringLiteral("f"), Command);
    add(*view, tr("Preview"), C::Preview, QStringLiteral("p"), Command | Shift);
    add(*view, tr("Map"), C::Map);

    auto photos = submenu(bar, tr("Photos"));
    add(*photos, tr("Photo Info"), C::PhotoInfo);
    auto rating = submenu(*photos, tr("Rating"));
    add(*rating, tr("None"), C::SetRating, QStringLiteral("0"), Command, 0);
    add(*rating, tr("One Star"), C::SetRating, QStringLiteral("1"), Command, 1);
    add(*rating, tr("Two Stars"), C::SetRating, QStringLiteral("2"), Command, 2);
    add(*rating, tr("Three Stars"), C::SetRating, QStringLiteral("3"), Command, 3);
    add(*photos, tr("Rotate Clockwise"), C::RotateClockwise, QStringLiteral("r"), Command);
    add(*photos, tr("Rotate Counter-Clockwise"), C::RotateCounterClockwise, QStringLiteral("l"), Command);
    photos->addItem(platform::MenuItem::separatorItem());
    add(*photos, tr("Put Back"), C::RemoveFromTrash);
    add(*photos, tr("Delete from Trash"), C::EmptyFromTrash, BackspaceKey, Command);
    add(*photos, tr("Empty Trash"), C::EmptyTrash, BackspaceKey, Command | Shift);

    auto tags = submenu(bar, tr("Tags"));
    add(*tags, tr("Tag Info..."), C::TagInfo, QStringLiteral("i"), Command);
    add(*tags, tr("Tag Groups..."), C::TagGroups, QStringLiteral("g"), Command);
    add(*tags, tr("Speed Dial..."), C::SpeedDialSetup, QStringLiteral("k"), Command);
    tags->addItem(platform::MenuItem::separatorItem());
    add(*tags, tr("Arrange by Name"), C::RearrangeTagsByName);
    add(*tags, tr("Arrange by Popularity"), C::RearrangeTagsByPopularity);

    auto slideshow = submenu(bar, tr("Slideshow"));
    add(*slideshow, tr("Play Slideshow"), C::Play, ReturnKey, Command);
    slideshow->addItem(platform::MenuItem::separatorItem());
    add(*slideshow, tr("New Smart Slideshow..."), C::NewSmartSlideshow);
    add(*slideshow, tr("Smart Slideshows..."), C::SmartSlideshows);
    add(*slideshow, tr("Transitions..."), C::Transitions);

    auto help = submenu(bar, tr("Help"));
    add(*help, tr("Corvane Help"), C::Help, HelpKey, 0);
    add(*help, tr("Video Tutorials"), C::VideoTutorials);
    add(*help, tr("Keyboard Shortcuts"), C::KeyboardShortcuts);
    add(*help, tr("Service and Support"), C::ServiceAndSupport);
}

platform::Menu *MainMenu::menuNamed(const QString &name) const
{
    for (const auto &item : m_mainMenu->items())
        if (item->submenu() && item->title().remove(u'&').compare(name, Qt::CaseInsensitive) == 0)
            return item->submenu().get();
    return nullptr;
}

std::optional<MenuCommand> MainMenu::commandForItem(const platform::MenuItem *item) const
{
    const auto it = m_commandOfItem.constFind(item);
    if (it == m_commandOfItem.constEnd())
        return std::nullopt;
    return it.value();
}

platform::MenuItem *MainMenu::itemForCommand(MenuCommand command, std::optional<int> tag) const
{
    for (auto it = m_commandOfItem.constBegin(); it != m_commandOfItem.constEnd(); ++it)
        if (it.value() == command && (!tag || it.key()->tag() == *tag))
            return const_cast<platform::MenuItem *>(it.key());
    return nullptr;
}

QString MainMenu::shortcutText(const platform::MenuItem &item)
{
    const QString key = item.keyEquivalent();
    if (key.isEmpty())
        return QString();
    int combination = 0;
    if (key == ReturnKey)
        combination = Qt::Key_Return;
    else if (key == BackspaceKey)
        combination = Qt::Key_Backspace;
    else if (key == HelpKey)
        combination = Qt::Key_F1;
    else
        combination = key.at(0).toUpper().unicode();
    const unsigned mask = item.keyEquivalentModifierMask();
    if (mask & Command)
        combination |= Qt::CTRL;
    if (mask & Shift)
        combination |= Qt::SHIFT;
    if (mask & platform::AlternateKeyMask)
        combination |= Qt::ALT;
    return QKeySequence(combination).toString(QKeySequence::NativeText);
}

void MainMenu::fill(QMenu *qmenu, platform::Menu &menu)
{
    for (QMenu *old : qmenu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    qmenu->clear();
    menu.update();
    for (const auto &item : menu.items()) {
        if (item->isHidden())
            continue;
        if (item->isSeparatorItem()) {
            qmenu->addSeparator();
            continue;
        }
        if (const std::shared_ptr<platform::Menu> sub = item->submenu()) {
            QMenu *qsub = qmenu->addMenu(escapedTitle(item->title()));
            connect(qsub, &QMenu::aboutToShow, this, [this, qsub, weak = std::weak_ptr<platform::Menu>(sub)] {
                if (const auto menu = weak.lock())
                    fill(qsub, *menu);
            });
            // Filled now as well, so that a submenu shows its items when it opens with its parent.
            fill(qsub, *sub);
            continue;
        }
        const QString shortcut = shortcutText(*item);
        QAction *action
            = qmenu->addAction(escapedTitle(item->title()) + (shortcut.isEmpty() ? QString() : u'\t' + shortcut));
        action->setEnabled(item->isEnabled());
        if (item->state() != 0) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        connect(action, &QAction::triggered, this, [weak = std::weak_ptr<platform::MenuItem>(item)] {
            if (const auto chosen = weak.lock())
                chosen->performAction();
        });
    }
}

void MainMenu::install(MainWindow *window)
{
    m_window = window;
    m_bar = new QMenuBar(window);
    m_bar->setNativeMenuBar(false);
    m_bar->setStyleSheet(QStringLiteral("QMenuBar { background: transparent; color: rgb(230, 230, 230); }"
                                        "QMenuBar::item { background: transparent; padding: 3px 9px; }"
                                        "QMenuBar::item:selected { background: rgb(80, 80, 80); }"));
    for (const auto &item : m_mainMenu->items()) {
        const std::shared_ptr<platform::Menu> sub = item->submenu();
        if (!sub)
            continue;
        QMenu *qmenu = m_bar->addMenu(escapedTitle(item->title()));
        connect(qmenu, &QMenu::aboutToShow, this, [this, qmenu, weak = std::weak_ptr<platform::Menu>(sub)] {
            if (const auto menu = weak.lock())
                fill(qmenu, *menu);
        });
    }
    placeBar();
    m_bar->show();
    m_bar->raise();
    window->installEventFilter(this);
    qApp->installEventFilter(this);
}

void MainMenu::placeBar()
{
    if (!m_bar || !m_window)
        return;
    m_bar->setGeometry(0, 0, m_window->width(), m_bar->sizeHint().height());
    // Sheets come down from the content below the menu bar, which stays in sight above them.
    platform::Sheet::setTopInset(m_window, m_bar->height());
}

bool MainMenu::openMenu(const QString &name)
{
    if (!m_bar)
        return false;
    for (QAction *action : m_bar->actions())
        if (action->menu() && action->text().remove(u'&').compare(name, Qt::CaseInsensitive) == 0) {
            m_bar->setActiveAction(action);
            return true;
        }
    return false;
}

bool MainMenu::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: comparing with the main window converts its pointer, which is not sound while the
    // window is being destroyed (it still sends events then).
    if (event->type() == QEvent::Resize && watched == m_window) {
        placeBar();
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // Menus that are open and modal panels handle their own keys.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!(key->modifiers() & Qt::ControlModifier) && key->key() != Qt::Key_F1)
        return false;
    const QString characters = keyEquivalentCharacters(*key);
    if (characters.isEmpty())
        return false;
    // A text field keeps its own cut, copy, paste and select all.
    if (EditCommands::isTextEditingKey(watched, characters))
        return false;
    const platform::Event qtEvent = platform::Event::fromQtKeyEvent(*key, nullptr);
    const platform::Event keyDown
        = platform::Event::keyEvent(platform::Event::KeyDown, qtEvent.keyCode(), characters,
                                    qtEvent.modifierFlags() & ~platform::FunctionKeyMask, key->isAutoRepeat(), nullptr);
    return m_mainMenu->performKeyEquivalent(keyDown);
}
