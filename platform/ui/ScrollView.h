#pragma once

#include "View.h"

#include <QPointer>

namespace platform {

// The view that shows a part of the document view; scrolling moves its bounds origin. It is flipped
// when its document view is, so the document's origin stays at its corner.
class ClipView : public View
{
    Q_OBJECT

public:
    using View::View;

    View *documentView() const { return m_documentView; }
    void setDocumentView(View *view);
    bool isFlipped() const override;
    // Moves the bounds origin, kept within the document.
    void scrollToPoint(const QPointF &point);
    QPointF constrainScrollPoint(const QPointF &point) const;
    // The part of the document shown, in the document's coordinates.
    QRectF documentVisibleRect() const;

private:
    QPointer<View> m_documentView;
};

// A scroll view: a clip view filling it (scrollers are drawn by the toolkit's subclasses, which
// shrink the clip view in tile()), and the document view inside.
class ScrollView : public View
{
    Q_OBJECT

public:
    explicit ScrollView(const QRectF &frame = QRectF());

    ClipView *contentView() const { return m_clipView; }
    // Puts another clip view in place of the current one, which is destroyed; the document view moves
    // into the new clip view unless that one brings its own. The scroll view takes ownership.
    virtual void setContentView(ClipView *clipView);
    View *documentView() const { return m_clipView->documentView(); }
    void setDocumentView(View *view) { m_clipView->setDocumentView(view); }
    QRectF documentVisibleRect() const { return m_clipView->documentVisibleRect(); }
    QSizeF contentSize() const { return m_clipView->frame().size(); }

    // Lays out the clip view (and scrollers, in subclasses).
    virtual void tile();
    void resizeSubviewsWithOldSize(const QSizeF &oldSize) override;

private:
    ClipView *m_clipView;
};

} // namespace platform
