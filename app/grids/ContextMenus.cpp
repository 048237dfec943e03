/*
 * Builds menus whose items call back into a controller, a view or the shell. Most items carry an
 * action name and a number, the item's tag, and hand both to one Perform function that picks the
 * method to call by comparing names. The same name is stored as the item's represented object,
 * which is how validation on the tag grid recognises the item. The trash menus do without names
 * and call the shell directly. The closures hold references, shared pointers or a QPointer, so
 * each menu sets its own rule about what must outlive it.
 */
#include "ContextMenus.h"

#include "GridsShell.h"
#include "TagEditController.h"
#include "TagEditMatrix.h"
#include "TagView.h"
#include "TagViewDelegate.h"
#include "TrashView.h"

#include <ActionTarget.h>

#include <Menu.h>
#include <MenuItem.h>

#include <QCoreApplication>

// Makes a flat menu; callers add submenus afterwards. The target is passed as a bare pointer and
// not owned here, so keeping it alive is up to the caller.
std::shared_ptr<platform::Menu> ContextMenus::makeMenu(platform::ActionTarget *target,
                                                       const QList<QPair<QString, QString>> &titledActions,
                                                       const Perform &perform)
{
    auto menu = std::make_shared<platform::Menu>();
    for (const auto &[title, action] : titledActions) {
        // Only the action decides this: a title given with an empty action is not shown.
        if (action.isEmpty()) {
            menu->addItem(platform::MenuItem::separatorItem());
            continue;
        }
        // Each item copies perform and its action, so the menu doesn't depend on the caller's
        // list. A call without a sender counts as tag 0.
        auto item = std::make_shared<platform::MenuItem>(
            title, [perform, action](platform::MenuItem *sender) { perform(action, sender ? sender->tag() : 0); });
        item->setRepresentedObject(action);
        item->setTarget(target);
        menu->addItem(item);
    }
    return menu;
}

// The outer item only opens the submenu and has no action or target of its own.
std::shared_ptr<platform::MenuItem> ContextMenus::ratingItem(platform::ActionTarget *target, const Perform &perform)
{
    const QString title = QCoreApplication::translate("ContextMenus", "Rating");
    auto rating = std::make_shared<platform::Menu>(title);
    for (int stars = 0; stars <= 3; ++stars) {
        const QString action = QStringLiteral("menuItemSetRating:");
        // The title repeats the star character, so 2 gives two stars. Zero would give an empty
        // title, hence "None".
        auto item = std::make_shared<platform::MenuItem>(
            stars == 0 ? QCoreApplication::translate("ContextMenus", "None") : QString(stars, QChar(0x2605)),
            [perform, action](platform::MenuItem *sender) { perform(action, sender ? sender->tag() : 0); });
        // All four items share one action name, so the tag alone tells the ratings apart: choosing
        // two stars calls perform with "menuItemSetRating:" and 2.
        item->setTag(stars);
        item->setRepresentedObject(action);
        item->setTarget(target);
        rating->addItem(item);
    }
    auto ratingItem = std::make_shared<platform::MenuItem>(title);
    ratingItem->setSubmenu(rating);
    return ratingItem;
}

namespace {

// Asks the tagging controller whether an item of the tag grid's menu may be chosen.
class TagGridMenuTarget : public platform::ActionTarget
{
public:
    explicit TagGridMenuTarget(TagViewDelegate &controller)
        : m_controller(controller)
    { }
    bool validateMenuItem(platform::MenuItem *item) override
    {
        if (!item)
            return false;
        const QString action = item->representedObject().toString();
        // Validation also refreshes the item's state, even for an item that then turns out
        // disabled. The tag is passed along because the three size items share one action.
        item->setState(m_controller.menuItemState(action, item->tag()));
        return m_controller.validateMenuItem(action);
    }

private:
    TagViewDelegate &m_controller;
};

} // namespace

std::shared_ptr<platform::Menu> ContextMenus::tagGridMenu(TagViewDelegate &controller)
{
    // Perform captures this pointer without using it, purely to share ownership: the items'
    // closures hold copies of perform, while setTarget gets only the bare pointer. Dropping the
    // capture would end the target when this function returns. The controller is held by reference
    // and must outlive the menu.
    auto target = std::make_shared<TagGridMenuTarget>(controller);
    // The items keep the target alive as long as the menu lives.
    const Perform perform = [target, &controller](const QString &action, int tag) {
        if (action == QLatin1String("menuItemTagInfo:"))
            controller.menuItemTagInfo();
        else if (action == QLatin1String("menuItemViewPhotos:"))
            controller.menuItemViewPhotos();
        else if (action == QLatin1String("menuItemDeleteTag:"))
            controller.menuItemDeleteTag();
        else if (action == QLatin1String("menuItemViewInAddressBook:"))
            controller.menuItemViewInAddressBook();
        else if (action == QLatin1String("menuItemAddToAddressBook:"))
            controller.menuItemAddToAddressBook();
        else if (action == QLatin1String("menuItemTagSize:"))
            controller.shell().menuItemTagSize(tag);
        else if (action == QLatin1String("menuItemTagDetails:"))
            controller.shell().menuItemTagDetails();
    };
    const auto tr = [](const char *text) { return QCoreApplication::translate("ContextMenus", text); };
    // The last pair, with its empty action, becomes the separator before the size submenu.
    auto menu = makeMenu(target.get(),
                         {{tr("Tag Info..."), QStringLiteral("menuItemTagInfo:")},
                          {tr("View Photos"), QStringLiteral("menuItemViewPhotos:")},
                          {tr("Delete Tag"), QStringLiteral("menuItemDeleteTag:")},
                          {QString(), QString()}},
                         perform);
    auto sizes = std::make_shared<platform::Menu>(tr("Tag Size"));
    // The tags follow the order of the titles: Small 0, Medium 1, Large 2. Reordering the titles
    // changes the number that menuItemTagSize receives.
    int size = 0;
    for (const char *title : {"Small", "Medium", "Large"}) {
        auto item = std::make_shared<platform::MenuItem>(tr(title), [perform](platform::MenuItem *sender) {
            perform(QStringLiteral("menuItemTagSize:"), sender ? sender->tag() : 0);
        });
        item->setTag(size++);
        item->setRepresentedObject(QStringLiteral("menuItemTagSize:"));
        item->setTarget(target.get());
        sizes->addItem(item);
    }
    auto sizeItem = std::make_shared<platform::MenuItem>(tr("Tag Size"));
    sizeItem->setSubmenu(sizes);
    menu->addItem(sizeItem);
    // Added by hand rather than through makeMenu, so that they come after the size submenu in the
    // same menu.
    for (const auto &[title, action] : {std::pair {"Show Tag Details", "menuItemTagDetails:"},
                                        std::pair {"View in Address Book", "menuItemViewInAddressBook:"},
                                        std::pair {"Add to Address Book", "menuItemAddToAddressBook:"}}) {
        const QString name = QString::fromLatin1(action);
        auto item = std::make_shared<platform::MenuItem>(
            tr(title), [perform, name](platform::MenuItem *sender) { perform(name, sender ? sender->tag() : 0); });
        item->setRepresentedObject(name);
        item->setTarget(target.get());
        menu->addItem(item);
    }
    return menu;
}

// There is no target, so no ActionTarget validates these items. The matrix is captured by
// reference and must outlive the menu.
std::shared_ptr<platform::Menu> ContextMenus::tagEditorMenu(TagEditMatrix &matrix)
{
    return makeMenu(
        nullptr,
        {{QCoreApplication::translate("TagEditMatrix", "Make Primary Icon"), QStringLiteral("makeSelectedTagPrimary:")},
         {QCoreApplication::translate("TagEditMatrix", "Remove Face"), QStringLiteral("removeSelectedTag:")}},
        [&matrix](const QString &action, int) {
            if (action == QLatin1String("removeSelectedTag:"))
                matrix.removeSelectedTag();
            else if (action == QLatin1String("makeSelectedTagPrimary:"))
                matrix.makeSelectedTagPrimary();
        });
}

void ContextMenus::setTrashMenus(TrashView &trash, GridsShell &shell)
{
    // Titles are looked up in the "TrashView" translation context, not "ContextMenus"; a changed
    // context or source text no longer finds its translation.
    auto item = [](const char *title, std::function<void()> action) {
        return std::make_shared<platform::MenuItem>(QCoreApplication::translate("TrashView", title),
                                                    [action](platform::MenuItem *) { action(); });
    };
    auto restore = std::make_shared<platform::Menu>();
    // The menus are handed to the trash view and may outlive the shell. The QPointer turns null
    // when the shell is destroyed, and choosing an item then does nothing.
    const QPointer<GridsShell> to(&shell);
    restore->addItem(item("Put Back", [to] { to ? to->menuItemRemoveFromTrash() : void(); }));
    restore->addItem(item("Delete Immediately", [to] { to ? to->menuItemEmptyFromTrash() : void(); }));
    auto empty = std::make_shared<platform::Menu>();
    empty->addItem(item("Empty Trash", [to] { to ? to->menuItemEmptyTrash() : void(); }));
    trash.setMenus(restore, empty);
}
