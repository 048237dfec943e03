#pragma once

#include "GridController.h"

#include <Menu.h>

#include <QPointer>

class BoxView;
class GridCommands;
class SelectionState;

// The face grid's controller: a double click opens the face in the single-photo view, Delete removes the
// selected faces from their photos (one undoable step), and the grid's menu names, shows or deletes them, and
// confirms or rejects the names offered on them.
class BoxViewDelegate : public GridController
{
public:
    BoxViewDelegate(BoxView *grid, TaggingController *tagViewDelegate, const SelectionState &state,
                    GridCommands &commands);

    void buildMenu();

    void photoViewDoubleClickOnPhotoAtIndex(MUPhotoView *, qsizetype) override;
    void photoViewDidRemovePhotosAtIndexes(MUPhotoView *, const IndexSet &indexes) override;

    void perform(const QString &action);
    bool validate(const QString &action) const override;

private:
    QPointer<BoxView> m_boxGrid;
    const SelectionState &m_state;
    GridCommands &m_commands;
};
