/*
 * Renders a slider with solid pictures for track, knob and end images, and reads single columns
 * and rows to find where each part was placed. The fixture registers its own track and knob under
 * the names the slider looks up, and withdraws them afterwards. The size and centring checks need
 * no pictures.
 */
#include "KXSlider.h"
#include "ToolkitTestSupport.h"

#include <Image.h>

using namespace platform;

namespace kx_slider_test {

Image solid(int w, int h, QColor colour)
{
    QImage pixels(w, h, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(colour);
    return Image::fromQImage(pixels);
}

// Solid stand-ins for the slider's named images, registered over the generated ones for one test.
class KXSliderTest : public ::testing::Test
{
protected:
    Image track = solid(9, 5, Qt::blue);
    Image knob = solid(45, 15, Qt::red);

    void SetUp() override
    {
        // The names are freed first so that the test's own pictures can take them; the assertions
        // stop the test if they cannot.
        Image::imageNamed(QStringLiteral("slider_track")).setName(QString());
        Image::imageNamed(QStringLiteral("slider_knob")).setName(QString());
        ASSERT_TRUE(track.setName(QStringLiteral("slider_track")));
        ASSERT_TRUE(knob.setName(QStringLiteral("slider_knob")));
    }
    void TearDown() override
    {
        track.setName(QString());
        knob.setName(QString());
    }
};

TEST_F(KXSliderTest, TakesTheHeight21)
{
    EXPECT_EQ(KXSlider(QRectF(3, 4, 120, 40)).frame(), QRectF(3, 4, 120, 21));
}

TEST_F(KXSliderTest, DrawsItsTrackBetweenTheEndImagesAndItsKnobAtTheValue)
{
    struct Case
    {
        const char *name;
        int minWidth, maxWidth;
        int trackFrom, trackTo; // first and last column of the track
    } cases[] = {
        {"no end images", 0, 0, 5, 94},
        {"end images", 8, 13, 13, 81},
    };
    // The track keeps 5 points from each end or end image: 5 to 94 without images, and with them
    // from 8 + 5 = 13 to 100 - 13 - 5 - 1 = 81.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KXSlider slider(QRectF(0, 0, 100, 21));
        if (c.minWidth)
            slider.setMinImage(solid(c.minWidth, 8, Qt::green));
        if (c.maxWidth)
            slider.setMaxImage(solid(c.maxWidth, 13, Qt::green));
        slider.setMinValue(0);
        slider.setMaxValue(10);
        slider.setDoubleValue(10); // knob at the right end of the track
        const QImage image = slider.grab().toImage();
        auto at = [&](int x) { return image.pixelColor(x, 10); };
        EXPECT_EQ(at(c.trackFrom), QColor(Qt::blue));
        EXPECT_NE(at(c.trackFrom - 1), QColor(Qt::blue));
        EXPECT_EQ(at(c.trackTo), QColor(Qt::red)); // the knob covers the track's end
        // The knob picture is 45 wide but covers 15 columns, so at the maximum it spans trackTo -
        // 14 to trackTo, for example 80 to 94.
        EXPECT_EQ(at(c.trackTo - 14), QColor(Qt::red));
        EXPECT_EQ(at(c.trackTo - 15), QColor(Qt::blue));
        EXPECT_NE(at(c.trackTo + 1), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(c.trackFrom + 10, 8), QColor(Qt::blue)); // 5 rows, centred: 8 to 12
        EXPECT_NE(image.pixelColor(c.trackFrom + 10, 7), QColor(Qt::blue));
        if (c.minWidth) {
            EXPECT_EQ(at(0), QColor(Qt::green));
        }
    }
}

TEST(KXSliderCellTest, CentresWithoutRounding)
{
    // Half of the one spare point gives x 10.5, which is kept as it is; y is 20 + (21 - 5) / 2 =
    // 28.
    EXPECT_EQ(KXSliderCell::rectCenteredInRect(QRectF(10, 20, 101, 21), QSizeF(100, 5)), QRectF(10.5, 28, 100, 5));
}

} // namespace kx_slider_test
