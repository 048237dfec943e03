#include "PopUpButton.h"

#include "Event.h"
#include "Menu.h"

namespace platform {

PopUpButton::PopUpButton(const QRectF &frame, bool pullsDown, std::unique_ptr<PopUpButtonCell> cell)
    : Button(frame, cell ? std::move(cell) : std::make_unique<PopUpButtonCell>(QString(), pullsDown))
{
    if (pullsDown)
        popUpCell()->setPullsDown(true);
}

bool PopUpButton::showMenu()
{
    // Keep the menu alive while its items run, in case an action replaces it.
    const std::shared_ptr<Menu> shown = menu();
    PopUpButtonCell *c = popUpCell();
    // A pull-down's first item is its title: the list shows the items after it.
    const bool pulls = pullsDown();
    std::shared_ptr<MenuItem> titleItem;
    if (pulls && shown->numberOfItems() > 0) {
        titleItem = shown->items().first();
        titleItem->setHidden(true);
    }
    c->setMenuOpen(true);
    c->setHighlighted(true);
    display();
    const QRectF b = bounds();
    // A pop-up puts the selected item over the button; a pull-down opens below its bottom edge.
    const QPointF at
        = pulls ? QPointF(b.left(), isFlipped() ? b.bottom() : b.top()) : QPointF(b.left(), b.center().y());
    MenuItem *chosen = shown->trackAtPoint(at, this, pulls ? nullptr : c->selectedItem());
    if (titleItem)
        titleItem->setHidden(false);
    c->setMenuOpen(false);
    c->setHighlighted(false);
    display();
    if (!chosen)
        return false;
    if (chosen->menu() == shown.get())
        c->selectItem(chosen);
    if (!chosen->performAction())
        sendAction();
    return true;
}

void PopUpButton::performClick()
{
    if (isEnabled())
        showMenu();
}

void PopUpButton::mouseDown(const Event &)
{
    if (isEnabled())
        showMenu();
}

} // namespace platform
