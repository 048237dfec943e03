#include "KXClipView.h"
#include "ToolkitTestSupport.h"

#include <gtest/gtest.h>

namespace {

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

} // namespace
