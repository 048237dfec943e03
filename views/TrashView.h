#pragma once

#include "KXPhotoView.h"

#include <Menu.h>

// The trash: trashed photos drawn as framed thumbnails, trashed tags as tag icons. A context click offers
// restoring the selected items or, with nothing selected, deleting; items cannot be dragged out.
class TrashView : public KXPhotoView
{
    Q_OBJECT

public:
    explicit TrashView(const QRectF &frame = QRectF());

    double topPadding() const override { return m_phoobarPadding; }
    QRectF photoRectForIndex(qsizetype index) const override;
    void mouseDraggedTo(const QPointF &) override { }
    void rightMouseDown(const platform::Event &event) override;
    // Selects as a click does, then answers the menu: the delete menu with nothing selected, else restore.
    std::shared_ptr<platform::Menu> menuForPoint(const QPointF &point, unsigned modifierFlags);
    void setMenus(std::shared_ptr<platform::Menu> restoreMenu, std::shared_ptr<platform::Menu> deleteMenu);
    std::shared_ptr<platform::Menu> restoreMenu() const { return m_restoreMenu; }
    std::shared_ptr<platform::Menu> deleteMenu() const { return m_deleteMenu; }
    // The menus with the application controller's trash commands.

protected:
    void drawRect(const QRectF &dirtyRect) override;
    platform::Image itemImage(const Item &item) const override;
    void updateTopPadding() override;
    bool topPaddingIsStale() const override { return wantedTopPadding() != m_phoobarPadding; }

private:
    double wantedTopPadding() const;
    std::shared_ptr<platform::Menu> m_restoreMenu;
    std::shared_ptr<platform::Menu> m_deleteMenu;
    double m_phoobarPadding = KXGridViewPadding;
};
