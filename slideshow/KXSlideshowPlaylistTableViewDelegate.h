#pragma once

#include <QVariant>

class KXSlideshowPlaylistTableView;

// What the playlist table asks of its controller (the preview pane): the rows, what a row shows and what
// the user did with it. Attributes: 0 not yet watched (bool), 1 the name, 2 the creation date text,
// 3 rated (bool).
class KXSlideshowPlaylistTableViewDelegate
{
public:
    virtual ~KXSlideshowPlaylistTableViewDelegate() = default;
    virtual int slideshowPlaylistTableViewNumberOfRows(KXSlideshowPlaylistTableView *table) = 0;
    virtual QVariant slideshowPlaylistTableViewValueForAttribute(KXSlideshowPlaylistTableView *table, int attribute,
                                                                 int row)
        = 0;
    virtual void slideshowPlaylistTableViewRowIndexWasSelected(KXSlideshowPlaylistTableView *table, int row) = 0;
    virtual void slideshowPlaylistTableViewHeartWasClickedForRowIndex(KXSlideshowPlaylistTableView *table, int row) = 0;
};
