#pragma once

#include "ActionTarget.h"
#include "Image.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace platform {

class Menu;
class MenuItem;

// What a menu item sends when it is chosen: the item itself as the sender.
using MenuAction = std::function<void(MenuItem *sender)>;

// One entry of a menu: a title with its action, or a separator, or the way into a submenu. Items are
// shared (a menu holds them, callers may keep them); an item belongs to at most one menu.
class MenuItem
{
public:
    explicit MenuItem(const QString &title = QString(), MenuAction action = nullptr,
                      const QString &keyEquivalent = QString());
    ~MenuItem();
    MenuItem(const MenuItem &) = delete;
    MenuItem &operator=(const MenuItem &) = delete;

    static std::shared_ptr<MenuItem> separatorItem();
    bool isSeparatorItem() const { return m_separator; }

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    const MenuAction &action() const { return m_action; }
    void setAction(MenuAction action) { m_action = std::move(action); }
    bool hasAction() const { return bool(m_action); }
    // The object the action works for; it validates the item. Not owned.
    ActionTarget *target() const { return m_target.get(); }
    void setTarget(ActionTarget *target) { m_target = TargetRef(target); }

    // The key that chooses the item, and its modifiers (the command key unless set otherwise).
    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString &key) { m_keyEquivalent = key; }
    unsigned keyEquivalentModifierMask() const { return m_keyModifiers; }
    void setKeyEquivalentModifierMask(unsigned mask) { m_keyModifiers = mask; }

    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object) { m_representedObject = object; }
    Image image() const { return m_image; }
    void setImage(const Image &image) { m_image = image; }

    std::shared_ptr<Menu> submenu() const { return m_submenu; }
    void setSubmenu(std::shared_ptr<Menu> submenu);
    bool hasSubmenu() const { return bool(m_submenu); }
    // The menu the item is in, or null.
    Menu *menu() const { return m_menu; }

    // Sends the action when the item is enabled and has one; answers whether it did.
    bool performAction();

private:
    friend class Menu;

    QString m_title;
    MenuAction m_action;
    TargetRef m_target;
    QString m_keyEquivalent;
    unsigned m_keyModifiers;
    int m_state = 0;
    bool m_enabled = true;
    bool m_hidden = false;
    bool m_separator = false;
    int m_tag = 0;
    QVariant m_representedObject;
    Image m_image;
    std::shared_ptr<Menu> m_submenu;
    Menu *m_menu = nullptr;
};

} // namespace platform
