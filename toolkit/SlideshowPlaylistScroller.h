#pragma once

#include "KXScroller.h"

// The scroller of the slideshow playlist, which reports no frame so that its list lays out as if it had
// none.
class SlideshowPlaylistScroller : public KXScroller
{
    Q_OBJECT

public:
    using KXScroller::KXScroller;
    QRectF frame() const override { return QRectF(); }
};
