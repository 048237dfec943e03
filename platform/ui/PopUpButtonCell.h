#pragma once

#include "ButtonCell.h"

#include <memory>

namespace platform {

class Menu;
class MenuItem;

// The cell of a pop-up or pull-down button. It owns (shares) the menu. A pop-up shows the selected
// item's title; a pull-down shows its first item's title and lists the items after it.
class PopUpButtonCell : public ButtonCell
{
public:
    explicit PopUpButtonCell(const QString &title = QString(), bool pullsDown = false);

    std::shared_ptr<Menu> menu() const { return m_menu; }
    void setMenu(std::shared_ptr<Menu> menu);
    bool pullsDown() const { return m_pullsDown; }
    void setPullsDown(bool pullsDown);
    bool autoenablesItems() const;
    void setAutoenablesItems(bool on);

    // --- Items
    void addItemWithTitle(const QString &title);
    void addItemsWithTitles(const QStringList &titles);
    void insertItemWithTitle(const QString &title, int index);
    void removeItemWithTitle(const QString &title);
    void removeItemAtIndex(int index);
    void removeAllItems();
    int numberOfItems() const;
    MenuItem *itemAtIndex(int index) const;
    QString itemTitleAtIndex(int index) const;
    QStringList itemTitles() const;
    MenuItem *lastItem() const;
    int indexOfItemWithTitle(const QString &title) const;
    int indexOfItemWithTag(int tag) const;
    int indexOfItemWithRepresentedObject(const QVariant &object) const;

    // --- Selection (a pull-down keeps it too, but shows no check mark)
    MenuItem *selectedItem() const;
    int indexOfSelectedItem() const { return m_selected; }
    void selectItemAtIndex(int index);
    void selectItem(MenuItem *item);
    void selectItemWithTitle(const QString &title);
    QString titleOfSelectedItem() const;
    // The selected item shows the on state in the menu (pop-ups only).
    bool altersStateOfSelectedItem() const { return m_altersState; }
    void setAltersStateOfSelectedItem(bool on) { m_altersState = on; }

    // The title drawn: the selected item's (pop-up) or the first item's (pull-down).
    QString title() const override;
    void setTitle(const QString &title) override;

    // Whether the menu is on screen now (set by the button around showing it).
    bool isMenuOpen() const { return m_menuOpen; }
    void setMenuOpen(bool open);

    QSizeF cellSize() const override;
    QRectF titleRectForBounds(const QRectF &bounds) const override;
    void drawInteriorWithFrame(const QRectF &frame, View *controlView) override;
    void drawTitle(const QString &title, const QRectF &frame, View *controlView) override;
    // The arrows at the right: a double arrow for pop-ups, one down arrow for pull-downs.
    virtual void drawArrowsWithFrame(const QRectF &frame, View *controlView);

private:
    void synchroniseItemStates();

    std::shared_ptr<Menu> m_menu;
    bool m_pullsDown = false;
    bool m_altersState = true;
    bool m_menuOpen = false;
    int m_selected = -1;
};

} // namespace platform
