#include "BoxViewDelegate.h"

#include "BoxView.h"
#include "GridsShell.h"

#include <ObjectManager.h>
#include <Pasteboard.h>

#include <QCoreApplication>

BoxViewDelegate::BoxViewDelegate(BoxView *grid, TaggingController *tagViewDelegate, GridsShell &shell)
    : m_boxGrid(grid)
    , m_tagViewDelegate(tagViewDelegate)
    , m_shell(shell)
{ }

unsigned BoxViewDelegate::photoViewDraggingSourceOperationMaskForLocal(MUPhotoView *, bool)
{
    return platform::DragOperationCopy;
}

QStringList BoxViewDelegate::pasteboardDragTypesForPhotoView(MUPhotoView *)
{
    return {platform::Pasteboard::boxType};
}

QVariant BoxViewDelegate::photoViewPasteboardDataForPhotosAtIndexesDataType(MUPhotoView *grid, const IndexSet &indexes,
                                                                            const QString &)
{
    return objectIdsOf(grid->itemsAtIndexes(indexes));
}

void BoxViewDelegate::photoViewDoubleClickOnPhotoAtIndex(MUPhotoView *, qsizetype)
{
    m_shell.showBoxSingleImageView();
}

IndexSet BoxViewDelegate::photoViewWillRemovePhotosAtIndexes(MUPhotoView *, const IndexSet &indexes)
{
    return indexes;
}

void BoxViewDelegate::photoViewDidRemovePhotosAtIndexes(MUPhotoView *grid, const IndexSet &indexes)
{
    if (indexes.isEmpty())
        return;
    // The boxes are taken before the selection empties, which may change what the grid shows.
    QList<BoxPtr> boxes;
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
    };
    for (const auto &[title, action] : entries) {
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
    if (action == QLatin1String("menuItemAddNewTag:")) {
        if (m_tagViewDelegate)
            m_tagViewDelegate->processSelectedBoxes();
    } else if (action == QLatin1String("menuItemShowPhotoFullSize:")) {
        m_shell.showBoxSingleImageView();
    } else if (action == QLatin1String("menuItemDeleteBox:")) {
        if (m_boxGrid)
            m_boxGrid->deleteBackward();
    }
}

bool BoxViewDelegate::validate(const QString &action) const
{
    const MUPhotoView::Items selected = m_boxGrid ? m_boxGrid->selectedPhotos() : MUPhotoView::Items();
    if (action == QLatin1String("menuItemAddNewTag:") || action == QLatin1String("menuItemDeleteBox:"))
        return !selected.isEmpty();
    if (action == QLatin1String("menuItemShowPhotoFullSize:")) {
        if (selected.isEmpty())
            return false;
        auto first = std::dynamic_pointer_cast<Box>(selected.first());
        return std::all_of(selected.begin(), selected.end(), [&](const auto &item) {
            auto box = std::dynamic_pointer_cast<Box>(item);
            return box && first && box->photo() == first->photo();
        });
    }
    return m_shell.mainWindowIsVisible();
}

bool BoxViewDelegate::validateMenuItem(platform::MenuItem *item)
{
    return item && validate(item->representedObject().toString());
}
