/*
 * Checks the window background that PolishedWindow puts together from named images: corners,
 * stretches between them and a plain body colour. The fixture registers a single-coloured image
 * under each name, and the tests then probe pixels on both sides of every expected seam. The flat
 * variant has its own top and bottom pieces, and changing the variant or the frame must renew the
 * pattern.
 */
#include "PolishedWindow.h"

#include <Image.h>
#include <Screen.h>

#include <gtest/gtest.h>

namespace {

// Pieces of one colour each, so every pixel of the background tells which piece drew it.
QImage solid(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(c);
    return image;
}

class PolishedWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1200, 900)});
        // The pieces differ in width, 10 and 12 at the top, 8 and 9 at the bottom, so a corner
        // placed by the wrong piece's size shows up in the probes.
        const std::pair<const char *, QImage> pieces[] = {
            {"window_top_left", solid(10, 20, Qt::red)},         {"window_top_middle", solid(4, 20, Qt::green)},
            {"window_top_right", solid(12, 20, Qt::blue)},       {"window_bottom_left", solid(8, 6, Qt::cyan)},
            {"window_bottom_middle", solid(4, 6, Qt::yellow)},   {"window_bottom_right", solid(9, 6, Qt::magenta)},
            {"flat_top_left", solid(10, 20, Qt::darkRed)},       {"flat_top_middle", solid(4, 20, Qt::darkGreen)},
            {"flat_top_right", solid(12, 20, Qt::darkBlue)},     {"flat_bottom_left", solid(8, 6, Qt::darkCyan)},
            {"flat_bottom_middle", solid(4, 6, Qt::darkYellow)}, {"flat_bottom_right", solid(9, 6, Qt::darkMagenta)},
            {"window_middle_left", solid(3, 1, Qt::white)},      {"window_middle_right", solid(4, 1, Qt::gray)},
        };
        for (const auto &[name, image] : pieces) {
            platform::Image art = platform::Image::fromQImage(image);
            // The window is given no images, only finds them by these names, so they must be set
            // before a background is built.
            art.setName(QString::fromLatin1(name));
        }
    }
    void TearDown() override { platform::Screen::setQtScreenGeometriesForTesting({}); }
};

// (x, y) in image rows from the top, expected colour
using Probe = std::tuple<int, int, QColor>;

void expectPixels(const QImage &image, const std::vector<Probe> &probes)
{
    // Comparing rgb() leaves the alpha out and works on 8 bits a channel.
    for (const auto &[x, y, colour] : probes)
        EXPECT_EQ(image.pixelColor(x, y).rgb(), colour.rgb()) << x << "," << y;
}

TEST_F(PolishedWindowTest, BackgroundIsBuiltFromThePiecesOfEachVariant)
{
    PolishedWindow window(QRectF(0, 0, 200, 120));
    EXPECT_TRUE(window.styleMask() & platform::Window::TexturedBackgroundWindowMask);
    const QImage normal = window.sizedPolishedBackground();
    ASSERT_EQ(normal.size(), window.frame().size().toSize());
    // Probes on the right and at the bottom count back from the real size. The top right piece is
    // 12 wide, so w - 13 is still green and w - 12 already blue.
    const int w = normal.width(), h = normal.height();
    const QColor body = QColor::fromRgbF(0.2f, 0.2f, 0.2f);
    expectPixels(normal,
                 {{0, 0, Qt::red},
                  {9, 19, Qt::red},
                  {10, 0, Qt::green},
                  {w - 13, 5, Qt::green},
                  {w - 12, 5, Qt::blue},
                  {w - 1, 19, Qt::blue},
                  {0, 20, body},
                  {w / 2, h / 2, body},
                  {0, h - 6, Qt::cyan},
                  {8, h - 1, Qt::yellow},
                  {w - 10, h - 3, Qt::yellow},
                  {w - 9, h - 1, Qt::magenta},
                  {w - 1, h - 7, body},
                  {0, h / 2, body}});
    EXPECT_EQ(window.backgroundPattern(), normal);

    window.setFlat(true);
    const QImage flat = window.backgroundPattern();
    // Only this variant shows the side pieces; the normal one has the body colour at x = 0. White
    // covers columns 0 to 2, and gray begins at w - 3, not w - 4, although its piece is 4 wide.
    expectPixels(flat,
                 {{0, 0, Qt::darkRed},
                  {10, 0, Qt::darkGreen},
                  {w - 1, 0, Qt::darkBlue},
                  {0, h / 2, Qt::white},
                  {2, h / 2, Qt::white},
                  {3, h / 2, body},
                  {w - 3, h / 2, Qt::gray},
                  {w - 4, h / 2, body},
                  {0, h - 1, Qt::darkCyan},
                  {w / 2, h - 1, Qt::darkYellow}});
}

TEST_F(PolishedWindowTest, NarrowWindowsAndResizesKeepTheCornerPieces)
{
    PolishedWindow window(QRectF(0, 0, 200, 120));
    window.setFrame(QRectF(10, 10, 30, 160), true);
    const QImage image = window.backgroundPattern();
    ASSERT_EQ(image.size(), QSize(30, 160));
    // The corners take 10 + 12 of the 30 columns, which leaves 10 to 17 for the middle piece. It
    // is only 4 wide, so it has to fill more than its own width.
    expectPixels(image,
                 {{0, 0, Qt::red}, {10, 0, Qt::green}, {17, 0, Qt::green}, {18, 0, Qt::blue}, {29, 159, Qt::magenta}});
}

TEST_F(PolishedWindowTest, MinimumSizeIsAtLeast150BothWays)
{
    PolishedWindow window(QRectF(0, 0, 400, 300));
    const std::pair<QSizeF, QSizeF> cases[]
        = {{{100, 400}, {150, 400}}, {{400, 20}, {400, 150}}, {{0, 0}, {150, 150}}, {{151, 152}, {151, 152}}};
    // Each dimension is raised on its own: 100 x 400 becomes 150 x 400, and 151 x 152 stays.
    for (const auto &[asked, got] : cases) {
        window.setMinSize(asked);
        EXPECT_EQ(window.minSize(), got) << asked.width() << "x" << asked.height();
    }
}

} // namespace
