/*
 * Builds menus whose items call one Perform callback with an action's name and the item's tag, so
 * that a single handler can serve them all.
 */
#include "ContextMenus.h"

#include <Menu.h>
#include <MenuItem.h>

#include <QCoreApplication>

std::shared_ptr<platform::Menu> ContextMenus::makeMenu(platform::ActionTarget *target,
                                                       const QList<QPair<QString, QString>> &titledActions,
                                                       const Perform &perform)
{
    auto menu = std::make_shared<platform::Menu>();
    for (const auto &[title, action] : titledActions) {
        // An empty action makes a separator, whatever its title.
        if (action.isEmpty()) {
            menu->addItem(platform::MenuItem::separatorItem());
            continue;
        }
        // The callback and the name are captured by value because the item outlives this call.
        auto item = std::make_shared<platform::MenuItem>(
            title, [perform, action](platform::MenuItem *sender) { perform(action, sender ? sender->tag() : 0); });
        item->setRepresentedObject(action);
        item->setTarget(target);
        menu->addItem(item);
    }
    return menu;
}

std::shared_ptr<platform::MenuItem> ContextMenus::ratingItem(platform::ActionTarget *target, const Perform &perform)
{
    const QString title = QCoreApplication::translate("ContextMenus", "Rating");
    auto rating = std::make_shared<platform::Menu>(title);
    for (int stars = 0; stars <= 3; ++stars) {
        const QString action = QStringLiteral("menuItemSetRating:");
        // Repeats the star character; zero would give an empty title, so it is named instead.
        auto item = std::make_shared<platform::MenuItem>(
            stars == 0 ? QCoreApplication::translate("ContextMenus", "None") : QString(stars, QChar(0x2605)),
            [perform, action](platform::MenuItem *sender) { perform(action, sender ? sender->tag() : 0); });
        // The tag carries the rating: choosing two stars calls perform with "menuItemSetRating:"
        // and 2.
        item->setTag(stars);
        item->setRepresentedObject(action);
        item->setTarget(target);
        rating->addItem(item);
    }
    auto ratingItem = std::make_shared<platform::MenuItem>(title);
    ratingItem->setSubmenu(rating);
    return ratingItem;
}
