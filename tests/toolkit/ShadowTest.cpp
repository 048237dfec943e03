#include "KXViewShadow.h"
#include "KXViewShadowView.h"
#include "NSImageShadow.h"
#include "ToolkitTestSupport.h"

using namespace platform;

namespace {

QList<int> alphas(const QImage &strip, bool alongRows)
{
    QList<int> result;
    const int n = alongRows ? strip.height() : strip.width();
    for (int i = 0; i < n; ++i)
        result << (alongRows ? strip.pixelColor(0, i) : strip.pixelColor(i, 0)).alpha();
    return result;
}

void expectFading(const QList<int> &values)
{
    ASSERT_GE(values.size(), 2);
    EXPECT_GT(values.first(), 60); // dark at the edge next to the block
    EXPECT_LT(values.last(), 20); // almost nothing at the far edge
    for (qsizetype i = 1; i < values.size(); ++i)
        EXPECT_LE(values[i], values[i - 1]) << i;
}

} // namespace

TEST(ShadowImages, StripsFadeAwayFromTheirDarkEdge)
{
    const QImage bar = horizontalShadowImageWithHeight(15);
    ASSERT_EQ(bar.size(), QSize(1, 15));
    EXPECT_TRUE(alphas(bar, true).first() > 0);
    expectFading(alphas(bar, true)); // darkest along the top

    QList<int> flipped = alphas(horizontalShadowImageWithHeight(10, 0, true), true);
    std::reverse(flipped.begin(), flipped.end());
    expectFading(flipped); // darkest along the bottom

    QList<int> vertical = alphas(verticalShadowImageWithWidth(8), false);
    std::reverse(vertical.begin(), vertical.end());
    expectFading(vertical); // darkest at the right
    expectFading(alphas(verticalShadowImageWithWidth(8, 0, true), false)); // flipped: at the left
    for (int row = 0; row < bar.height(); ++row)
        EXPECT_EQ(bar.pixelColor(0, row).red(), 0); // black throughout: only the alpha varies
}

TEST_F(AnimationTest, ShadowWindowsStickToTheirViewAndLetClicksThrough)
{
    struct Case
    {
        bool horizontal;
        bool flippedView;
        QRectF expected; // on the screen; the window is at (100, 100), the view at (20, 30, 200, 50)
    } cases[] = {
        {true, false, {120, 115, 200, 15}},
        {true, true, {120, 115, 200, 15}}, // the same visual bottom edge
        {false, false, {320, 130, 10, 50}},
        {false, true, {320, 130, 10, 50}},
    };
    for (const Case &c : cases) {
        Window window(QRectF(100, 100, 400, 300));
        View *view = c.flippedView ? new SolidView(QRectF(20, 30, 200, 50), Qt::red, true)
                                   : new SolidView(QRectF(20, 30, 200, 50), Qt::red);
        window.contentView()->addSubview(view);
        window.orderFront();
        KXViewShadow shadow(c.horizontal, view, c.horizontal ? 15.0f : 10.0f, 0.0f, false);
        EXPECT_FALSE(shadow.shown());
        shadow.show();
        shadow.show();
        EXPECT_EQ(window.childWindows(), QList<Window *> {&shadow});
        EXPECT_EQ(shadow.frame(), c.expected) << c.horizontal << c.flippedView;
        EXPECT_TRUE(shadow.ignoresMouseEvents());
        EXPECT_EQ(shadow.contentView()->hitTest(QPointF(1, 1)), nullptr);

        window.setFrameOrigin(QPointF(110, 90)); // carried along as a child window
        EXPECT_EQ(shadow.frame().topLeft(), c.expected.topLeft() + QPointF(10, -10));
        view->setFrame(QRectF(0, 0, 300, 50)); // follows the view's frame
        if (c.horizontal)
            EXPECT_EQ(shadow.frame(), QRectF(110, 75, 300, 15));
        else
            EXPECT_EQ(shadow.frame(), QRectF(410, 90, 10, 50));

        window.closeWindow();
        EXPECT_FALSE(shadow.shown());
        EXPECT_TRUE(window.childWindows().isEmpty());
        shadow.hide(); // hiding a hidden shadow does nothing
    }
}

TEST_F(AnimationTest, AShadowViewStretchesItsStrip)
{
    Window window(QRectF(0, 0, 100, 50), Window::BorderlessWindowMask);
    window.setBackgroundColor(Qt::white);
    auto *shadow = KXViewShadowView::horizontalShadow(QSizeF(100, 15), 0, false);
    window.contentView()->addSubview(shadow);
    showAndExpose(window);
    const QImage image = window.grab().toImage();
    // The strip's top is the darkest row, right at the shadow view's top edge (Qt row 35).
    EXPECT_LT(image.pixelColor(50, 35).lightness(), image.pixelColor(50, 45).lightness());
    EXPECT_EQ(image.pixelColor(10, 35), image.pixelColor(90, 35));
    EXPECT_EQ(image.pixelColor(50, 20), QColor(Qt::white));
}
