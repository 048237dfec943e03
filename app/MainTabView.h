#pragma once

#include <View.h>

#include <QList>

// The main window's tab view without tabs of its own: one item view shown at a time, each filling the view.
class MainTabView : public platform::View
{
    Q_OBJECT

public:
    explicit MainTabView(const QRectF &frame);

    // Takes ownership; items are shown in the order added, from index 0.
    int addTabViewItem(platform::View *item);
    platform::View *tabViewItemAtIndex(int index) const { return m_items.value(index); }
    int numberOfTabViewItems() const { return int(m_items.size()); }

    void selectTabViewItemAtIndex(int index);
    int indexOfSelectedTabViewItem() const { return m_selected; }

private:
    QList<platform::View *> m_items;
    int m_selected = -1;
};
