#include "KXClipView.h"
#include "KXScrollView.h"
#include "ToolkitTestSupport.h"

#include <gtest/gtest.h>

namespace kx_clip_view_test {

TEST(KXClipViewTest, ShowsWhatLiesBeneathAndRedrawsAllOnScroll)
{
    platform::View parent(QRectF(0, 0, 40, 40));
    parent.addSubview(new SolidView(QRectF(0, 0, 40, 40), Qt::red));
    auto *clip = new KXClipView(QRectF(0, 0, 40, 40));
    parent.addSubview(clip);
    clip->setDocumentView(new SolidView(QRectF(0, 0, 20, 80), Qt::blue));

    const QImage image = parent.grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(30, 20), QColor(Qt::red));

    clip->displayIfNeeded();
    clip->scrollToPoint(QPointF(0, 10));
    EXPECT_EQ(clip->rectNeedingDisplay(), clip->bounds());
}

// The grids put this clip view into their scroll views: the document moves into it, keeps its place,
// scrolls through it, and the scrollers follow it.
TEST(KXClipViewTest, ReplacesTheClipViewOfAScrollView)
{
    platform::View backdrop(QRectF(0, 0, 200, 150));
    backdrop.addSubview(new SolidView(QRectF(0, 0, 200, 150), Qt::red));
    auto *scrollView = new KXScrollView(QRectF(0, 0, 200, 150));
    backdrop.addSubview(scrollView);
    auto *document = new SolidView(QRectF(0, 0, 100, 600), Qt::blue);
    scrollView->setDocumentView(document);
    scrollView->contentView()->scrollToPoint(QPointF(0, 40));
    QPointer<platform::ClipView> old = scrollView->contentView();
    const QRectF clipFrame = old->frame();

    auto *clip = new KXClipView;
    scrollView->setContentView(clip);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(scrollView->contentView(), clip);
    EXPECT_EQ(scrollView->documentView(), document);
    EXPECT_EQ(document->superview(), clip);
    EXPECT_EQ(clip->frame(), clipFrame);
    EXPECT_EQ(clip->bounds().topLeft(), QPointF(0, 40));
    // The scrollers stay in front of the new clip view.
    EXPECT_EQ(scrollView->subviews().indexOf(clip), 0);

    const double before = scrollView->verticalScroller()->doubleValue();
    clip->scrollToPoint(QPointF(0, 300));
    EXPECT_NE(scrollView->verticalScroller()->doubleValue(), before);

    // Where the document does not draw, what lies under the scroll view shows.
    const QImage image = backdrop.grab().toImage();
    EXPECT_EQ(image.pixelColor(50, 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(150, 20), QColor(Qt::red));
}

} // namespace kx_clip_view_test
