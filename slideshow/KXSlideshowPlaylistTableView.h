#pragma once

#include "KXSlideshowPlaylistTableCell.h"

#include <AttributedString.h>
#include <Image.h>
#include <View.h>

#include <QColor>

class KXSlideshowPlaylistTableViewDelegate;

// The preview pane's list of smart slideshows: dark alternating rows, each with a "new" mark for a set
// not watched yet, its name and date, a heart that shows and flips its rating and, on the selected row,
// a play button. A click on that button or a double click on a row plays the set; a click on a heart
// changes nothing else. With no sets it shows a two-line message instead.
class KXSlideshowPlaylistTableView : public platform::View
{
    Q_OBJECT

public:
    static constexpr qreal kNewSlideshowImageOffset = 7.0;
    static constexpr qreal kCreationDateTextOffset = 19.0;
    static constexpr qreal kDefaultRowHeight = 40.0;

    // The drawing resources every playlist shares, made once.
    struct Resources
    {
        QColor normalRowColor;
        QColor alternateRowColor;
        QColor selectedStartColor;
        QColor selectedEndColor;
        platform::Image newImage, newSelectedImage, heartImage, heartActivatedImage, playImage, playDownImage;
        platform::TextAttributes nameAttributes, dateAttributes;
        platform::AttributedString noSlideshowsText, tryImportingText;
    };
    static const Resources &resources();

    explicit KXSlideshowPlaylistTableView(const QRectF &frame = QRectF());
    bool isFlipped() const override { return true; }

    void setDelegate(KXSlideshowPlaylistTableViewDelegate *delegate) { m_delegate = delegate; }
    KXSlideshowPlaylistTableViewDelegate *delegate() const { return m_delegate; }

    int numberOfRows();
    qreal rowHeight() const { return m_rowHeight; }
    void setRowHeight(qreal height);
    int selectedRow() const { return m_selectedRow; }
    // Selects the row (or none with -1); the selection is never extended.
    void selectRow(int row);
    void reloadData();
    // A line shown under "No Slideshows Available" in place of the hint to import more photos (why there
    // are none); empty for the hint.
    void setEmptyNote(const QString &note);
    const QString &emptyNote() const { return m_emptyNote; }
    int rowAtPoint(const QPointF &point);

    QRectF rowRectForRowIndex(int row);
    QRectF heartImageRectForRowIndex(int row);
    QRectF playButtonImageRectForRowIndex(int row);
    bool mouseInPlayButtonImageRect() const { return m_mouseInPlayButtonImageRect; }
    int mouseDownInPlayButtonImageRectRowIndex() const { return m_mouseDownInPlayButtonImageRectRowIndex; }
    // The selected row's background: one point wide, a row high, made on first use.
    const QImage &selectedRowBackgroundGradientImage();

    void rowWasSelected();
    void rowIndexWasSelected(int row);

    void drawBackgroundInClipRect(const QRectF &clipRect);
    void drawRect(const QRectF &dirtyRect) override;
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;

private:
    QPointF pointInTable(const platform::Event &event) const;
    bool validRow(int row);

    KXSlideshowPlaylistTableViewDelegate *m_delegate = nullptr;
    KXSlideshowPlaylistTableCell m_cell {this};
    QImage m_selectedRowBackgroundGradientImage;
    bool m_mouseInPlayButtonImageRect = false;
    QString m_emptyNote;
    int m_mouseDownInPlayButtonImageRectRowIndex = -1;
    int m_selectedRow = -1;
    int m_clickedRow = -1;
    qreal m_rowHeight = kDefaultRowHeight;
};
