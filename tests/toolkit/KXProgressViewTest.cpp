/*
 * Tests a progress bar that works out its fill and its text from two lists, all faces and those
 * still untagged, and checks the drawn bar by its pixels.
 */
#include "KXProgressView.h"

#include <gtest/gtest.h>

namespace {

// Only the length of the list matters here; the numbers in it merely fill it.
QVariantList faces(int count)
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list.append(i);
    return list;
}

// Tagged is all minus untagged: 10 - 4 = 6, and 6 / 10 of 200 is 120. One of three over 100 gives
// a whole 33, and an empty list gives no fill.
TEST(KXProgressViewTest, FillAndTextFollowTheCounts)
{
    // all faces, untagged, width -> filled width, text
    const struct
    {
        int all, untagged;
        double width, filled;
        const char *text;
    } cases[] = {
        {10, 4, 200, 120, "Tagged 6 of 10 Faces"},
        {0, 0, 200, 0, "Tagged 0 of 0 Faces"},
        {3, 0, 100, 100, "Tagged 3 of 3 Faces"},
        {3, 2, 100, 33, "Tagged 1 of 3 Faces"},
    };
    for (const auto &c : cases) {
        KXProgressView view(QRectF(0, 0, c.width, 18));
        view.setMax(faces(c.all));
        view.setCurrent(faces(c.untagged));
        EXPECT_DOUBLE_EQ(view.filledWidth(), c.filled) << c.text;
        EXPECT_EQ(view.text(), QString::fromLatin1(c.text));
    }
}

// The fill ends at x = 120, so x = 10 lies inside it and x = 190 outside.
TEST(KXProgressViewTest, DrawsTheGreenBarOnlyOverTheTaggedPart)
{
    KXProgressView view(QRectF(0, 0, 200, 18));
    view.setMax(faces(10));
    view.setCurrent(faces(4));
    const QImage image = view.grab().toImage();
    const QColor inside = image.pixelColor(10, 9);
    EXPECT_GT(inside.green(), 120);
    EXPECT_LT(inside.red(), 60);
    EXPECT_NE(image.pixelColor(190, 9).rgb(), inside.rgb());
    EXPECT_LT(image.pixelColor(190, 9).green(), 100);
}

} // namespace
