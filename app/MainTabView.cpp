#include "MainTabView.h"

MainTabView::MainTabView(const QRectF &frame)
    : View(frame)
{ }

int MainTabView::addTabViewItem(platform::View *item)
{
    item->setFrame(bounds());
    item->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    item->setHidden(true);
    addSubview(item);
    m_items.append(item);
    return int(m_items.size()) - 1;
}

void MainTabView::selectTabViewItemAtIndex(int index)
{
    if (index < 0 || index >= m_items.size() || index == m_selected)
        return;
    if (platform::View *old = m_items.value(m_selected))
        old->setHidden(true);
    m_selected = index;
    m_items[index]->setFrame(bounds());
    m_items[index]->setHidden(false);
    setNeedsDisplay(true);
}
