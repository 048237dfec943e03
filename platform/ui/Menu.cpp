/*
 * Keeps an ordered list of shared items, enables them by rule, and turns a key press or a pop-up
 * choice into an item's action. Insertion and removal go through adopt() and release(), which keep
 * the item's menu pointer and its submenu's supermenu pointer in step with the list. Key
 * equivalents and pop-ups both call update() first, so choices are made on fresh enabled states.
 * Showing uses the installed runner or, without one, a temporary QMenu whose chosen action is
 * mapped back to its item.
 */
#include "Menu.h"

#include "Event.h"
#include "Screen.h"
#include "View.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QPixmap>

namespace platform {

namespace {

// An empty runner means that trackAtPoint() falls back to runQMenu().
Menu::Runner &installedRunner()
{
    static Menu::Runner runner;
    return runner;
}

bool matchesKey(const MenuItem &item, const Event &event)
{
    // Without this test, a key event that carries no characters would match an item that has no
    // key.
    if (item.keyEquivalent().isEmpty())
        return false;
    // Only these four modifiers are compared, so other flags in the event do not prevent a match.
    constexpr unsigned relevant = ShiftKeyMask | ControlKeyMask | AlternateKeyMask | CommandKeyMask;
    return event.characters().compare(item.keyEquivalent(), Qt::CaseInsensitive) == 0
        && (event.modifierFlags() & relevant) == (item.keyEquivalentModifierMask() & relevant);
}

// Builds a Qt menu mirroring ours; `actions` maps each Qt action back to its item.
void fillQMenu(QMenu &qmenu, Menu &menu, QHash<QAction *, MenuItem *> &actions)
{
    for (const auto &item : menu.items()) {
        if (item->isHidden())
            continue;
        if (item->isSeparatorItem()) {
            qmenu.addSeparator();
            continue;
        }
        QAction *action = nullptr;
        if (item->submenu()) {
            QMenu *sub = qmenu.addMenu(item->title());
            fillQMenu(*sub, *item->submenu(), actions);
            action = sub->menuAction();
        } else {
            // Titles may come from outside (tag names): no mnemonics, shown as they are.
            QString title = item->title();
            // Qt takes a single ampersand as a mnemonic mark, so "R&D" is passed as "R&&D" and
            // shows as "R&D".
            action = qmenu.addAction(title.replace(QLatin1Char('&'), QLatin1String("&&")));
        }
        action->setEnabled(item->isEnabled());
        if (item->state() != 0) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (!item->image().isNull())
            action->setIcon(QIcon(QPixmap::fromImage(item->image().toQImage())));
        // Submenu entries are mapped too, through their menu action; hidden items and separators
        // are not.
        actions.insert(action, item.get());
    }
}

MenuItem *runQMenu(Menu &menu, const QPointF &screenPoint, MenuItem *positioned)
{
    QMenu qmenu;
    QHash<QAction *, MenuItem *> actions;
    fillQMenu(qmenu, menu, actions);
    // A hidden item has no Qt action, so the lookup gives null and the menu opens without aligning
    // to an item.
    QAction *at = positioned ? actions.key(positioned, nullptr) : nullptr;
    QAction *chosen = qmenu.exec(Screen::toQtGlobal(screenPoint).toPoint(), at);
    return chosen ? actions.value(chosen, nullptr) : nullptr;
}

} // namespace

Menu::Menu(const QString &title)
    : m_title(title)
{ }

Menu::~Menu()
{
    for (const auto &item : std::as_const(m_items))
        item->m_menu = nullptr;
}

// --- Items

MenuItem *Menu::itemAtIndex(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index].get() : nullptr;
}

void Menu::adopt(MenuItem *item)
{
    // The old menu must let go first: its release() clears m_menu and would undo the assignment
    // below if it ran later.
    if (item->m_menu && item->m_menu != this)
        item->m_menu->removeItem(item);
    item->m_menu = this;
    if (item->m_submenu)
        item->m_submenu->m_supermenu = this;
}

void Menu::release(MenuItem *item)
{
    item->m_menu = nullptr;
    if (item->m_submenu)
        item->m_submenu->m_supermenu = nullptr;
}

void Menu::addItem(std::shared_ptr<MenuItem> item)
{
    insertItem(std::move(item), numberOfItems());
}

void Menu::insertItem(std::shared_ptr<MenuItem> item, int index)
{
    // An item already in this menu keeps its place; inserting it again does not move it.
    if (!item || item->m_menu == this)
        return;
    adopt(item.get());
    // The index is clamped: in a menu of three items, -1 inserts at 0 and 9 inserts at 3.
    m_items.insert(std::clamp(index, 0, numberOfItems()), std::move(item));
}

MenuItem *Menu::addItemWithTitle(const QString &title, MenuAction action, const QString &keyEquivalent)
{
    auto item = std::make_shared<MenuItem>(title, std::move(action), keyEquivalent);
    MenuItem *raw = item.get();
    addItem(std::move(item));
    return raw;
}

void Menu::removeItem(MenuItem *item)
{
    removeItemAtIndex(indexOfItem(item));
}

void Menu::removeItemAtIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // The local pointer keeps the item alive for release() even when the list was its last owner.
    const std::shared_ptr<MenuItem> item = m_items.takeAt(index);
    release(item.get());
}

void Menu::removeAllItems()
{
    while (!m_items.isEmpty())
        removeItemAtIndex(numberOfItems() - 1);
}

// Answers -1 when the item is absent, which removeItemAtIndex() ignores, so removing an unknown or
// null item does nothing.
int Menu::indexOfItem(const MenuItem *item) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item)
            return i;
    }
    return -1;
}

int Menu::indexOfItemWithTitle(const QString &title) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->title() == title)
            return i;
    }
    return -1;
}

int Menu::indexOfItemWithTag(int tag) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->tag() == tag)
            return i;
    }
    return -1;
}

int Menu::indexOfItemWithRepresentedObject(const QVariant &object) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->representedObject() == object)
            return i;
    }
    return -1;
}

// A null submenu finds the first item that has none.
int Menu::indexOfItemWithSubmenu(const Menu *submenu) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->submenu().get() == submenu)
            return i;
    }
    return -1;
}

// --- Enabling

void Menu::update()
{
    for (const auto &item : std::as_const(m_items)) {
        if (item->submenu())
            item->submenu()->update();
        // Submenus are updated before this test because each menu follows its own automatic
        // enabling setting.
        if (!m_autoenables || item->isSeparatorItem())
            continue;
        if (item->submenu())
            item->setEnabled(true);
        else if (!item->hasAction())
            item->setEnabled(m_enablesActionless);
        else if (ActionTarget *target = item->target())
            item->setEnabled(target->validateMenuItem(item.get()));
        else
            item->setEnabled(true);
    }
}

// --- Choosing

bool Menu::performKeyEquivalent(const Event &event)
{
    if (event.type() != Event::KeyDown)
        return false;
    update();
    // A copy: an action may change the menu.
    const QList<std::shared_ptr<MenuItem>> items = m_items;
    for (const auto &item : items) {
        if (item->isHidden())
            continue;
        // The search goes depth first and stops at the first match, so a submenu's items come
        // before the item that holds them.
        if (item->submenu() && item->submenu()->performKeyEquivalent(event))
            return true;
        if (matchesKey(*item, event)) {
            // A disabled match sends nothing, yet it still ends the search and answers true.
            item->performAction();
            return true;
        }
    }
    return false;
}

void Menu::performActionForItemAtIndex(int index)
{
    if (MenuItem *item = itemAtIndex(index))
        item->performAction();
}

MenuItem *Menu::trackAtPoint(const QPointF &location, View *view, MenuItem *positioned)
{
    update();
    const QPointF screen = view && view->window() ? view->convertPointToScreen(location) : location;
    const Runner &runner = installedRunner();
    MenuItem *chosen = runner ? runner(*this, screen, positioned) : runQMenu(*this, screen, positioned);
    // A runner may answer any item, so the result is filtered here: callers get an enabled item
    // that is neither a separator nor the way into a submenu.
    if (!chosen || !chosen->isEnabled() || chosen->isSeparatorItem() || chosen->hasSubmenu())
        return nullptr;
    return chosen;
}

// Locking the weak pointer gives null for a menu that no shared_ptr owns, where shared_from_this()
// would throw; such a menu must be kept alive by the caller.
bool Menu::popUpMenuPositioningItem(MenuItem *item, const QPointF &location, View *view)
{
    // Keep the menu alive while its item's action runs, in case the action lets go of it.
    std::shared_ptr<Menu> keep = weak_from_this().lock();
    MenuItem *chosen = trackAtPoint(location, view, item);
    if (!chosen)
        return false;
    chosen->performAction();
    return true;
}

bool Menu::popUpContextMenu(Menu &menu, const Event &event, View *view)
{
    // trackAtPoint() takes the view's coordinates and converts them to the screen itself, so the
    // window point is first brought into the view.
    const QPointF location
        = view ? view->convertPointFromView(event.locationInWindow(), nullptr) : event.locationInWindow();
    return menu.popUpMenuPositioningItem(nullptr, location, view);
}

void Menu::setRunnerForTesting(Runner runner)
{
    installedRunner() = std::move(runner);
}

} // namespace platform
