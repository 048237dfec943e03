#include "DarkWindow.h"
#include "KXHUDWindow.h"
#include "KXPopupWindow.h"
#include "KXPopupWindowParentWindow.h"
#include "KXViewShadow.h"
#include "MAAttachedWindow.h"
#include "NSWindowDarken.h"

#include <Application.h>
#include <Screen.h>
#include <View.h>

#include <QPainter>
#include <QWindow>

#include <gtest/gtest.h>

namespace child_windows_test {

// A dark panel with rounded corners on a clear window, as the program's popups draw themselves.
class RoundedPanel : public platform::View
{
public:
    using platform::View::View;

protected:
    void drawRect(const QRectF &) override
    {
        QPainter &p = *currentPainter();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 20, 20));
        p.drawRoundedRect(bounds(), 12, 12);
    }
};

class ChildWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1000, 800)});
        platform::Application::shared().setActiveForTesting(true);
        parent.orderFront();
    }
    void TearDown() override
    {
        platform::Application::shared().setActiveForTesting(std::nullopt);
        platform::Screen::setQtScreenGeometriesForTesting({});
    }
    KXPopupWindowParentWindow parent {QRectF(100, 100, 400, 300)};
};

// The windows that belong to another one are transient for it, get no task-bar entry and are not
// activated by being shown; only the ones that may take keys accept focus.
TEST_F(ChildWindowsTest, ChildWindowsBelongToTheirParentForTheWindowManager)
{
    KXPopupWindow popup(QRectF(0, 0, 100, 50));
    ASSERT_TRUE(popup.openWithParentWindow(&parent, false));
    openDarkWindow(&parent);
    auto *shadowed = new platform::View(QRectF(10, 10, 100, 40));
    parent.contentView()->addSubview(shadowed);
    KXViewShadow shadow(true, shadowed, 8.0, 0.0, false);
    shadow.show();
    auto *bubbleContent = new platform::View(QRectF(0, 0, 60, 30));
    std::unique_ptr<MAAttachedWindow> bubble
        = MAAttachedWindow::initWithView(bubbleContent, QPointF(50, 50), &parent, MAAttachedWindow::SideBelow, 0);
    parent.addChildWindow(bubble.get(), platform::Window::Above);

    struct Row
    {
        const char *name;
        platform::Window *window;
        Qt::WindowType type;
        bool takesFocus;
        // Left out of the window manager's hands, which keeps a window it manages above the one it belongs to.
        bool behindIt;
    };
    const Row rows[] = {
        {"popup", &popup, Qt::Tool, true, false},
        {"dark window", darkWindowOf(&parent), Qt::Tool, false, true},
        {"view shadow", &shadow, Qt::Tool, false, false},
        {"bubble", bubble.get(), Qt::ToolTip, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.window, nullptr);
        EXPECT_EQ(row.window->windowType(), row.type);
        EXPECT_TRUE(row.window->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(!(row.window->windowFlags() & Qt::WindowDoesNotAcceptFocus), row.takesFocus);
        EXPECT_TRUE(row.window->testAttribute(Qt::WA_ShowWithoutActivating));
        ASSERT_NE(row.window->windowHandle(), nullptr);
        EXPECT_EQ(row.window->windowHandle()->transientParent(), row.behindIt ? nullptr : parent.windowHandle());
        EXPECT_EQ(bool(row.window->windowFlags() & Qt::BypassWindowManagerHint), row.behindIt || !row.takesFocus);
    }
    EXPECT_EQ(parent.windowType(), Qt::Window);
    EXPECT_FALSE(parent.testAttribute(Qt::WA_ShowWithoutActivating));

    // Taken out of the parent, a window is on its own again.
    shadow.hide();
    EXPECT_EQ(shadow.windowHandle()->transientParent(), nullptr);
    popup.closeWithAnimation(false);
}

// A HUD panel's rounded corners are cut out of the window itself, for desktops without a compositor.
TEST_F(ChildWindowsTest, RoundedWindowsAreCutToTheirShape)
{
    KXHUDWindow hud(QRectF(200, 200, 240, 160));
    hud.orderFront();
    EXPECT_EQ(hud.windowType(), Qt::Tool);
    const QRegion shape = hud.mask();
    ASSERT_FALSE(shape.isEmpty());
    EXPECT_TRUE(shape.contains(QPoint(120, 80)));
    EXPECT_FALSE(shape.contains(QPoint(0, 159)));
    EXPECT_FALSE(shape.contains(QPoint(239, 159)));

    // The shape follows a new size.
    hud.setFrame(QRectF(200, 200, 300, 200), true, false);
    EXPECT_TRUE(hud.mask().contains(QPoint(280, 100)));
    EXPECT_FALSE(hud.mask().contains(QPoint(299, 199)));

    // A popup is clear and its content draws the rounded panel: the window is cut to what the content draws.
    KXPopupWindow popup(QRectF(0, 0, 200, 100));
    popup.setContentView(new RoundedPanel(QRectF(0, 0, 200, 100)));
    ASSERT_TRUE(popup.openWithParentWindow(&parent, false));
    const QRegion popupShape = popup.mask();
    ASSERT_FALSE(popupShape.isEmpty());
    EXPECT_TRUE(popupShape.contains(QPoint(100, 50)));
    EXPECT_TRUE(popupShape.contains(QPoint(100, 1)));
    for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 99), QPoint(199, 99)})
        EXPECT_FALSE(popupShape.contains(corner)) << corner.x() << "," << corner.y();
    popup.closeWithAnimation(false);
}

} // namespace child_windows_test
