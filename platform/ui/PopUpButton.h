#pragma once

#include "Button.h"
#include "PopUpButtonCell.h"

#include <memory>

namespace platform {

// A pop-up or pull-down button. A press shows the menu (through the menu runner): a pop-up with the
// selected item under the pointer, a pull-down below the button without its title item. Choosing an
// item selects it and sends the item's own action when it has one, else the button's.
class PopUpButton : public Button
{
    Q_OBJECT

public:
    explicit PopUpButton(const QRectF &frame = QRectF(), bool pullsDown = false,
                         std::unique_ptr<PopUpButtonCell> cell = nullptr);

    PopUpButtonCell *popUpCell() const { return static_cast<PopUpButtonCell *>(cell()); }

    std::shared_ptr<Menu> menu() const { return popUpCell()->menu(); }
    void setMenu(std::shared_ptr<Menu> menu) { popUpCell()->setMenu(std::move(menu)); }
    bool pullsDown() const { return popUpCell()->pullsDown(); }
    void setPullsDown(bool pullsDown) { popUpCell()->setPullsDown(pullsDown); }
    bool autoenablesItems() const { return popUpCell()->autoenablesItems(); }
    void setAutoenablesItems(bool on) { popUpCell()->setAutoenablesItems(on); }

    void addItemWithTitle(const QString &title) { popUpCell()->addItemWithTitle(title); }
    void addItemsWithTitles(const QStringList &titles) { popUpCell()->addItemsWithTitles(titles); }
    void insertItemWithTitle(const QString &title, int index) { popUpCell()->insertItemWithTitle(title, index); }
    void removeItemWithTitle(const QString &title) { popUpCell()->removeItemWithTitle(title); }
    void removeItemAtIndex(int index) { popUpCell()->removeItemAtIndex(index); }
    void removeAllItems() { popUpCell()->removeAllItems(); }
    int numberOfItems() const { return popUpCell()->numberOfItems(); }
    MenuItem *itemAtIndex(int index) const { return popUpCell()->itemAtIndex(index); }
    QString itemTitleAtIndex(int index) const { return popUpCell()->itemTitleAtIndex(index); }
    QStringList itemTitles() const { return popUpCell()->itemTitles(); }
    MenuItem *lastItem() const { return popUpCell()->lastItem(); }
    int indexOfItemWithTitle(const QString &title) const { return popUpCell()->indexOfItemWithTitle(title); }
    int indexOfItemWithTag(int tag) const { return popUpCell()->indexOfItemWithTag(tag); }
    int indexOfItemWithRepresentedObject(const QVariant &object) const
    {
        return popUpCell()->indexOfItemWithRepresentedObject(object);
    }

    MenuItem *selectedItem() const { return popUpCell()->selectedItem(); }
    int indexOfSelectedItem() const { return popUpCell()->indexOfSelectedItem(); }
    void selectItemAtIndex(int index) { popUpCell()->selectItemAtIndex(index); }
    void selectItem(MenuItem *item) { popUpCell()->selectItem(item); }
    void selectItemWithTitle(const QString &title) { popUpCell()->selectItemWithTitle(title); }
    QString titleOfSelectedItem() const { return popUpCell()->titleOfSelectedItem(); }

    // Shows the menu and handles the choice, as a press does; answers whether an item was chosen.
    bool showMenu();
    void performClick() override;
    void mouseDown(const Event &event) override;
    void mouseDragged(const Event &) override { }
    void mouseUp(const Event &) override { }
};

} // namespace platform
