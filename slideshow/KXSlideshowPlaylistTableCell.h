#pragma once

#include <QRectF>

class KXSlideshowPlaylistTableView;

// Draws one row of the playlist: the background, the selection, the "new" mark, the name and date, the
// heart and, on the selected row, the play button. Everything it shows comes from the table's delegate.
class KXSlideshowPlaylistTableCell
{
public:
    explicit KXSlideshowPlaylistTableCell(KXSlideshowPlaylistTableView *table)
        : m_table(table)
    { }

    KXSlideshowPlaylistTableView *slideshowPlaylistTableView() const { return m_table; }
    QVariant tableValueForAttribute(int attribute, int row) const;
    void drawWithFrame(const QRectF &frame, bool highlighted) const;

private:
    KXSlideshowPlaylistTableView *m_table;
};
