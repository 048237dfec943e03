#include "KXTextFieldCell.h"

#include <gtest/gtest.h>

TEST(KXTextFieldCellTest, MovesTheInteriorDownByHalfTheFreeSpaceInWholePoints)
{
    KXTextFieldCell cell(QStringLiteral("Name"));
    struct Case
    {
        double height, pointSize;
        QRectF interior;
    } cases[] = {
        {20, 13, {4, 8, 100, 17}}, // 3.5 truncates to 3
        {13, 13, {4, 5, 100, 13}}, // no room: unchanged
        {10, 13, {4, 4, 100, 11}}, // a font taller than the frame moves it up (trunc(-1.5) = -1)
    };
    for (const Case &c : cases) {
        cell.setFont(platform::Font(QStringLiteral("DejaVu Sans"), c.pointSize));
        EXPECT_EQ(cell.centredInteriorFrame(QRectF(4, 5, 100, c.height)), c.interior) << c.height;
    }
}
