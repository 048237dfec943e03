#pragma once

#include "GridGeometry.h"
#include "GridItemsChange.h"
#include "GridSelection.h"
#include "MUPhotoViewDelegate.h"

#include <Clock.h>
#include <DraggingDestination.h>
#include <Image.h>
#include <ItemList.h>
#include <Observable.h>
#include <Record.h>
#include <ScrollView.h>
#include <View.h>
#include <platform/ui/Event.h>

#include <KXScroller.h>

#include <QColor>
#include <QPointer>

// The grid engine: a flipped view that lays a list of items out in rows of equal cells, keeps a selection
// of cells, moves it by mouse and keyboard, starts drags through its delegate and accepts drops for it,
// and keeps its scroll position across resizing through bookmarks. It draws nothing itself; the grids
// derived from it draw their cells.
//
// Layout is computed when the content, the width or the picture size change, never while drawing: a
// drawing pass only reads it (and, when it finds it stale, lays out on the next turn).
class MUPhotoView : public platform::View,
                    public platform::Observable,
                    public platform::DraggingDestination,
                    public platform::DraggingSource,
                    public KXScrollingObserver
{
    Q_OBJECT

public:
    using Item = RecordPtr;
    using Items = ItemList;

    explicit MUPhotoView(const QRectF &frame = QRectF());
    ~MUPhotoView() override;

    bool isFlipped() const override { return true; }

    // --- Delegate and content
    MUPhotoViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(MUPhotoViewDelegate *delegate);
    const Items &photosArray() const { return m_photosArray; }
    virtual void setPhotosArray(const Items &items);
    // A few items come and go: one change of "photosArray" that clears the selection as a new list does,
    // keeps the other items' pictures and redraws only the visible cells from the first change on.
    virtual void changePhotosArray(const GridItemsChange &change);
    // Redraws the cells that show these items (a change of what they show, not of the list).
    void setNeedsDisplayForItems(const Items &items);
    qsizetype photoCount() const;
    Item itemAtIndex(qsizetype index) const;
    // The picture of a cell: the item's own (see itemImage), else the delegate's.
    platform::Image photoAtIndex(qsizetype index) const;

    // --- Geometry (view coordinates, y down)
    double photoSize() const { return m_photoSize; }
    virtual void setPhotoSize(double size);
    double photoHorizontalSpacing() const { return m_horizontalSpacing; }
    double photoVerticalSpacing() const { return m_verticalSpacing; }
    void setSpacing(double horizontal, double vertical);
    QSizeF gridSize() const { return m_gridSize; }
    qsizetype columns() const { return m_columns; }
    qsizetype rows() const { return m_rows; }
    // Space above the first row; the grids that have one answer it.
    virtual double topPadding() const { return 0.0; }
    int extraSpace() const { return m_extraSpace; }
    void setExtraSpace(int space) { m_extraSpace = space; }
    virtual QRectF gridRectForIndex(qsizetype index) const;
    // The cell under the point, without a range check (callers compare with photoCount; -1 above or left).
    virtual qsizetype gridIndexForPoint(const QPointF &point) const;
    virtual QRectF photoRectForIndex(qsizetype index) const;
    GridGeometry::IndexRange photoIndexRangeForRect(const QRectF &rect) const;
    QSizeF scaledPhotoSizeForSize(const QSizeF &size) const;

    // --- Layout
    // Computes columns, rows and cell size, and sizes the frame to hold them.
    virtual void updateGridAndFrame();
    // Puts the grid into the scroll view as its document; the grid follows the clip view's width.
    void placeInScrollView(platform::ScrollView *scrollView);
    platform::ScrollView *enclosingScrollView() const;
    QRectF visibleRect() const;
    // True while the width or the picture size keeps changing (0.2 s after the last change).
    bool inLiveResize() const;
    bool isDonePhotoResizing() const { return m_isDonePhotoResizing; }
    // The scroll view's scrollers report scrolling.
    bool scrollViewIsScrolling() const;

    // --- Scrolling
    virtual QRectF adjustScroll(const QRectF &proposedVisibleRect) const;
    void scrollPoint(const QPointF &point);
    void scrollRectToVisible(const QRectF &rect);
    void scrollToBeginningOfDocument();
    void scrollToEndOfDocument();
    void kxScrollerEndedScrolling(KXScroller *scroller) override;

    // --- Selection
    IndexSet selectionIndexes() const;
    virtual void setSelectionIndexes(const IndexSet &indexes);
    const IndexSet &selectedPhotoIndexes() const { return m_selection; }
    virtual bool isPhotoSelectedAtIndex(qsizetype index) const;
    Items selectedPhotos() const;
    // The items at the indexes, in index order, skipping indexes past the end.
    Items itemsAtIndexes(const IndexSet &indexes) const;
    virtual void selectNone();
    virtual void selectAll();
    QVariant valueForKey(const QString &key) const override;

    // --- Mouse, in view coordinates. The event handlers convert and call these.
    virtual void mouseDownAt(const QPointF &point, unsigned modifierFlags, int clickCount);
    virtual void mouseDraggedTo(const QPointF &point);
    virtual void mouseUpAt(const QPointF &point, unsigned modifierFlags);
    bool isMouseDown() const { return m_mouseDown; }
    bool potentialDragDrop() const { return m_potentialDragDrop; }
    QPointF mouseDownPoint() const { return m_mouseDownPoint; }
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &event) override;
    QPointF pointForEvent(const platform::Event &event) const;

    // --- Keyboard
    bool acceptsFirstResponder() const override { return photoCount() > 0; }
    void keyDown(const platform::Event &event) override;
    // The key bindings: arrows to moves, Home and End to scrolling, Page Up and Down by a page.
    // Answers whether the key meant something.
    bool interpretKeyEvent(const platform::Event &event);
    virtual void performMove(GridSelection::Move move);

    // --- Drag and drop
    unsigned draggingSourceOperationMaskForLocal(bool isLocal) const override;
    bool ignoreModifierKeysWhileDragging() const override { return true; }
    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    bool prepareForDragOperation(const platform::DraggingInfo &info) override;
    bool performDragOperation(const platform::DraggingInfo &info) override;
    void concludeDragOperation(const platform::DraggingInfo &info) override;

    // --- Bookmarks: the item of the top-left visible cell, held without keeping it alive.
    void bookmarkCurrent();
    void returnToBookmark();
    Item bookmark() const { return m_bookmark.lock(); }
    void setBookmark(const Item &item) { m_bookmark = item; }
    void resizeBookmarkCurrent();
    void returnToResizeBookmark();

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    bool useBorderSelection() const { return m_useBorderSelection; }

    void redrawVisibleRect() { setNeedsDisplayInRect(visibleRect()); }

protected:
    // The item's own picture; the grids choose which one.
    virtual platform::Image itemImage(const Item &item) const;
    // The y to which a bookmark's row scrolls (the photo and face grids leave their padding above it).
    virtual double bookmarkScrollY(qsizetype index) const;
    // Applies a computed layout; answers the frame height wanted.
    virtual GridGeometry::Layout computeLayout() const;
    virtual void applyLayout(const GridGeometry::Layout &layout);
    // Lays out when the stored layout is stale, or the first row's items now ask for another padding above it
    // (a photo turned on its side); never resizes during drawing.
    void ensureLayoutForDrawing();
    void setNeedsLayout() { m_layoutStale = true; }
    // Called once the columns are known, before the frame height is worked out (the padding above the
    // first row may depend on the first row's items).
    virtual void updateTopPadding() { }
    // Whether the first row's items ask for another padding than the one laid out.
    virtual bool topPaddingIsStale() const { return false; }
    void startPhotoResizing();
    bool m_isDonePhotoResizing = true;

    bool m_mouseDown = false;
    bool m_potentialDragDrop = false;
    QPointF m_mouseDownPoint;
    QPointF m_mouseCurrentPoint;
    int m_lastClickCount = 1;
    bool m_roundGridOrigin = true;

private:
    void clipViewResized();
    void returnTo(const Item &item);
    qsizetype indexOfItem(const Item &item) const;
    void updateViewResizing();
    void updatePhotoResizing();
    void takeBookmark(std::weak_ptr<Record> &bookmark);
    void announceSelection(const std::function<void()> &apply);

    MUPhotoViewDelegate *m_delegate = nullptr;
    Items m_photosArray;
    IndexSet m_selection;
    double m_photoSize = 0.0;
    double m_horizontalSpacing = 30.0;
    double m_verticalSpacing = 30.0;
    QSizeF m_gridSize;
    qsizetype m_columns = 0;
    qsizetype m_rows = 0;
    int m_extraSpace = 0;
    bool m_layoutStale = true;
    bool m_laying = false;
    bool m_layoutQueued = false;
    std::weak_ptr<Record> m_bookmark;
    std::weak_ptr<Record> m_resizeBookmark;
    platform::Clock::TimerId m_viewResizeTimer = 0;
    double m_viewResizeTime = 0;
    platform::Clock::TimerId m_photoResizeTimer = 0;
    double m_photoResizeTime = 0;
    QColor m_backgroundColor;
    bool m_useBorderSelection = true;
    QPointer<platform::ScrollView> m_scrollView;
    QMetaObject::Connection m_clipConnection;

    friend class MUPhotoViewDelegate;
};
