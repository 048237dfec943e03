/*
 * Shows a fixed grid of tag pictures and lets a click choose one. The constructor derives the cell
 * size from the frame, and gridRectForIndex places the cells for both hit testing and drawing, so
 * the two agree. A release over a cell with a list entry changes the index, which selectedTag
 * looks up in the current list.
 */
#include "DuplicateTagMatrix.h"

#include "KXTagImageView.h"

#include <GraphicsContext.h>
#include <platform/ui/Event.h>

#include <cmath>

// Each cell leaves Spacing free on its right and bottom: a 330 x 210 frame gives cells of 330 / 3
// - 10 = 100 by 210 / 2 - 10 = 95.
DuplicateTagMatrix::DuplicateTagMatrix(const QRectF &frame)
    : platform::View(frame)
    , m_cellSize(frame.width() / Columns - Spacing, frame.height() / Rows - Spacing)
{ }

void DuplicateTagMatrix::setTagList(const QList<TagPtr> &tags)
{
    // The chosen index stays as it was, so a caller that swaps the list should set the index too.
    m_tagList = tags;
    setNeedsDisplay(true);
}

void DuplicateTagMatrix::setSelectedIndex(int index)
{
    m_selectedIndex = index;
    setNeedsDisplay(true);
}

TagPtr DuplicateTagMatrix::selectedTag() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= m_tagList.size())
        return nullptr;
    return m_tagList.at(m_selectedIndex);
}

QRectF DuplicateTagMatrix::gridRectForIndex(unsigned index) const
{
    const unsigned row = index / Columns, column = index % Columns;
    // Rounding down puts the origin on whole points when the frame does not divide evenly; the
    // size keeps its fraction.
    return QRectF(std::floor(column * (m_cellSize.width() + Spacing)),
                  std::floor(row * (m_cellSize.height() + Spacing)), m_cellSize.width(), m_cellSize.height());
}

int DuplicateTagMatrix::tagIndexForPoint(const QPointF &point) const
{
    for (unsigned index = 0; index < Rows * Columns; ++index)
        if (gridRectForIndex(index).contains(point))
            return int(index);
    return -1;
}

void DuplicateTagMatrix::mouseDown(const platform::Event &)
{
    // The choice is made on release.
}

void DuplicateTagMatrix::mouseUp(const platform::Event &event)
{
    const int index = tagIndexForPoint(convertPointFromView(event.locationInWindow(), nullptr));
    // tagIndexForPoint also reports cells past the end of the list, so a click on an empty cell is
    // dropped here.
    if (index >= 0 && index < m_tagList.size())
        setSelectedIndex(index);
}

void DuplicateTagMatrix::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    for (int index = 0; index < Rows * Columns; ++index) {
        // Cells beyond the list show nothing (a matrix cell never draws the empty-tag picture).
        if (index < m_tagList.size() && m_tagList.at(index))
            KXTagImageCell::drawTagImage(m_tagList.at(index)->flippedImage(), gridRectForIndex(unsigned(index)), false,
                                         isFlipped());
    }
    // The chosen cell is outlined whether or not it holds a tag.
    QPainterPath outline;
    outline.addRect(gridRectForIndex(unsigned(std::max(m_selectedIndex, 0))).adjusted(1, 1, -1, -1));
    context->setStrokeColor(m_selectedColor);
    context->strokePath(outline, m_lineWidth);
}
