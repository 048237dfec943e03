/*
 * Creates menu entries, runs their actions, and keeps a submenu's supermenu pointer in step with
 * the item that holds it.
 */
#include "MenuItem.h"

#include "Event.h"
#include "Menu.h"

namespace platform {

MenuItem::MenuItem(const QString &title, MenuAction action, const QString &keyEquivalent)
    : m_title(title)
    , m_action(std::move(action))
    , m_keyEquivalent(keyEquivalent)
    , m_keyModifiers(CommandKeyMask)
{ }

MenuItem::~MenuItem()
{
    if (m_submenu)
        m_submenu->m_supermenu = nullptr;
}

// A separator starts disabled and Menu::update() skips it, so automatic enabling leaves it that
// way.
std::shared_ptr<MenuItem> MenuItem::separatorItem()
{
    auto item = std::make_shared<MenuItem>();
    item->m_separator = true;
    item->m_enabled = false;
    return item;
}

void MenuItem::setSubmenu(std::shared_ptr<Menu> submenu)
{
    if (m_submenu)
        m_submenu->m_supermenu = nullptr;
    m_submenu = std::move(submenu);
    // This is null while the item is in no menu; Menu::adopt() sets it on insertion.
    if (m_submenu)
        m_submenu->m_supermenu = m_menu;
}

bool MenuItem::performAction()
{
    if (!m_enabled || !m_action)
        return false;
    // A copy: the action may change or remove the item.
    const MenuAction act = m_action;
    act(this);
    return true;
}

} // namespace platform
