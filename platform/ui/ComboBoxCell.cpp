/*
 * Holds a combo box's items and selection, and draws the arrow beside the text. Items come from
 * the cell's own list or from a data source, and numberOfItems and itemObjectValueAtIndex hide
 * which one is in use. Selection and lookup are built on those two, while completion asks a data
 * source directly. The title and button rectangles split the bounds by the same button width, so
 * text and arrow stay apart.
 */
#include "ComboBoxCell.h"

#include "ComboBox.h"
#include "GraphicsContext.h"

#include <QPainter>
#include <QPainterPath>

namespace platform {

ComboBoxCell::ComboBoxCell(const QString &text)
    : TextFieldCell(text)
{ }

ComboBox *ComboBoxCell::comboBox() const
{
    return qobject_cast<ComboBox *>(controlView());
}

void ComboBoxCell::addItemWithObjectValue(const QVariant &value)
{
    m_items.append(value);
}

void ComboBoxCell::addItemsWithObjectValues(const QVariantList &values)
{
    m_items.append(values);
}

void ComboBoxCell::insertItemWithObjectValue(const QVariant &value, int index)
{
    // The index is clamped, so -3 inserts at the front and a number past the end appends.
    m_items.insert(std::clamp<qsizetype>(index, 0, m_items.size()), value);
}

void ComboBoxCell::removeItemAtIndex(int index)
{
    if (index >= 0 && index < m_items.size())
        m_items.removeAt(index);
    if (m_selected >= int(m_items.size()))
        m_selected = -1;
}

void ComboBoxCell::removeAllItems()
{
    m_items.clear();
    m_selected = -1;
}

int ComboBoxCell::numberOfItems() const
{
    if (!m_usesDataSource)
        return int(m_items.size());
    // A cell set to use a data source but without one counts as empty; its own items are not used
    // instead.
    return m_dataSource ? m_dataSource->numberOfItemsInComboBox(comboBox()) : 0;
}

QVariant ComboBoxCell::itemObjectValueAtIndex(int index) const
{
    // This check also guards the data source call below: with no source the count is 0, so every
    // index is turned away before the pointer is used.
    if (index < 0 || index >= numberOfItems())
        return QVariant();
    if (!m_usesDataSource)
        return m_items.at(index);
    return m_dataSource->comboBoxObjectValueForItemAtIndex(comboBox(), index);
}

int ComboBoxCell::indexOfItemWithObjectValue(const QVariant &value) const
{
    for (int i = 0; i < numberOfItems(); ++i) {
        if (itemObjectValueAtIndex(i) == value)
            return i;
    }
    return -1;
}

void ComboBoxCell::selectItemAtIndex(int index)
{
    if (index < 0 || index >= numberOfItems()) {
        // An index outside the list clears the selection but leaves the cell's value as it is.
        m_selected = -1;
        return;
    }
    m_selected = index;
    setObjectValue(itemObjectValueAtIndex(index));
}

QString ComboBoxCell::completedString(const QString &typed) const
{
    if (m_usesDataSource)
        return m_dataSource ? m_dataSource->comboBoxCompletedString(comboBox(), typed) : QString();
    for (int i = 0; i < numberOfItems(); ++i) {
        const QString item = itemObjectValueAtIndex(i).toString();
        // The match is case-sensitive and the first item in list order wins: with "Apple" and
        // "Apricot", "Ap" gives "Apple" and "ap" gives nothing. An empty text would match the
        // first item, so callers must rule it out.
        if (item.startsWith(typed))
            return item;
    }
    return QString();
}

QRectF ComboBoxCell::titleRectForBounds(const QRectF &bounds) const
{
    // The button's width is taken off the right before the text field's own insets apply, so long
    // text is shortened before it reaches the arrow.
    return TextFieldCell::titleRectForBounds(bounds.adjusted(0, 0, -buttonWidth, 0));
}

QRectF ComboBoxCell::buttonRectForBounds(const QRectF &bounds) const
{
    return QRectF(bounds.right() - buttonWidth, bounds.y(), buttonWidth, bounds.height());
}

void ComboBoxCell::drawWithFrame(const QRectF &frame, View *controlView)
{
    TextFieldCell::drawWithFrame(frame, controlView);
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context)
        return;
    // A small downward arrow in the button part.
    const QRectF button = buttonRectForBounds(frame);
    const QPointF c = button.center();
    // The sign follows the direction of y so that the tip points down on screen. In a flipped
    // context the base lies at centre y - 2.5 and the tip at + 2.5; otherwise the two swap.
    const qreal down = context->isFlipped() ? 2.5 : -2.5;
    QPainterPath arrow;
    arrow.moveTo(c.x() - 4, c.y() - down);
    arrow.lineTo(c.x() + 4, c.y() - down);
    arrow.lineTo(c.x(), c.y() + down);
    arrow.closeSubpath();
    QPainter &painter = context->painter();
    // The antialiasing hint is set on the context's shared painter, so it is saved here and
    // restored after the fill.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Dark on a light field, light on a dark one.
    QColor arrowColor = backgroundColor().lightness() < 128 ? QColor(200, 200, 200) : QColor(60, 60, 60);
    if (!isEnabled())
        arrowColor.setAlpha(110);
    painter.fillPath(arrow, arrowColor);
    painter.restore();
}

} // namespace platform
