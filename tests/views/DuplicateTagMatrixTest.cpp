// The duplicate-tag chooser: its grid of two rows of three, the choice made on release over a tag, and the
// outline of the chosen cell.
#include "ViewsTestSupport.h"

#include <DuplicateTagMatrix.h>
#include <KXTagImageView.h>
#include <platform/ui/Event.h>

class DuplicateTagMatrixTest : public GridTest
{
};

TEST_F(DuplicateTagMatrixTest, CellsChoiceAndOutline)
{
    DuplicateTagMatrix matrix(QRectF(0, 0, 330, 220));
    EXPECT_EQ(matrix.cellSize(), QSizeF(100, 100));
    EXPECT_EQ(matrix.gridRectForIndex(0), QRectF(0, 0, 100, 100));
    EXPECT_EQ(matrix.gridRectForIndex(4), QRectF(110, 110, 100, 100));
    const struct
    {
        QPointF point;
        int index;
    } points[] = {{{5, 5}, 0},     {{250, 50}, 2},  {{215, 50}, -1},  {{50, 150}, 3},
                  {{105, 50}, -1}, {{300, 200}, 5}, {{300, 215}, -1}, {{400, 5}, -1}};
    for (const auto &p : points)
        EXPECT_EQ(matrix.tagIndexForPoint(p.point), p.index) << p.point.x() << "," << p.point.y();

    EXPECT_EQ(matrix.selectedTag(), nullptr);
    TagPtr anne = Tag::createWithBoxes({});
    anne->setName(QStringLiteral("Anne"));
    matrix.setTagList({anne});
    EXPECT_EQ(matrix.selectedTag(), anne);
    // A release over an empty cell keeps the choice; over the tag it chooses it.
    matrix.setSelectedIndex(0);
    auto releaseAt = [&](const QPointF &point) {
        matrix.mouseUp(platform::Event(platform::Event::LeftMouseUp, matrix.convertPointToView(point, nullptr)));
    };
    releaseAt({160, 160});
    EXPECT_EQ(matrix.selectedIndex(), 0);
    matrix.setSelectedIndex(5);
    EXPECT_EQ(matrix.selectedTag(), nullptr);
    releaseAt({50, 50});
    EXPECT_EQ(matrix.selectedIndex(), 0);

    // The outline: 2 points wide in the chooser's orange, just inside the chosen cell, also on an empty one.
    matrix.setSelectedIndex(4);
    const QImage image = render(matrix);
    EXPECT_GT(image.pixelColor(111, 160).red(), 240);
    EXPECT_NEAR(image.pixelColor(111, 160).green(), 183, 12);
    EXPECT_EQ(image.pixelColor(160, 160), QColor(Qt::black)); // the empty cell itself stays blank
}

TEST_F(DuplicateTagMatrixTest, AnImageWellShowsItsPictureOrTheEmptyTag)
{
    KXTagImageView well(QRectF(0, 0, 80, 80));
    const QImage empty = render(well);
    EXPECT_NE(empty.pixelColor(40, 40), QColor(Qt::black)); // the empty-tag picture
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    well.setImage(red);
    const QImage shown = render(well);
    EXPECT_EQ(shown.pixelColor(40, 40), QColor(Qt::red));
}
