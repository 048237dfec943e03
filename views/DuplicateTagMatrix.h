#pragma once

#include <Tag.h>
#include <View.h>

#include <QColor>
#include <QList>
#include <QSizeF>

// The chooser on the duplicate-tag sheets: up to six existing tags in two rows of three, one of them chosen
// (outlined) as the tag into which the new or edited one is merged.
class DuplicateTagMatrix : public platform::View
{
    Q_OBJECT

public:
    static constexpr int Rows = 2, Columns = 3;
    static constexpr double Spacing = 10.0;

    explicit DuplicateTagMatrix(const QRectF &frame);

    bool isFlipped() const override { return true; }

    const QList<TagPtr> &tagList() const { return m_tagList; }
    void setTagList(const QList<TagPtr> &tags);
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    // The tag at the chosen index, or null past the end of the list.
    TagPtr selectedTag() const;

    QSizeF cellSize() const { return m_cellSize; }
    // The cell under a point of the view (row × columns + column), or -1 between and outside the cells.
    int tagIndexForPoint(const QPointF &point) const;
    QRectF gridRectForIndex(unsigned index) const;

    QColor selectedColor() const { return m_selectedColor; }
    double lineWidth() const { return m_lineWidth; }

    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    QList<TagPtr> m_tagList;
    int m_selectedIndex = 0;
    QSizeF m_cellSize;
    QColor m_selectedColor = QColor::fromRgbF(1.0f, 183.0f / 255.0f, 1.0f / 255.0f, 1.0f);
    double m_lineWidth = 2.0;
};
