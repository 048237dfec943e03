/*
 * Checks who owns the tooltip views. The controller destroys the views it still holds, while a
 * view handed to a bubble lives until that bubble goes.
 */
#include "ToolTipController.h"
#include "MAAttachedWindow.h"

#include <Screen.h>

#include <gtest/gtest.h>

namespace {

// A view that a bubble took stays with the bubble; the ones nobody took go with the controller.
TEST(ToolTipControllerTest, ViewsTakenByBubblesOutliveTheController)
{
    platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1000, 800)});
    auto controller = ToolTipController::loadTooltips();
    QPointer<platform::View> taken = controller->rotateToolTip();
    QPointer<platform::View> untaken = controller->trashToolTip();
    // Both must exist now, or the null checks further down would prove nothing.
    ASSERT_TRUE(taken && untaken);
    EXPECT_FALSE(taken->frame().isEmpty());
    auto bubble = MAAttachedWindow::initWithView(taken, QPointF(300, 300), nullptr,
                                                 MAAttachedWindow::SideBelowReachingLeft, 12);

    QPointer<platform::View> replaced = controller->shareToolTip();
    // Replacing a view destroys the old one at once, not when the controller goes.
    controller->setShareToolTip(new platform::View(QRectF(0, 0, 10, 10)));
    EXPECT_TRUE(replaced.isNull()) << "the old view is let go";

    controller.reset();
    EXPECT_TRUE(untaken.isNull());
    EXPECT_FALSE(taken.isNull());
    bubble.reset();
    EXPECT_TRUE(taken.isNull());
    platform::Screen::setQtScreenGeometriesForTesting({});
}

} // namespace
