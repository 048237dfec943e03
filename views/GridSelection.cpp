/*
 * Computes the next selection of a grid from the current one, the cell count and the column count,
 * without keeping any state. Clicks go through afterMouseDown; keys are first turned into a Move
 * by moveForKey, and move or faceMove then yields the new set and the cell to scroll to. The
 * results are built from range and united, which keep the sets sorted, and the movement code
 * depends on that order because it reads the lowest and highest selected cell with first() and
 * last().
 */
#include "GridSelection.h"

#include <platform/ui/Event.h>

#include <algorithm>

IndexSet GridSelection::normalized(IndexSet indexes)
{
    // The sort must come first, because std::unique only drops equal neighbours: 4, 1, 4 becomes
    // 1, 4, 4 and then 1, 4.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

IndexSet GridSelection::range(qsizetype first, qsizetype last)
{
    IndexSet set;
    // Only the lower end is clamped, so range(-3, 1) gives 0 and 1; callers keep last below the
    // cell count.
    for (qsizetype i = std::max<qsizetype>(0, first); i <= last; ++i)
        set.append(i);
    return set;
}

IndexSet GridSelection::united(const IndexSet &a, const IndexSet &b)
{
    return normalized(a + b);
}

IndexSet GridSelection::toggled(const IndexSet &set, qsizetype index)
{
    IndexSet result = set;
    // removeOne reports whether the index was there, so one call both tests and removes. Toggling
    // 4 in {1, 4} leaves {1}, toggling 2 gives {1, 2, 4}.
    if (!result.removeOne(index))
        result = normalized(result << index);
    return result;
}

IndexSet GridSelection::symmetricDifference(const IndexSet &a, const IndexSet &b)
{
    IndexSet result;
    // The algorithm walks both sets in step and needs both sorted; {1, 2, 3} and {2, 3, 5} give
    // {1, 5}.
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
    return result;
}

IndexSet GridSelection::afterMouseDown(const IndexSet &current, qsizetype index, bool onPicture, bool command,
                                       bool shift)
{
    if (!onPicture)
        return shift ? current : IndexSet();
    if (command)
        return toggled(current, index);
    if (shift) {
        if (current.isEmpty())
            return {index};
        const qsizetype last = current.last();
        // The range runs between the highest selected cell and the clicked one, and the old
        // selection stays. With {2, 5}, a click on 8 adds 6 to 8, and a click on 3 adds 3 and 4.
        return united(current, range(std::min(index, last), std::max(index, last)));
    }
    // A plain press on a cell that is already selected keeps the whole selection; on another cell
    // it selects that cell alone.
    return current.contains(index) ? current : IndexSet {index};
}

namespace {

using Move = GridSelection::Move;
using MoveResult = GridSelection::MoveResult;

MoveResult to(IndexSet selection, qsizetype scrollTo)
{
    return {true, std::move(selection), scrollTo};
}

qsizetype rowStart(qsizetype index, qsizetype columns)
{
    return index - index % columns;
}

qsizetype rowEnd(qsizetype index, qsizetype columns, qsizetype count)
{
    // The last row may be short, hence the limit: with 4 columns and 10 cells, index 9 gives 9
    // rather than 11.
    return std::min(index + columns - index % columns - 1, count - 1);
}

} // namespace

GridSelection::MoveResult GridSelection::move(Move move, const IndexSet &current, qsizetype n, qsizetype c)
{
    // A column count of zero would divide by zero in rowStart and rowEnd. The default result means
    // no change and no scrolling.
    if (c <= 0 || n <= 0)
        return {};
    if (current.isEmpty()) {
        switch (move) {
        case Move::Left:
        case Move::Up:
            return to({n - 1}, n - 1);
        case Move::Right:
        case Move::Down:
            return to({0}, 0);
        case Move::BeginningOfDocument:
            return to({0}, ScrollToTop);
        case Move::EndOfDocument:
            return to({n - 1}, n - 1);
        // The line moves and the modify forms start from a selected cell, so they do nothing
        // without one.
        default:
            return {};
        }
    }
    const qsizetype first = current.first(), last = current.last();
    switch (move) {
    case Move::Left:
        return first > 0 ? to({first - 1}, first - 1) : MoveResult {};
    case Move::Right:
        return last < n - 1 ? to({last + 1}, last + 1) : MoveResult {};
    case Move::Up:
        return first >= c ? to({first - c}, first - c) : MoveResult {};
    case Move::Down:
        // The target cell itself must exist. With 4 columns and 10 cells, Down from 7 does
        // nothing, although 8 and 9 lie in the next row.
        return last + c < n ? to({last + c}, last + c) : MoveResult {};
    case Move::BeginningOfLine:
        return to({rowStart(first, c)}, rowStart(first, c));
    case Move::EndOfLine:
        return to({rowEnd(last, c, n)}, rowEnd(last, c, n));
    case Move::BeginningOfDocument:
        return to({0}, ScrollToTop);
    case Move::EndOfDocument:
        return to({n - 1}, n - 1);
    case Move::LeftAndModify:
        return first > 0 ? to(united(current, {first - 1}), first - 1) : MoveResult {};
    case Move::RightAndModify:
        return last < n - 1 ? to(united(current, {last + 1}), last + 1) : MoveResult {};
    case Move::UpAndModify:
        // Each cell passed over is added, not just the target: from 6 with 4 columns, 2 to 5 join
        // the selection.
        return first >= c ? to(united(current, range(first - c, first - 1)), first - c) : MoveResult {};
    case Move::DownAndModify:
        return last + c < n ? to(united(current, range(last + 1, last + c)), last + c) : MoveResult {};
    case Move::BeginningOfLineAndModify:
        // At the start of a row the range is empty and the set stays the same, yet the result
        // still counts as changed and scrolls.
        return to(united(current, range(rowStart(first, c), first - 1)), rowStart(first, c));
    case Move::EndOfLineAndModify:
        return to(united(current, range(last, rowEnd(last, c, n))), rowEnd(last, c, n));
    case Move::BeginningOfDocumentAndModify:
        return to(united(current, range(0, first - 1)), ScrollToTop);
    case Move::EndOfDocumentAndModify:
        return to(united(current, range(last, n - 1)), n - 1);
    }
    return {};
}

GridSelection::MoveResult GridSelection::faceMove(Move move, const IndexSet &current, qsizetype n, qsizetype c)
{
    if (current.isEmpty() || n <= 0 || c <= 0)
        return {};
    const qsizetype first = current.first();
    switch (move) {
    case Move::Left:
        return first > 0 ? to({first - 1}, first - 1) : MoveResult {};
    case Move::LeftAndModify:
        return first > 0 ? to(united(current, {first - 1}), first - 1) : MoveResult {};
    case Move::BeginningOfDocument:
        // The selection is emptied, but the grid still scrolls to that end.
        return to({}, ScrollToTop);
    case Move::EndOfDocument:
        return to({}, n - 1);
    case Move::BeginningOfDocumentAndModify:
    case Move::EndOfDocumentAndModify:
        return {};
    default:
        // The other moves read as in the engine's table once a selection exists.
        return GridSelection::move(move, current, n, c);
    }
}

std::optional<GridSelection::Move> GridSelection::moveForKey(unsigned short keyCode, unsigned flags)
{
    const bool shift = flags & platform::ShiftKeyMask;
    const bool command = flags & platform::CommandKeyMask;
    // Shift picks the modify form of whichever move the key and Command select.
    auto pick = [shift](Move plain, Move modify) { return shift ? modify : plain; };
    switch (keyCode) {
    case platform::keycode::LeftArrow:
        return command ? pick(Move::BeginningOfLine, Move::BeginningOfLineAndModify)
                       : pick(Move::Left, Move::LeftAndModify);
    case platform::keycode::RightArrow:
        return command ? pick(Move::EndOfLine, Move::EndOfLineAndModify) : pick(Move::Right, Move::RightAndModify);
    case platform::keycode::UpArrow:
        return command ? pick(Move::BeginningOfDocument, Move::BeginningOfDocumentAndModify)
                       : pick(Move::Up, Move::UpAndModify);
    case platform::keycode::DownArrow:
        return command ? pick(Move::EndOfDocument, Move::EndOfDocumentAndModify)
                       : pick(Move::Down, Move::DownAndModify);
    default:
        return std::nullopt;
    }
}
