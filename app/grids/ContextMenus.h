#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class GridsShell;
class TagEditMatrix;
class TrashView;
class TagViewDelegate;
namespace platform {
class ActionTarget;
class Menu;
class MenuItem;
} // namespace platform

// The context menus of the photo and tag views, built in code: items that send their action to a delegate, and the
// rating submenu they share.
class ContextMenus
{
public:
    // Sends an item's action name with the item's tag.
    using Perform = std::function<void(const QString &action, int senderTag)>;

    // One item per (title, action); an empty action is a separator. The target validates the items.
    static std::shared_ptr<platform::Menu> makeMenu(platform::ActionTarget *target,
                                                    const QList<QPair<QString, QString>> &titledActions,
                                                    const Perform &perform);
    // "Rating" with None and one to three stars, each sending "menuItemSetRating:" with its number as tag.
    static std::shared_ptr<platform::MenuItem> ratingItem(platform::ActionTarget *target, const Perform &perform);
    // The tag grid's menu: the tag editor, the tags' photos, removal, the tag size and names, and the address
    // book; each item validated by the tagging controller.
    static std::shared_ptr<platform::Menu> tagGridMenu(TagViewDelegate &controller);
    // The tag editor's face grid's menu: the selected face becomes the tag's picture, or leaves the tag.
    static std::shared_ptr<platform::Menu> tagEditorMenu(TagEditMatrix &matrix);
    // The trash grid's menus: Put Back and Delete Immediately for its selection, Empty Trash elsewhere.
    static void setTrashMenus(TrashView &trash, GridsShell &shell);
};
