#pragma once

#include "Geometry.h"
#include "Responder.h"

#include <QCursor>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <QWidget>

#include <functional>

class QPainter;

namespace platform {

class Event;
class Window;

// A view with the platform's geometry, on a QWidget.
//
// The frame is in the superview's coordinates, y growing upward unless the superview is flipped; the
// bounds are the view's own coordinates (its size, and an origin that scroll views move). The Qt
// geometry is always derived from the frame, never the other way round: set frames, not Qt geometry.
// Drawing happens in drawRect() with a painter already set up in the view's coordinates.
class View : public QWidget, public Responder
{
    Q_OBJECT

public:
    enum AutoresizingMask : unsigned {
        ViewNotSizable = 0,
        ViewMinXMargin = 1,
        ViewWidthSizable = 2,
        ViewMaxXMargin = 4,
        ViewMinYMargin = 8,
        ViewHeightSizable = 16,
        ViewMaxYMargin = 32,
    };
    enum OrderingMode { Below = -1, Above = 1 };

    explicit View(const QRectF &frame = QRectF());
    ~View() override;

    // --- Hierarchy
    View *superview() const;
    QList<View *> subviews() const; // back to front
    void addSubview(View *view);
    void addSubviewPositioned(View *view, OrderingMode place, View *relativeTo);
    void removeFromSuperview();
    bool isDescendantOf(const View *view) const;
    Window *window() const;

    // --- Geometry
    // Subclasses may override both: autoresizing, setFrameOrigin() and setFrameSize() go through
    // setFrame(), and the superview's layout asks frame().
    virtual QRectF frame() const { return m_frame; }
    virtual void setFrame(const QRectF &frame);
    void setFrameOrigin(const QPointF &origin);
    void setFrameSize(const QSizeF &size);
    QRectF bounds() const { return QRectF(m_boundsOrigin, m_frame.size()); }
    void setBoundsOrigin(const QPointF &origin);
    virtual bool isFlipped() const { return false; }

    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }
    virtual void resizeSubviewsWithOldSize(const QSizeF &oldSize);
    virtual void resizeWithOldSuperviewSize(const QSizeF &oldSuperviewSize);

    // Frame-change notices go out after every change of the frame while this is on (the default).
    bool postsFrameChangedNotifications() const { return m_postsFrameChanged; }
    void setPostsFrameChangedNotifications(bool on) { m_postsFrameChanged = on; }

    // --- Conversions. A null view stands for the window's base coordinates.
    QPointF convertPointToView(const QPointF &point, const View *view) const;
    QPointF convertPointFromView(const QPointF &point, const View *view) const;
    QRectF convertRectToView(const QRectF &rect, const View *view) const;
    QRectF convertRectFromView(const QRectF &rect, const View *view) const;
    // Through the window to the platform's screen coordinates (the view must be in a window).
    QPointF convertPointToScreen(const QPointF &point) const;
    QPointF convertPointFromScreen(const QPointF &point) const;

    // Qt pixels of this widget and the view's own coordinates.
    QPointF pointFromQt(const QPointF &qtPoint) const;
    QRectF rectToQt(const QRectF &rect) const;

    // --- Visibility
    void setHidden(bool hidden);
    bool isHidden() const { return m_hidden; }
    bool isHiddenOrHasHiddenAncestor() const;

    // --- Display
    void setNeedsDisplay(bool flag);
    void setNeedsDisplayInRect(const QRectF &rect);
    bool needsDisplay() const { return m_needsDisplay; }
    QRectF rectNeedingDisplay() const { return m_dirtyRect; }
    // Draws at once, before returning, and clears the marks.
    void display();
    void displayRect(const QRectF &rect);
    void displayIfNeeded();
    virtual bool isOpaque() const { return false; }
    // Whether a press here may move a window that is movable by its background; controls answer false.
    virtual bool mouseDownCanMoveWindow() const { return !isOpaque(); }
    // How many times drawRect() ran (for tests and for the demos).
    int drawCount() const { return m_drawCount; }

    // --- Hit testing. `point` is in the superview's coordinates; null lets the click go to what lies
    // beneath. The window routes clicks with it, so overriding it is enough.
    virtual View *hitTest(const QPointF &point);
    // The platform's point-in-rectangle test: the edges on the side of the origin count as inside.
    static bool mouseInRect(const QPointF &point, const QRectF &rect, bool flipped);

    // --- Tracking, cursor and tool-tip rectangles, in the view's coordinates
    int addTrackingRect(const QRectF &rect, Responder *owner, const QVariant &userData, bool assumeInside);
    void removeTrackingRect(int tag);
    void addCursorRect(const QRectF &rect, const QCursor &cursor);
    void discardCursorRects();
    virtual void resetCursorRects() { }
    int addToolTipRect(const QRectF &rect, std::function<QString()> text);
    void removeAllToolTips();
    // The tool tip for a point of the view, shown as plain text.
    QString toolTipAtPoint(const QPointF &point) const;
    // The cursor a point of the view asks for, when a cursor rectangle covers it.
    bool cursorAtPoint(const QPointF &point, QCursor *cursor) const;

    Responder *nextResponder() const override;

    // The space a subview's frame lives in.
    geometry::Space space() const;

signals:
    void frameDidChange(platform::View *view);
    void boundsDidChange(platform::View *view);

protected:
    // Drawing: GraphicsContext::currentContext() is the view's context, and this its painter, both in
    // view coordinates (y up unless flipped); only valid in drawRect().
    virtual void drawRect(const QRectF &dirtyRect);
    QPainter *currentPainter() const { return m_painter; }

    // Called once a subview was added or removed; overrides keep their own bookkeeping.
    virtual void didAddSubview(View *) { }
    virtual void willRemoveSubview(View *) { }
    virtual void viewDidMoveToWindow() { }

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Moves the tool tip just shown for the pointer into its screen's work area.
    void keepToolTipInWorkArea(const QPoint &pointer) const;

    friend class Window;

    struct TrackingRect
    {
        int tag;
        QRectF rect;
        Responder *owner;
        QPointer<QObject> ownerGuard;
        bool ownerIsObject;
        QVariant userData;
        bool inside;
    };
    struct CursorRect
    {
        QRectF rect;
        QCursor cursor;
    };
    struct ToolTipRect
    {
        int tag;
        QRectF rect;
        std::function<QString()> text;
    };

    geometry::Space superSpace() const;
    void applyQtGeometry();
    void applySubviewGeometry();
    void frameChanged(const QSizeF &oldSize);
    void markWindow(const QRectF &rect);
    void clearDisplayMarks();
    QPointF toRoot(const QPointF &point) const;
    QPointF fromRoot(const QPointF &point) const;
    void updateTracking(const QPointF *basePoint, Window *window);

    QRectF m_frame;
    QPointF m_boundsOrigin;
    unsigned m_autoresizingMask = ViewNotSizable;
    bool m_autoresizesSubviews = true;
    bool m_postsFrameChanged = true;
    bool m_hidden = false;
    bool m_needsDisplay = false;
    QRectF m_dirtyRect;
    int m_drawCount = 0;
    QPainter *m_painter = nullptr;
    QList<TrackingRect> m_trackingRects;
    QList<CursorRect> m_cursorRects;
    QList<ToolTipRect> m_toolTipRects;
};

} // namespace platform
