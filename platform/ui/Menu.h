#pragma once

#include "MenuItem.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

class Event;
class View;

// A menu: an ordered list of items, with the platform's automatic enabling (each item asks the target
// it works for) and key equivalents. Showing a menu goes through a runner, which tests replace so that
// they can pick an item without a real pop-up.
class Menu : public std::enable_shared_from_this<Menu>
{
public:
    // Shows a menu at a point in screen coordinates (y up), with `positioned` (may be null) under the
    // point, and answers the item the user chose, or null.
    using Runner = std::function<MenuItem *(Menu &menu, const QPointF &screenPoint, MenuItem *positioned)>;

    explicit Menu(const QString &title = QString());
    ~Menu();
    Menu(const Menu &) = delete;
    Menu &operator=(const Menu &) = delete;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    Menu *supermenu() const { return m_supermenu; }

    // --- Items
    const QList<std::shared_ptr<MenuItem>> &items() const { return m_items; }
    int numberOfItems() const { return int(m_items.size()); }
    MenuItem *itemAtIndex(int index) const;
    void addItem(std::shared_ptr<MenuItem> item);
    void insertItem(std::shared_ptr<MenuItem> item, int index);
    MenuItem *addItemWithTitle(const QString &title, MenuAction action = nullptr,
                               const QString &keyEquivalent = QString());
    void removeItem(MenuItem *item);
    void removeItemAtIndex(int index);
    void removeAllItems();
    int indexOfItem(const MenuItem *item) const;
    int indexOfItemWithTitle(const QString &title) const;
    int indexOfItemWithTag(int tag) const;
    int indexOfItemWithRepresentedObject(const QVariant &object) const;
    int indexOfItemWithSubmenu(const Menu *submenu) const;
    MenuItem *itemWithTitle(const QString &title) const { return itemAtIndex(indexOfItemWithTitle(title)); }
    MenuItem *itemWithTag(int tag) const { return itemAtIndex(indexOfItemWithTag(tag)); }

    // --- Enabling
    bool autoenablesItems() const { return m_autoenables; }
    void setAutoenablesItems(bool on) { m_autoenables = on; }
    // Enables or disables each item (and those of its submenus) by the automatic rule: an item with
    // a submenu is enabled, one without an action disabled, and one with an action is what its
    // target's validateMenuItem answers (enabled when it has no target).
    void update();
    // Pop-up buttons send their own action for items that have none: such items count as enabled.
    bool enablesItemsWithoutAction() const { return m_enablesActionless; }
    void setEnablesItemsWithoutAction(bool on) { m_enablesActionless = on; }

    // --- Choosing
    // Chooses the item whose key equivalent matches a key-down event (submenus included), if it is
    // enabled after validation, and sends its action. Answers whether one matched.
    bool performKeyEquivalent(const Event &event);
    void performActionForItemAtIndex(int index);
    // Validates the items, shows the menu with `positioned` at a point of a view (the view's
    // coordinates; a null view means screen coordinates) and answers the chosen enabled item.
    MenuItem *trackAtPoint(const QPointF &location, View *view, MenuItem *positioned = nullptr);
    // The same, and sends the chosen item's action. Answers whether an item was chosen.
    bool popUpMenuPositioningItem(MenuItem *item, const QPointF &location, View *view);
    // Shows the menu as a context menu at the event's location and sends the chosen item's action.
    static bool popUpContextMenu(Menu &menu, const Event &event, View *view);

    // The runner used to show menus: a real pop-up unless a test installed its own (null: back to the
    // real one).
    static void setRunnerForTesting(Runner runner);

private:
    friend class MenuItem;
    void adopt(MenuItem *item);
    void release(MenuItem *item);

    QString m_title;
    QList<std::shared_ptr<MenuItem>> m_items;
    Menu *m_supermenu = nullptr;
    bool m_autoenables = true;
    bool m_enablesActionless = false;
};

} // namespace platform
