#include "Application.h"
#include "NSViewKXAdditions.h"
#include "ToolkitTestSupport.h"
#include "Window.h"

using namespace platform;

TEST_F(AnimationTest, MouseInsideFollowsThePointerInFlippedAndUnflippedViews)
{
    Window window(QRectF(100, 100, 200, 200), Window::BorderlessWindowMask);
    auto *plain = new View(QRectF(10, 10, 50, 50));
    auto *flipped = new SolidView(QRectF(100, 100, 50, 50), Qt::red, true);
    window.contentView()->addSubview(plain);
    window.contentView()->addSubview(flipped);
    QPointF pointer;
    Application::shared().setMouseLocationProviderForTesting([&] { return pointer; });
    struct Case
    {
        QPointF screen;
        bool inPlain, inFlipped, inFlippedTopStrip;
    } cases[] = {
        {{115, 115}, true, false, false},
        {{110, 110}, false, false, false}, // the bottom edge of an unflipped view is outside
        {{110, 160}, true, false, false}, // its top edge inside
        {{205, 245}, false, true, true}, // 5 below the flipped view's top
        {{205, 215}, false, true, false},
        {{205, 250}, false, true, true}, // the visual top edge is inside in both kinds of view
        {{205, 200}, false, false, false}, // and the visual bottom edge outside
        {{10, 10}, false, false, false},
    };
    for (const Case &c : cases) {
        pointer = c.screen;
        EXPECT_EQ(mouseInside(plain), c.inPlain) << c.screen.x() << "," << c.screen.y();
        EXPECT_EQ(mouseInside(flipped), c.inFlipped) << c.screen.x() << "," << c.screen.y();
        EXPECT_EQ(mouseInsideRect(flipped, QRectF(0, 0, 50, 10)), c.inFlippedTopStrip);
    }
    View orphan(QRectF(0, 0, 1000, 1000));
    EXPECT_FALSE(mouseInside(&orphan)); // no window: no pointer to compare
    Application::shared().setMouseLocationProviderForTesting(nullptr);
}
