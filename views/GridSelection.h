#pragma once

#include "GridGeometry.h"

#include <optional>

// How clicks and the movement actions change a grid's selection, as pure functions over index sets.
class GridSelection
{
public:
    GridSelection() = delete;

    // Sorted, without duplicates.
    static IndexSet normalized(IndexSet indexes);
    static IndexSet range(qsizetype first, qsizetype last); // both included; empty when last < first
    static IndexSet united(const IndexSet &a, const IndexSet &b);
    static IndexSet toggled(const IndexSet &set, qsizetype index);
    // The indexes in exactly one of the two sets.
    static IndexSet symmetricDifference(const IndexSet &a, const IndexSet &b);

    // A mouse-down on cell `index`: `onPicture` when the point lies on the cell's picture.
    static IndexSet afterMouseDown(const IndexSet &current, qsizetype index, bool onPicture, bool command, bool shift);

    enum class Move {
        Left,
        Right,
        Up,
        Down,
        BeginningOfLine,
        EndOfLine,
        BeginningOfDocument,
        EndOfDocument,
        LeftAndModify,
        RightAndModify,
        UpAndModify,
        DownAndModify,
        BeginningOfLineAndModify,
        EndOfLineAndModify,
        BeginningOfDocumentAndModify,
        EndOfDocumentAndModify,
    };
    static constexpr qsizetype ScrollToTop = -2;
    struct MoveResult
    {
        bool changed = false;
        IndexSet selection;
        qsizetype scrollTo = -1; // the cell brought into view, ScrollToTop, or -1 for no scrolling
    };
    // The engine's movement table (photo, tag and trash grids).
    static MoveResult move(Move move, const IndexSet &current, qsizetype count, qsizetype columns);
    // The face grid's table: every move needs a selection, the document moves empty it.
    static MoveResult faceMove(Move move, const IndexSet &current, qsizetype count, qsizetype columns);

    // What the arrow keys mean under the standard key bindings (Shift for the modify forms, Ctrl for the
    // line and document moves).
    static std::optional<Move> moveForKey(unsigned short keyCode, unsigned modifierFlags);
};
