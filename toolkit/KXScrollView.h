#pragma once

#include "KXScroller.h"

#include <ScrollView.h>

#include <QPointer>

// The scroll view of the grids: two image-drawn scrollers along the right and bottom edges, kept in step
// with the clip view, and a scrolling state that is on while either scroller is scrolling.
class KXScrollView : public platform::ScrollView
{
    Q_OBJECT

public:
    explicit KXScrollView(const QRectF &frame = QRectF());

    KXScroller *verticalScroller() const { return m_vertical; }
    KXScroller *horizontalScroller() const { return m_horizontal; }
    bool hasVerticalScroller() const { return m_hasVertical; }
    void setHasVerticalScroller(bool flag);
    bool hasHorizontalScroller() const { return m_hasHorizontal; }
    void setHasHorizontalScroller(bool flag);

    bool currentlyScrolling() const;
    // Points scrolled by one line: a notch of the wheel, a click on a scroller's arrow.
    double lineScroll() const { return m_lineScroll; }
    void setLineScroll(double points);
    // Sets the document and brings the scrollers in step with it.
    void setDocumentView(platform::View *view);
    // The scrollers follow the new clip view as they followed the old one.
    void setContentView(platform::ClipView *clipView) override;

    void tile() override;
    // The scrollers follow the clip view's place and the document's size.
    void reflectScrolledClipView();
    void scrollWheel(const platform::Event &event) override;

private:
    void followDocument();
    void followContentView();
    void scrollerMoved(KXScroller *scroller);
    // The offset of the visible part from the document's top-left corner, and back.
    QPointF offsetFromTopLeft() const;
    void scrollToOffsetFromTopLeft(const QPointF &offset);

    KXScroller *m_vertical;
    KXScroller *m_horizontal;
    bool m_hasVertical = true;
    bool m_hasHorizontal = true;
    double m_lineScroll = 10.0;
    QPointer<platform::View> m_followedDocument;
    QMetaObject::Connection m_documentConnection;
    QMetaObject::Connection m_clipBoundsConnection;
    QMetaObject::Connection m_clipFrameConnection;
};
