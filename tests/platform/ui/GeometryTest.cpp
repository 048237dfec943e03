#include "Geometry.h"

#include <gtest/gtest.h>

using namespace platform::geometry;

TEST(Geometry, QtRectanglesFollowTheSpaceFlip)
{
    struct Case
    {
        Space space;
        QRectF rect;
        QRectF qt;
    } cases[] = {
        // y up: a rectangle near the bottom lies near the bottom of the Qt space too.
        {{QSizeF(200, 100), false, {}}, QRectF(10, 5, 30, 20), QRectF(10, 75, 30, 20)},
        // flipped: y grows downward as in Qt.
        {{QSizeF(200, 100), true, {}}, QRectF(10, 5, 30, 20), QRectF(10, 5, 30, 20)},
        // a bounds origin shifts what is shown at the corner (scrolled views).
        {{QSizeF(200, 100), false, QPointF(50, 40)}, QRectF(60, 45, 30, 20), QRectF(10, 75, 30, 20)},
        {{QSizeF(200, 100), true, QPointF(50, 40)}, QRectF(60, 45, 30, 20), QRectF(10, 5, 30, 20)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(toQt(c.space, c.rect), c.qt);
        EXPECT_EQ(fromQt(c.space, c.qt), c.rect);
    }
}

TEST(Geometry, ChildPointsMapThroughEveryFlipCombination)
{
    const QRectF frame(10, 20, 100, 50);
    struct Case
    {
        bool childFlipped;
        bool parentFlipped;
        QPointF local;
        QPointF parent;
    } cases[] = {
        {false, false, {5, 5}, {15, 25}},
        {true, true, {5, 5}, {15, 25}},
        // A flipped child in an unflipped parent: its y runs down from the frame's top edge.
        {true, false, {5, 5}, {15, 65}},
        // An unflipped child in a flipped parent: its y runs up from the frame's visual bottom.
        {false, true, {5, 5}, {15, 65}},
    };
    for (const Case &c : cases) {
        const Space child {frame.size(), c.childFlipped, {}};
        EXPECT_EQ(childToParent(child, frame, c.parentFlipped, c.local), c.parent);
        EXPECT_EQ(parentToChild(child, frame, c.parentFlipped, c.parent), c.local);
    }
}

TEST(Geometry, PixelsRoundEdgesSoNeighboursStayAdjacent)
{
    EXPECT_EQ(toPixels(QRectF(0.4, 0.6, 10.2, 9.8)), QRect(0, 1, 11, 9));
    EXPECT_EQ(toPixels(QRectF(10.6, 0, 10, 10)).left(), toPixels(QRectF(0.6, 0, 10, 10)).right() + 1);
}
