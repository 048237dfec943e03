#include "KXBackgroundView.h"
#include "ToolkitTestSupport.h"

#include <GraphicsTestSupport.h>
#include <Window.h>
#include <platform/ui/Event.h>

#include <gtest/gtest.h>

namespace {

using graphicstest::colourName;

platform::Image solid(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(c);
    return platform::Image::fromQImage(image);
}

struct Pieces
{
    bool left, middle, right;
    QColor colour;
};

// A 20 x 6 view with a white 3-point left cap, a black 2-point right cap and a 4 x 4 quadrant tile (red
// top-left, green top-right, blue bottom-left, yellow bottom-right), so each pixel tells which piece drew
// it and where the tiling started.
QImage draw(const Pieces &pieces)
{
    KXBackgroundView view(QRectF(0, 0, 20, 6));
    if (pieces.left)
        view.setLeftImage(solid(3, 6, Qt::white));
    if (pieces.middle)
        view.setBackgroundImage(platform::Image::fromQImage(graphicstest::quadrants(4, 4)));
    if (pieces.right)
        view.setRightImage(solid(2, 6, Qt::black));
    view.setBackgroundColor(pieces.colour);
    return view.grab().toImage();
}

TEST(KXBackgroundViewTest, PaintsItsPiecesOrItsColour)
{
    // Rows from the top. The tile starts at the lower-left corner of what it fills: a view 6 high shows the
    // tile's lower half in its top two rows and its upper half in rows 2 and 3.
    const struct
    {
        const char *name;
        Pieces pieces;
        std::vector<std::tuple<int, int, const char *>> probes; // x, y, colour
    } cases[] = {
        {"three pieces",
         {true, true, true, QColor()},
         {{0, 0, "white"},
          {2, 5, "white"},
          {3, 0, "blue"},
          {5, 0, "yellow"},
          {3, 2, "red"},
          {6, 2, "green"},
          {17, 3, "green"},
          {18, 0, "black"},
          {19, 5, "black"}}},
        {"no right cap: the middle tiles the whole view, no left cap",
         {true, true, false, QColor()},
         {{0, 0, "blue"}, {2, 0, "yellow"}, {0, 2, "red"}, {19, 5, "yellow"}}},
        {"caps without a middle draw nothing", {true, false, true, QColor()}, {{0, 0, "clear"}, {19, 0, "clear"}}},
        {"the colour covers the images",
         {true, true, true, QColor(Qt::green)},
         {{0, 0, "green"}, {4, 2, "green"}, {19, 5, "green"}}},
        {"a colour alone", {false, false, false, QColor(Qt::blue)}, {{10, 3, "blue"}}},
    };
    for (const auto &c : cases) {
        const QImage image = draw(c.pieces);
        for (const auto &[x, y, colour] : c.probes)
            EXPECT_STREQ(colourName(image, x, y), colour) << c.name << " at " << x << "," << y;
    }
}

class ClickRecorder : public SolidView
{
public:
    using SolidView::SolidView;
    int clicks = 0;
    void mouseDown(const platform::Event &) override { ++clicks; }
};

TEST(KXBackgroundViewTest, IgnoringClicksPassesThemToTheViewBeneath)
{
    platform::Window window(QRectF(0, 0, 100, 100));
    platform::View *content = installContentView(window);
    auto *beneath = new ClickRecorder(QRectF(0, 0, 100, 100), Qt::red);
    auto *background = new KXBackgroundView(QRectF(10, 10, 50, 50));
    auto *button = new ClickRecorder(QRectF(5, 5, 10, 10), Qt::blue);
    content->addSubview(beneath);
    content->addSubview(background);
    background->addSubview(button);

    const platform::Event down(platform::Event::LeftMouseDown, QPointF(30, 30));
    window.sendEvent(down);
    EXPECT_EQ(window.mouseTarget(), background);

    background->setIgnoreClicks(true);
    window.sendEvent(down);
    EXPECT_EQ(beneath->clicks, 1);
    // Nothing inside the view takes clicks either.
    window.sendEvent(platform::Event(platform::Event::LeftMouseDown, QPointF(20, 20)));
    EXPECT_EQ(button->clicks, 0);
    EXPECT_EQ(beneath->clicks, 2);
}

} // namespace
