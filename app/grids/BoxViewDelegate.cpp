/*
 * Turns what happens on the face grid into commands and library changes. A removal reported by the
 * grid goes straight to the shared ObjectManager, while opening a face goes through GridCommands.
 * The menu ties its items to the rest by action name: buildMenu puts the name on each item,
 * perform carries it out and validate decides whether it may be chosen. A new action therefore
 * needs a branch in perform, and one in validate if the general rule there doesn't suit it.
 */
#include "BoxViewDelegate.h"

#include "BoxView.h"
#include "GridCommands.h"
#include "SelectionState.h"

#include <ObjectManager.h>
#include <Pasteboard.h>

#include <QCoreApplication>

// The grid is held through a QPointer and may end first; state and commands are plain references
// and must outlive this object.
BoxViewDelegate::BoxViewDelegate(BoxView *grid, TaggingController *tagViewDelegate, const SelectionState &state,
                                 GridCommands &commands)
    : GridController(platform::Pasteboard::boxType, tagViewDelegate)
    , m_boxGrid(grid)
    , m_state(state)
    , m_commands(commands)
{ }

void BoxViewDelegate::photoViewDoubleClickOnPhotoAtIndex(MUPhotoView *, qsizetype)
{
    m_commands.showBoxSingleImageView();
}

void BoxViewDelegate::photoViewDidRemovePhotosAtIndexes(MUPhotoView *grid, const IndexSet &indexes)
{
    if (indexes.isEmpty())
        return;
    // The boxes are taken before the selection empties, which may change what the grid shows.
    QList<BoxPtr> boxes;
    // Items that are not boxes are skipped. If none is left, the selection is still cleared and
    // the library gets an empty list.
    for (qsizetype index : indexes)
        if (auto box = std::dynamic_pointer_cast<Box>(grid->itemAtIndex(index)))
            boxes.append(box);
    ObjectManager &library = ObjectManager::sharedManager();
    library.clearSelectedBoxes();
    library.removeBoxesFromPhotos(boxes);
}

void BoxViewDelegate::buildMenu()
{
    if (!m_boxGrid)
        return;
    auto menu = std::make_shared<platform::Menu>();
    const QList<QPair<const char *, QString>> entries = {
        {"Name These Faces...", QStringLiteral("menuItemAddNewTag:")},
        {"Show Photo Full Size", QStringLiteral("menuItemShowPhotoFullSize:")},
        {"Delete Faces", QStringLiteral("menuItemDeleteBox:")},
        {"Confirm Suggestion", QStringLiteral("menuItemConfirmSuggestion:")},
        {"Reject Suggestion", QStringLiteral("menuItemRejectSuggestion:")},
    };
    for (const auto &[title, action] : entries) {
        // The closure holds its own copy of the action name, because the entries list ends with
        // this function.
        auto item
            = std::make_shared<platform::MenuItem>(QCoreApplication::translate("BoxViewDelegate", title),
                                                   [this, action = action](platform::MenuItem *) { perform(action); });
        item->setRepresentedObject(action);
        item->setTarget(this);
        menu->addItem(item);
    }
    m_boxGrid->setMenu(menu);
}

void BoxViewDelegate::perform(const QString &action)
{
    // An unknown name falls through all branches and does nothing.
    if (action == QLatin1String("menuItemAddNewTag:")) {
        if (m_tagViewDelegate)
            m_tagViewDelegate->processSelectedBoxes();
    } else if (action == QLatin1String("menuItemConfirmSuggestion:")) {
        if (m_boxGrid)
            m_boxGrid->answerSelectedSuggestions(FaceSuggestionMarks::Answer::Confirm);
    } else if (action == QLatin1String("menuItemRejectSuggestion:")) {
        if (m_boxGrid)
            m_boxGrid->answerSelectedSuggestions(FaceSuggestionMarks::Answer::Reject);
    } else if (action == QLatin1String("menuItemShowPhotoFullSize:")) {
        m_commands.showBoxSingleImageView();
    } else if (action == QLatin1String("menuItemDeleteBox:")) {
        if (m_boxGrid)
            m_boxGrid->deleteBackward();
    }
}

bool BoxViewDelegate::validate(const QString &action) const
{
    // A grid that is gone counts as an empty selection, so the checks below need no case of their
    // own for it.
    const MUPhotoView::Items selected = m_boxGrid ? m_boxGrid->selectedPhotos() : MUPhotoView::Items();
    if (action == QLatin1String("menuItemAddNewTag:") || action == QLatin1String("menuItemDeleteBox:"))
        return !selected.isEmpty();
    if (action == QLatin1String("menuItemConfirmSuggestion:") || action == QLatin1String("menuItemRejectSuggestion:"))
        return m_boxGrid && m_boxGrid->selectionHasSuggestions();
    if (action == QLatin1String("menuItemShowPhotoFullSize:")) {
        if (selected.isEmpty())
            return false;
        auto first = std::dynamic_pointer_cast<Box>(selected.first());
        // Only one photo can be shown, so all selected faces must lie on it: three faces of one
        // photo pass, but one more from another photo disables the item. A first item that is not
        // a box also fails the test.
        return std::all_of(selected.begin(), selected.end(), [&](const auto &item) {
            auto box = std::dynamic_pointer_cast<Box>(item);
            return box && first && box->photo() == first->photo();
        });
    }
    return m_state.mainWindowIsVisible();
}
