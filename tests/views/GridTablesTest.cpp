// The grids' arithmetic: layout, the cells a rectangle touches, selection by mouse and by the move actions.
#include <EventBand.h>
#include <GridGeometry.h>
#include <GridSelection.h>
#include <platform/ui/Event.h>

#include <gtest/gtest.h>

using Move = GridSelection::Move;

// Each expected value can be worked out by hand: a 96-point photo gives a 126-point cell, so a
// 630-point width holds five. Eleven items then need three rows, and 3 * 126 = 378 is the frame
// height.
TEST(GridLayout, ColumnsRowsCellsAndHeight)
{
    struct Case
    {
        const char *what;
        double width;
        qsizetype count;
        // The clip height is a floor for the frame height, and the padding is part of that height:
        // 50 + 2 * 126 = 302 exceeds a clip of 100, while 50 + 126 = 176 is raised to a clip of
        // 900.
        double photoSize, clipHeight, padding;
        // Columns in use, not columns that would fit: three items at width 640 give 3 although the
        // cell width is 640 / 5 = 128. An empty grid has 0, so code dividing by this must check
        // first.
        qsizetype columns, rows;
        QSizeF cell;
        double frameHeight;
    };
    const Case cases[] = {
        {"empty grid is as tall as its clip view", 600, 0, 96, 400, 0, 0, 0, QSizeF(126, 126), 400},
        {"narrower than a cell: one column as wide as the view", 100.6, 4, 96, 0, 0, 1, 4, QSizeF(100, 126), 504},
        {"3 items, room for 5: cells a fifth of the width", 640, 3, 96, 0, 0, 3, 1, QSizeF(128, 126), 126},
        {"remainder adds a row", 630, 11, 96, 0, 0, 5, 3, QSizeF(126, 126), 378},
        {"short content is stretched to the clip", 630, 5, 96, 900, 50, 5, 1, QSizeF(126, 126), 900},
        {"padding above the first row counts", 630, 10, 96, 100, 50, 5, 2, QSizeF(126, 126), 302},
    };
    for (const Case &c : cases) {
        GridGeometry::LayoutInput in;
        in.width = c.width;
        in.count = c.count;
        in.photoSize = c.photoSize;
        in.clipHeight = c.clipHeight;
        in.topPadding = c.padding;
        const auto out = GridGeometry::layout(in);
        EXPECT_EQ(out.columns, c.columns) << c.what;
        EXPECT_EQ(out.rows, c.rows) << c.what;
        EXPECT_EQ(out.cellSize, c.cell) << c.what;
        EXPECT_DOUBLE_EQ(out.frameHeight, c.frameHeight) << c.what;
    }
}

TEST(GridLayout, LandscapeFirstRowTakesTheEmptyBandOffThePadding)
{
    EXPECT_NEAR(GridGeometry::landscapePadding(200, 1.5), 50 - (200 - 200 / 1.5) / 2, 1e-9); // about 16.7
    // A square first picture leaves no empty band, so the full 50 points remain.
    EXPECT_EQ(GridGeometry::landscapePadding(200, 1.0), 50);
    // With this huge ratio the picture height is almost nothing and the band is nearly 100 points
    // per side, so the result is close to -50: the padding is not held at zero.
    EXPECT_EQ(GridGeometry::landscapePadding(200, GridGeometry::NoAspectRatio), 50 - (200 - 200 / 2147483648.0) / 2);
}

// The far corner counts as inside the rectangle. Taken literally, (400, 200) would map to 2 * 4 +
// 4 = 12, yet the first case must end at item 7.
TEST(GridLayout, IndexRangeOfARectangle)
{
    // 4 columns of 100 x 100, 10 items.
    auto indexFor = [](const QPointF &p) { return qsizetype(p.y() / 100) * 4 + qsizetype(p.x() / 100); };
    struct Case
    {
        QRectF rect;
        // The first index and the distance from it to the last, one less than the number of cells:
        // {5, 1} means cells 5 and 6.
        GridGeometry::IndexRange range;
    };
    const Case cases[] = {
        {QRectF(0, 0, 400, 200), {0, 7}},
        {QRectF(150, 120, 100, 50), {5, 1}},
        {QRectF(0, 200, 400, 500), {8, 1}}, // below the last row: ends at the last item
        {QRectF(0, 900, 400, 100), {6, 3}}, // wholly below: the span kept, ending at the last
    };
    for (const Case &c : cases)
        EXPECT_EQ(GridGeometry::indexRangeForRect(c.rect, 10, indexFor), c.range) << c.rect.y();
    // With no items the answer is {0, 0}, the same as for cell 0 alone, so a caller has to check
    // the item count itself.
    EXPECT_EQ(GridGeometry::indexRangeForRect(QRectF(0, 0, 400, 400), 0, indexFor), (GridGeometry::IndexRange {0, 0}));
}

TEST(GridSelection, MouseDownOnAThreeByFourGrid)
{
    struct Case
    {
        const char *what;
        IndexSet before;
        qsizetype index;
        // A click can miss the picture and still carry a cell's index; without shift it then
        // clears the selection, even if that cell was selected.
        bool onPicture, command, shift;
        IndexSet after;
    };
    // Shift fills the whole run between the click and the far end of the selection: {5, 7} with a
    // click on 2 gives 2 to 7, taking in 6 as well.
    const Case cases[] = {
        {"shift extends to the highest", {5, 7}, 2, true, false, true, {2, 3, 4, 5, 6, 7}},
        {"shift again, upwards to the click", {2, 3, 4, 5, 6, 7}, 9, true, false, true, {2, 3, 4, 5, 6, 7, 8, 9}},
        {"shift with nothing selected", {}, 4, true, false, true, {4}},
        {"command deselects", {1, 4, 6}, 4, true, true, false, {1, 6}},
        {"command adds", {1}, 11, true, true, false, {1, 11}},
        {"plain click inside a selection keeps it", {1, 2, 3}, 2, true, false, false, {1, 2, 3}},
        {"plain click elsewhere", {1, 2, 3}, 8, true, false, false, {8}},
        {"gap empties", {1, 2}, 2, false, false, false, {}},
        {"gap with shift keeps", {1, 2}, 2, false, false, true, {1, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GridSelection::afterMouseDown(c.before, c.index, c.onPicture, c.command, c.shift), c.after) << c.what;
}

TEST(GridSelection, MovementTable)
{
    struct Case
    {
        const char *what;
        Move move;
        IndexSet before;
        // When this is false, the selection and scroll target in the row are only fillers, and the
        // loop does not compare them.
        bool changed;
        IndexSet after;
        // The cell to bring into view, which is the moving end of an extended selection: 1 after
        // extending up from 5, 5 after extending down from 1.
        qsizetype scrollTo;
    };
    // 10 items in rows of 4: 0-3, 4-7, 8-9.
    const Case cases[] = {
        {"left with none selects the last", Move::Left, {}, true, {9}, 9},
        {"up with none selects the last", Move::Up, {}, true, {9}, 9},
        {"down with none selects the first", Move::Down, {}, true, {0}, 0},
        {"left at 0 does nothing", Move::Left, {0}, false, {}, -1},
        {"right", Move::Right, {2, 5}, true, {6}, 6},
        {"up in the first row does nothing", Move::Up, {2}, false, {}, -1},
        {"down with no cell below does nothing", Move::Down, {6}, false, {}, -1},
        {"down into the short row", Move::Down, {5}, true, {9}, 9},
        {"end of line in the short row ends at the last", Move::EndOfLine, {8}, true, {9}, 9},
        {"beginning of line", Move::BeginningOfLine, {6}, true, {4}, 4},
        {"beginning of document scrolls to the top",
         Move::BeginningOfDocument,
         {6},
         true,
         {0},
         GridSelection::ScrollToTop},
        {"up extends by a row", Move::UpAndModify, {5}, true, {1, 2, 3, 4, 5}, 1},
        {"down extends by a row", Move::DownAndModify, {1}, true, {1, 2, 3, 4, 5}, 5},
        {"end of line extends", Move::EndOfLineAndModify, {5}, true, {5, 6, 7}, 7},
        {"end of document extends", Move::EndOfDocumentAndModify, {7}, true, {7, 8, 9}, 9},
        {"beginning of line extends with none: nothing", Move::BeginningOfLineAndModify, {}, false, {}, -1},
    };
    for (const Case &c : cases) {
        // Ten items in four columns leave the last row with only 8 and 9. Down from 6 would land
        // on 10 and is refused, while end of line from 8 stops at 9 instead of 11.
        const auto result = GridSelection::move(c.move, c.before, 10, 4);
        EXPECT_EQ(result.changed, c.changed) << c.what;
        if (c.changed) {
            EXPECT_EQ(result.selection, c.after) << c.what;
            EXPECT_EQ(result.scrollTo, c.scrollTo) << c.what;
        }
    }
}

TEST(GridSelection, FaceMovesNeedASelectionAndDocumentMovesEmptyIt)
{
    // Unlike the plain move, which picks the last item when nothing is selected, the face variant
    // leaves an empty selection alone.
    EXPECT_FALSE(GridSelection::faceMove(Move::Left, {}, 10, 4).changed);
    EXPECT_FALSE(GridSelection::faceMove(Move::Right, {9}, 10, 4).changed);
    // Extending to the end of the document changes nothing here, whereas the plain jump to the
    // beginning below counts as a change and clears the selection.
    EXPECT_FALSE(GridSelection::faceMove(Move::EndOfDocumentAndModify, {3}, 10, 4).changed);
    const auto top = GridSelection::faceMove(Move::BeginningOfDocument, {6}, 10, 4);
    EXPECT_TRUE(top.changed);
    EXPECT_TRUE(top.selection.isEmpty());
    EXPECT_EQ(GridSelection::faceMove(Move::EndOfLine, {8}, 10, 4).selection, IndexSet {9});
}

TEST(GridSelection, KeyBindings)
{
    using namespace platform::keycode;
    EXPECT_EQ(GridSelection::moveForKey(LeftArrow, 0), Move::Left);
    EXPECT_EQ(GridSelection::moveForKey(DownArrow, platform::ShiftKeyMask), Move::DownAndModify);
    EXPECT_EQ(GridSelection::moveForKey(RightArrow, platform::CommandKeyMask), Move::EndOfLine);
    // A key without a binding yields a result that tests false, so callers must check it before
    // using the move.
    EXPECT_FALSE(GridSelection::moveForKey(Home, 0));
}

namespace {

// The band piece of cell `index` in a grid of `columns`, with events given per cell.
EventBand::Piece bandPiece(qsizetype columns, qsizetype index, const QList<int> &events)
{
    EventBand::Neighbours n;
    n.columns = columns;
    n.index = index;
    n.count = events.size();
    // The bounds are tested first, so a neighbour before the first or after the last cell counts
    // as a different event and the list is never read outside its range.
    auto same = [&](qsizetype j) { return j >= 0 && j < events.size() && events[j] == events[index]; };
    n.sameEventId = same;
    n.sameEvent = same;
    return EventBand::pieceForCell(QRectF(0, 0, 100, 100), n);
}

} // namespace

TEST(EventBand, PiecesFollowTheNeighbours)
{
    // Four columns. Event 1 = cells 1..9 (2C + 1 from a middle column), event 2 = 10, 11.
    const QList<int> events = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    const auto middle = bandPiece(4, 5, events);
    // All four side neighbours (1, 4, 6, 9) share the event, but the diagonal ones, 0 and 10, do
    // not. Those two inner corners get fillets, and no edge is drawn.
    EXPECT_TRUE(middle.filletTopLeft);
    EXPECT_TRUE(middle.filletBottomRight);
    EXPECT_FALSE(middle.topEdge || middle.bottomEdge || middle.leftEdge || middle.rightEdge);

    // An event within one row: four rounded corners, every edge.
    const auto row = bandPiece(4, 0, {7, 8, 8, 9});
    EXPECT_TRUE(row.roundTopLeft && row.roundTopRight && row.roundBottomLeft && row.roundBottomRight);
    // The band is set in by 7 points on each closed side: 100 - 2 * 7 = 86.
    EXPECT_EQ(row.band, QRectF(7, 7, 86, 86));

    // From the last column into the next row: two pieces, no fillet.
    const QList<int> wrap = {0, 0, 0, 5, 5, 1, 1, 1};
    // Cells 3 and 4 are consecutive and share event 5, but lie at opposite ends of two rows, so
    // they never touch and there is no inner corner to fill.
    const auto before = bandPiece(4, 3, wrap), after = bandPiece(4, 4, wrap);
    EXPECT_FALSE(before.filletTopLeft || before.filletBottomRight || after.filletTopLeft || after.filletBottomRight);
    EXPECT_TRUE(before.roundTopLeft && before.roundBottomRight);
    EXPECT_TRUE(after.roundTopLeft && after.roundBottomRight);
}
