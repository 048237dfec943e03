/*
 * Draws a two point high ruler over another view, clicks on it, and then loads it to see it become
 * hidden.
 */
#include "KXRulerView.h"
#include "ToolkitTestSupport.h"

#include <Window.h>
#include <platform/ui/Event.h>

#include <gtest/gtest.h>

namespace kx_ruler_view_test {

TEST(KXRulerViewTest, AHiddenDarkLineThatClicksPassThrough)
{
    platform::Window window(QRectF(0, 0, 60, 20));
    platform::View *content = installContentView(window);
    auto *beneath = new SolidView(QRectF(0, 0, 60, 20), Qt::red);
    auto *ruler = new KXRulerView(QRectF(0, 9, 60, 2));
    content->addSubview(beneath);
    content->addSubview(ruler);

    const QImage line = ruler->grab().toImage();
    EXPECT_EQ(line.pixelColor(30, 1), QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    // The height 10 lies within the ruler's 9 to 11, and the ruler is on top, so the view beneath
    // is hit just because the ruler lets clicks through.
    window.sendEvent(platform::Event(platform::Event::LeftMouseDown, QPointF(30, 10)));
    EXPECT_EQ(window.mouseTarget(), beneath);

    ruler->awakeFromNib();
    EXPECT_TRUE(ruler->isHidden());
}

} // namespace kx_ruler_view_test
