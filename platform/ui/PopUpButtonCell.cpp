#include "PopUpButtonCell.h"

#include "GraphicsContext.h"
#include "Menu.h"
#include "View.h"

#include <QPainterPath>

namespace platform {

namespace {

constexpr double ArrowArea = 18.0;

} // namespace

PopUpButtonCell::PopUpButtonCell(const QString &title, bool pullsDown)
    : m_menu(std::make_shared<Menu>())
    , m_pullsDown(pullsDown)
{
    setBordered(true);
    m_menu->setEnablesItemsWithoutAction(true);
    if (!title.isEmpty())
        addItemWithTitle(title);
}

void PopUpButtonCell::setMenu(std::shared_ptr<Menu> menu)
{
    m_menu = menu ? std::move(menu) : std::make_shared<Menu>();
    m_menu->setEnablesItemsWithoutAction(true);
    m_selected = m_menu->numberOfItems() > 0 ? 0 : -1;
    synchroniseItemStates();
    updateControlView();
}

void PopUpButtonCell::setPullsDown(bool pullsDown)
{
    m_pullsDown = pullsDown;
    synchroniseItemStates();
    updateControlView();
}

bool PopUpButtonCell::autoenablesItems() const
{
    return m_menu->autoenablesItems();
}

void PopUpButtonCell::setAutoenablesItems(bool on)
{
    m_menu->setAutoenablesItems(on);
}

// --- Items

void PopUpButtonCell::addItemWithTitle(const QString &title)
{
    insertItemWithTitle(title, numberOfItems());
}

void PopUpButtonCell::addItemsWithTitles(const QStringList &titles)
{
    for (const QString &title : titles)
        addItemWithTitle(title);
}

void PopUpButtonCell::insertItemWithTitle(const QString &title, int index)
{
    // Titles are unique in a pop-up: adding an existing one moves it.
    removeItemWithTitle(title);
    index = std::clamp(index, 0, numberOfItems());
    m_menu->insertItem(std::make_shared<MenuItem>(title), index);
    if (m_selected < 0)
        m_selected = 0;
    else if (index <= m_selected)
        ++m_selected;
    synchroniseItemStates();
    updateControlView();
}

void PopUpButtonCell::removeItemWithTitle(const QString &title)
{
    const int index = indexOfItemWithTitle(title);
    if (index >= 0)
        removeItemAtIndex(index);
}

void PopUpButtonCell::removeItemAtIndex(int index)
{
    if (index < 0 || index >= numberOfItems())
        return;
    m_menu->removeItemAtIndex(index);
    if (index < m_selected || m_selected >= numberOfItems())
        --m_selected;
    if (m_selected < 0 && numberOfItems() > 0)
        m_selected = 0;
    synchroniseItemStates();
    updateControlView();
}

void PopUpButtonCell::removeAllItems()
{
    m_menu->removeAllItems();
    m_selected = -1;
    updateControlView();
}

int PopUpButtonCell::numberOfItems() const
{
    return m_menu->numberOfItems();
}

MenuItem *PopUpButtonCell::itemAtIndex(int index) const
{
    return m_menu->itemAtIndex(index);
}

QString PopUpButtonCell::itemTitleAtIndex(int index) const
{
    const MenuItem *item = itemAtIndex(index);
    return item ? item->title() : QString();
}

QStringList PopUpButtonCell::itemTitles() const
{
    QStringList titles;
    for (const auto &item : m_menu->items())
        titles << item->title();
    return titles;
}

MenuItem *PopUpButtonCell::lastItem() const
{
    return itemAtIndex(numberOfItems() - 1);
}

int PopUpButtonCell::indexOfItemWithTitle(const QString &title) const
{
    return m_menu->indexOfItemWithTitle(title);
}

int PopUpButtonCell::indexOfItemWithTag(int tag) const
{
    return m_menu->indexOfItemWithTag(tag);
}

int PopUpButtonCell::indexOfItemWithRepresentedObject(const QVariant &object) const
{
    return m_menu->indexOfItemWithRepresentedObject(object);
}

// --- Selection

MenuItem *PopUpButtonCell::selectedItem() const
{
    return itemAtIndex(m_selected);
}

void PopUpButtonCell::selectItemAtIndex(int index)
{
    m_selected = (index >= 0 && index < numberOfItems()) ? index : -1;
    synchroniseItemStates();
    updateControlView();
}

void PopUpButtonCell::selectItem(MenuItem *item)
{
    selectItemAtIndex(m_menu->indexOfItem(item));
}

void PopUpButtonCell::selectItemWithTitle(const QString &title)
{
    selectItemAtIndex(indexOfItemWithTitle(title));
}

QString PopUpButtonCell::titleOfSelectedItem() const
{
    const MenuItem *item = selectedItem();
    return item ? item->title() : QString();
}

void PopUpButtonCell::synchroniseItemStates()
{
    if (!m_altersState)
        return;
    for (int i = 0; i < numberOfItems(); ++i)
        itemAtIndex(i)->setState(!m_pullsDown && i == m_selected ? OnState : OffState);
}

QString PopUpButtonCell::title() const
{
    return m_pullsDown ? itemTitleAtIndex(0) : titleOfSelectedItem();
}

void PopUpButtonCell::setTitle(const QString &title)
{
    // A pull-down's title is its first item; a pop-up selects (or adds) the item of that title.
    if (m_pullsDown) {
        if (MenuItem *first = itemAtIndex(0))
            first->setTitle(title);
        else
            addItemWithTitle(title);
    } else {
        if (indexOfItemWithTitle(title) < 0)
            addItemWithTitle(title);
        selectItemWithTitle(title);
    }
    updateControlView();
}

void PopUpButtonCell::setMenuOpen(bool open)
{
    if (open == m_menuOpen)
        return;
    m_menuOpen = open;
    updateControlView();
}

// --- Geometry and drawing

QSizeF PopUpButtonCell::cellSize() const
{
    double width = 0.0;
    for (const QString &title : itemTitles())
        width = std::max(width, font().sizeOfString(title).width());
    return QSizeF(width + ArrowArea + 16.0, std::max(20.0, font().lineHeight() + 8.0));
}

QRectF PopUpButtonCell::titleRectForBounds(const QRectF &bounds) const
{
    return ButtonCell::titleRectForBounds(bounds).adjusted(6, 0, -ArrowArea, 0);
}

void PopUpButtonCell::drawInteriorWithFrame(const QRectF &frame, View *controlView)
{
    if (isTransparent())
        return;
    drawTitle(title(), titleRectForBounds(frame), controlView);
    drawArrowsWithFrame(frame, controlView);
}

void PopUpButtonCell::drawTitle(const QString &title, const QRectF &frame, View *)
{
    drawCellText(title, font(), textColor(), TextAlignment::Left, frame);
}

void PopUpButtonCell::drawArrowsWithFrame(const QRectF &frame, View *controlView)
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context)
        return;
    const bool flipped = controlView && controlView->isFlipped();
    // Arrows point to the top and bottom of the screen, whatever the view's flip.
    const double up = flipped ? -1.0 : 1.0;
    const QPointF c(frame.right() - ArrowArea / 2, frame.center().y());
    QPainterPath path;
    auto arrow = [&](double direction, double offset) {
        const QPointF tip(c.x(), c.y() + up * direction * (offset + 3.5));
        const QPointF base(c.x(), c.y() + up * direction * offset);
        path.moveTo(base.x() - 3.5, base.y());
        path.lineTo(base.x() + 3.5, base.y());
        path.lineTo(tip);
        path.closeSubpath();
    };
    if (m_pullsDown) {
        arrow(-1.0, -1.5);
    } else {
        arrow(1.0, 1.0);
        arrow(-1.0, 1.0);
    }
    context->saveState();
    context->setFillColor(isEnabled() ? QColor(40, 40, 40) : QColor(150, 150, 150));
    context->fillPath(path);
    context->restoreState();
}

} // namespace platform
