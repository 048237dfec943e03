/*
 * Turns clicks, drops and menu choices on the tag grid into changes of the library. Naming goes
 * through nameSelectedBoxes, which adds the selected faces to a known tag or makes a new one that
 * joins the library only in newTagSheetDidEnd. The last selected and last created tags carry the
 * choice between these steps, so each new action resets them first. A drag runs through
 * draggingEntered, draggingUpdated, prepareForDragOperation and performDragOperation. Throughout,
 * a hovered index of 0 or more is a tag, -1 is nothing, and lower values are gaps between tags.
 */
#include "TagViewDelegate.h"

#include "BoxView.h"
#include "FaceGroupView.h"
#include "ContextMenus.h"
#include "GridsShell.h"
#include "TagView.h"
#include "ViewsShellHooks.h"
#include <TagContactsHooks.h>

#include <AlertPanel.h>
#include <Box.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <UserDefaults.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include <algorithm>

namespace {

const QString KXTagLandSound = QStringLiteral("tag_land");
const QString NewTagPromptKey = QStringLiteral("KXPrefNewTagPromptCheckBox");
const QString UndoAlertsKey = QStringLiteral("KXPrefUndoAlertsCheckBox");
const QString MergeTagsUndoAlert = QStringLiteral("KXAlertSpecificTypeMergeTagsUndo");
const QString FacesUndoAlert = QStringLiteral("KXAlertSpecificTypeFacesUndo");

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

ObjectManager &library()
{
    return ObjectManager::sharedManager();
}

QString tr(const char *text)
{
    return QCoreApplication::translate("TagViewDelegate", text);
}

// The record identifiers of a drop; anything that is not a number is skipped (a drop may come from another
// program).
QList<double> identifiersOf(const QVariant &propertyList)
{
    QList<double> ids;
    // A property list that is not a list converts to an empty one, so it gives no identifiers.
    for (const QVariant &value : propertyList.toList()) {
        // The type is tested before converting, since a string such as "12" would otherwise pass
        // as the number 12.
        const int type = value.typeId();
        if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int
            || type == QMetaType::ULongLong || type == QMetaType::UInt)
            ids.append(value.toDouble());
    }
    return ids;
}

} // namespace

TagViewDelegate::TagViewDelegate(TagView *tagView, GridsShell &shell)
    : m_tagView(tagView)
    , m_shell(shell)
{
    if (tagView) {
        tagView->setDelegate(this);
        tagView->setTagViewDelegate(this);
        // Photos dropped on a tag take it; a tag dragged onto another merges them, or moves between two; faces
        // (a group of unnamed faces) dropped on a person are named after that person.
        tagView->registerForDraggedTypes(
            {platform::Pasteboard::photoType, platform::Pasteboard::tagType, platform::Pasteboard::boxType});
    }
}

TagViewDelegate::~TagViewDelegate()
{
    // If the view has been given another controller since, that one stays.
    if (m_tagView && m_tagView->tagViewDelegate() == this)
        m_tagView->setTagViewDelegate(nullptr);
}

// --- Tagging

void TagViewDelegate::processSelectedBoxesForTag(const TagPtr &tag)
{
    // The tag stays remembered after the naming. A null tag is taken as a request for a new one.
    setLastTagSelected(tag);
    processSelectedBoxes();
}

// Surrounding spaces are dropped, so " Ann " becomes "Ann". A name of spaces only leaves the new
// tag without one.
void TagViewDelegate::processSelectedBoxesForNewTagNamed(const QString &name)
{
    setLastTagSelected(nullptr);
    nameSelectedBoxes({nullptr, name.trimmed(), hoveredGap()});
}

void TagViewDelegate::processSelectedBoxes()
{
    nameSelectedBoxes({m_lastTagSelected, QString(), hoveredGap()});
}

qsizetype TagViewDelegate::hoveredGap() const
{
    // The grid answers a gap as -2 - its index.
    const int hovered = m_tagView ? m_tagView->hoveredIndex() : -1;
    // A hovered index of -2 is gap 0 and -5 is gap 3. Over a tag or over nothing the answer is -1,
    // for no gap.
    return hovered < -1 ? -2 - hovered : -1;
}

// Works on the library's selected faces and returns before touching any state when there are none.
// A choice without a tag means a new tag, and only then do its name and gap count.
void TagViewDelegate::nameSelectedBoxes(const NamingChoice &choice)
{
    const QList<BoxPtr> boxes = library().selectedBoxes();
    if (boxes.isEmpty())
        return;
    m_lastTagCreated = nullptr;
    ViewsShellHooks::playSoundIfEnabled(KXTagLandSound);
    // Set for a known tag as well as for a new one. It stays set until tagWasJustCreated reads it.
    m_tagWasJustCreated = true;
    // A group of unnamed faces named at once is said in the alert bar, with its Undo.
    const auto *groups = qobject_cast<FaceGroupView *>(m_shell.frontView());
    // Five faces named at once in a grouped view are kept as 5, and a single face or another view
    // gives 0. The count waits for sayGroupNamed, which for a new tag runs only when the tag is
    // accepted.
    m_groupBeingNamed = groups && groups->grouped() && boxes.size() > 1 ? boxes.size() : 0;
    if (choice.tag) {
        library().addBoxesToTag(boxes, choice.tag);
        sayGroupNamed(choice.tag);
    } else {
        m_lastTagCreated = Tag::createWithBoxes(boxes);
        if (!choice.newName.isEmpty())
            m_lastTagCreated->setName(choice.newName);
    }
    if (!choice.tag && m_lastTagCreated) {
        // The new tag is not added to the library here. With the sheet it waits for the sheet's
        // answer, and without it the branch below accepts it at once.
        if (defaults().boolForKey(NewTagPromptKey) && m_newTagSheet) {
            m_newTagSheet(m_lastTagCreated, choice.gap, this);
            if (defaults().boolForKey(QStringLiteral("EnableHandHolding"))
                && !defaults().boolForKey(QStringLiteral("Hand_NewT"))) {
                // Marked before the step is shown, so this tip is given only once.
                defaults().setBool(true, QStringLiteral("Hand_NewT"));
                if (m_guideStep)
                    m_guideStep(3);
            }
        } else {
            // Without the prompt (or before the sheet exists) the new tag is taken as it is.
            newTagSheetDidEnd(Accepted, choice.gap);
        }
    } else {
        // A new tag is not refreshed here, because newTagSheetDidEnd does that once the tag is
        // settled.
        refreshCurrentView();
    }
    if (m_tagView)
        m_tagView->mouseEntered(platform::Event());
}

// A tag the grid does not show leaves the selection and the scroll position as they are.
void TagViewDelegate::selectTagInTagGrid(const TagPtr &tag)
{
    if (!m_tagView || !tag)
        return;
    const qsizetype index = m_tagView->photosArray().indexOf(tag);
    if (index >= 0) {
        m_tagView->setSelectionIndexes({index});
        m_tagView->scrollRectToVisible(m_tagView->gridRectForIndex(index));
    }
}

bool TagViewDelegate::tagWasJustCreated()
{
    // Reading clears the flag, so a second call answers false until faces are named again.
    return std::exchange(m_tagWasJustCreated, false);
}

void TagViewDelegate::refreshCurrentView()
{
    platform::View *current = m_shell.frontView();
    // A photo grid is redrawn and loses its selection. Any other view is told only if it listens
    // for tag operations, and without a front view both casts give null and nothing happens.
    if (auto *grid = qobject_cast<MUPhotoView *>(current)) {
        grid->setNeedsDisplay(true);
        grid->selectNone();
    } else if (auto *listener = dynamic_cast<TagOperationListener *>(current)) {
        listener->tagOperationCompleted();
    }
}

// Turns a gap in the grid into a place in the library, which differ when the grid shows only some
// tags. With A, B, C, D in the library and B, D shown, gap 0 is place 1, gap 1 is place 3 and gap
// 2 is place 4.
qsizetype TagViewDelegate::libraryIndexForGap(qsizetype gap) const
{
    const ObjectManager::TagList &tags = library().tags();
    if (!m_tagView)
        return std::clamp<qsizetype>(gap, 0, tags.size());
    const MUPhotoView::Items &shown = m_tagView->photosArray();
    if (gap >= 0 && gap < shown.size()) {
        const qsizetype index = tags.indexOf(std::dynamic_pointer_cast<Tag>(shown.at(gap)));
        if (index >= 0)
            return index;
    }
    // Past the last shown tag the place is right behind that tag, not at the library's end: with
    // A, B shown of A, B, C, gap 2 is place 2, before C.
    if (!shown.isEmpty()) {
        const qsizetype last = tags.indexOf(std::dynamic_pointer_cast<Tag>(shown.last()));
        if (last >= 0)
            return last + 1;
    }
    return tags.size();
}

// Accepted and Kept add the waiting tag. Merged adds nothing but still refreshes the front view,
// and Cancelled leaves the library and the view alone and gives no tips.
void TagViewDelegate::newTagSheetDidEnd(int returnCode, qsizetype gap)
{
    const bool add = returnCode == Accepted || returnCode == Kept;
    if (add && m_lastTagCreated) {
        // A negative gap means the tag was not made between two others, so the library chooses its
        // place.
        if (gap >= 0)
            library().addTagToLibrary(m_lastTagCreated, libraryIndexForGap(gap));
        else
            library().addTagToLibrary(m_lastTagCreated);
        sayGroupNamed(m_lastTagCreated);
    }
    if (add || returnCode == Merged)
        refreshCurrentView();
    if (returnCode != Cancelled)
        showGuideTips();
}

QString TagViewDelegate::groupNamedText(qsizetype faces, const QString &name)
{
    // Five faces and "Ann" give "5 faces named Ann." Both values are filled in by one call, so a
    // name that itself contains "%1" is not replaced again.
    return tr("%1 faces named %2.").arg(QString::number(faces), name.isEmpty() ? tr("a new person") : name);
}

void TagViewDelegate::sayGroupNamed(const TagPtr &tag)
{
    // The count is taken and reset together, so one naming is announced once at most. Counts below
    // 2 say nothing.
    const qsizetype faces = std::exchange(m_groupBeingNamed, 0);
    if (faces < 2 || !tag)
        return;
    m_shell.showAlertWithType(FacesUndoAlert,
                              {{QStringLiteral("KXAlertMessageKey"), groupNamedText(faces, tag->name())}});
}

// Gives one tip at most per call. The first call that may give one shows step 4 and returns, so
// step 5 can come only with a later naming.
void TagViewDelegate::showGuideTips()
{
    if (!defaults().boolForKey(QStringLiteral("EnableHandHolding")))
        return;
    if (!defaults().boolForKey(QStringLiteral("Hand_TagM"))) {
        defaults().setBool(true, QStringLiteral("Hand_TagM"));
        if (m_guideStep)
            m_guideStep(4);
        return;
    }
    const bool faceGridInFront = m_shell.isFaceGrid();
    // Naming faces one photo at a time is suggested while faces wait for a name, not over an empty face grid.
    const auto facesWait = [] {
        for (const BoxPtr &box : library().boxes())
            if (box && !box->trash() && !box->isTagged())
                return true;
        return false;
    };
    // The count has to exceed 4, so the tip needs five tags or more, besides the face grid in
    // front and a face still unnamed.
    if (!defaults().boolForKey(QStringLiteral("Hand_EncourageSIT")) && library().tags().size() > 4 && faceGridInFront
        && facesWait()) {
        defaults().setBool(true, QStringLiteral("Hand_EncourageSIT"));
        if (m_guideStep)
            m_guideStep(5);
    }
}

QStringList TagViewDelegate::groupNames()
{
    QStringList names;
    for (const GroupPtr &group : library().groups())
        names.append(group->name());
    // Sorted by character code, so "Zoe" comes before "anna". "All" is added after the sort, which
    // keeps it first whatever the groups are called.
    std::sort(names.begin(), names.end());
    names.prepend(QStringLiteral("All"));
    return names;
}

// --- The grid

unsigned TagViewDelegate::photoViewDraggingSourceOperationMaskForLocal(MUPhotoView *, bool)
{
    return platform::DragOperationCopy;
}

QStringList TagViewDelegate::pasteboardDragTypesForPhotoView(MUPhotoView *)
{
    return {platform::Pasteboard::tagType};
}

QVariant TagViewDelegate::photoViewPasteboardDataForPhotosAtIndexesDataType(MUPhotoView *view, const IndexSet &indexes,
                                                                            const QString &)
{
    // The identifiers written here are what performDragOperation reads back for a tag drop. The
    // requested type is not looked at, since pasteboardDragTypesForPhotoView offers just one.
    QVariantList ids;
    for (const RecordPtr &record : view->itemsAtIndexes(indexes))
        if (auto tag = std::dynamic_pointer_cast<Tag>(record))
            ids.append(tag->tagId());
    return ids;
}

void TagViewDelegate::photoViewDoubleClickOnPhotoAtIndex(MUPhotoView *, qsizetype)
{
    menuItemTagInfo();
}

IndexSet TagViewDelegate::photoViewWillRemovePhotosAtIndexes(MUPhotoView *, const IndexSet &indexes)
{
    // Nothing is held back: every index asked for may be removed.
    return indexes;
}

// Picks the tag to select once the removed ones are gone, or -1 for none. Removing index 2 with 5
// left selects 2, the tag that moved up into the place, and removing index 4 with 4 left selects
// 3, the new last one.
qsizetype TagViewDelegate::selectionAfterRemoval(const IndexSet &removed, qsizetype remaining)
{
    if (removed.isEmpty())
        return -1;
    const qsizetype first = removed.first();
    if (first < remaining)
        return first;
    if (first - 1 >= 0 && first - 1 < remaining)
        return first - 1;
    return remaining > 0 ? 0 : -1;
}

QString TagViewDelegate::trashedTagsText(const QList<TagPtr> &tags, qsizetype namedFaces)
{
    // One tag is given by its name in quotes, several by their number. Ann with 3 named faces
    // reads: "Ann" and the names of 3 faces went to the Trash.
    const QString what
        = tags.size() == 1 ? tr("\"%1\"").arg(tags.first()->name()) : tr("%1 tags").arg(QString::number(tags.size()));
    if (namedFaces == 0)
        return tr("%1 went to the Trash.").arg(what);
    if (namedFaces == 1)
        return tr("%1 and the name of 1 face went to the Trash.").arg(what);
    return tr("%1 and the names of %2 faces went to the Trash.").arg(what, QString::number(namedFaces));
}

void TagViewDelegate::photoViewDidRemovePhotosAtIndexes(MUPhotoView *view, const IndexSet &indexes)
{
    if (indexes.isEmpty())
        return;
    ObjectManager::TagList tags;
    for (const RecordPtr &record : view->itemsAtIndexes(indexes))
        if (auto tag = std::dynamic_pointer_cast<Tag>(record))
            tags.append(tag);
    // What goes with the tags: the faces named with them lose their name until the tags come back.
    qsizetype namedFaces = 0;
    // Counted before the tags are moved, so that the number does not depend on what the move does
    // to their faces. Faces already in the trash are left out.
    for (const TagPtr &tag : std::as_const(tags))
        for (const BoxPtr &box : tag->boxes())
            namedFaces += box && !box->trash() ? 1 : 0;
    library().moveTagsToTrash(tags);
    // Said whatever the undo-alert preference: the person and the faces' names leave the window at once.
    if (!tags.isEmpty())
        m_shell.showAlertWithType(QStringLiteral("KXAlertSpecificTypeTrashTagsUndo"),
                                  {{QStringLiteral("KXAlertMessageKey"), trashedTagsText(tags, namedFaces)}});
    // The grid lists the library's tags again once the library announced the change; what it will show
    // is the list less the trashed tags.
    const qsizetype remaining = view->photoCount() - tags.size();
    // With 10 tags listed and 2 of them trashed, 8 remain. An answer of -1 becomes an empty
    // selection.
    const qsizetype next = selectionAfterRemoval(indexes, remaining);
    view->setSelectionIndexes(next >= 0 ? IndexSet {next} : IndexSet {});
}

// --- Drops

TagPtr TagViewDelegate::dropTarget(const platform::DraggingInfo &info) const
{
    if (!m_tagView)
        return nullptr;
    // The drag's location is in window coordinates, which the null view stands for, and has to be
    // converted to the grid's own before the lookup.
    const QPointF point = m_tagView->convertPointFromView(info.draggingLocation(), nullptr);
    return m_tagView->tagAtIndex(m_tagView->gridIndexForPoint(point));
}

// Photos that are not over a tag get every operation, and all other cases get a copy. A drop that
// cannot work is not refused here but in prepareForDragOperation.
unsigned TagViewDelegate::dragOperationFor(const platform::DraggingInfo &info) const
{
    const bool photos = info.draggingPasteboard().types().contains(platform::Pasteboard::photoType);
    if ((m_tagView && m_tagView->hoveredIndex() >= 0) || !photos)
        return platform::DragOperationCopy;
    return platform::DragOperationEvery;
}

unsigned TagViewDelegate::draggingEntered(const platform::DraggingInfo &info)
{
    // A tag chosen earlier must not survive into the drag, since a photo drop tags with whatever
    // the last selected tag is.
    m_lastTagCreated = nullptr;
    m_lastTagSelected = nullptr;
    if (m_tagView)
        m_tagView->selectNone();
    return dragOperationFor(info);
}

unsigned TagViewDelegate::draggingUpdated(const platform::DraggingInfo &info)
{
    if (m_tagView) {
        const bool photos = info.draggingPasteboard().types().contains(platform::Pasteboard::photoType);
        const QPointF point = m_tagView->convertPointFromView(info.draggingLocation(), nullptr);
        const bool boxes = info.draggingPasteboard().types().contains(platform::Pasteboard::boxType);
        // Only a dragged tag may land between two others, because photos and faces need a tag to
        // go to. Gaps are switched off just while the hover is worked out and allowed again below,
        // as naming faces relies on them too.
        m_tagView->setAllowInBetweenDrops(!photos && !boxes);
        m_tagView->updateHover(point, true);
        m_tagView->displayIfNeeded();
        m_tagView->setAllowInBetweenDrops(true);
    }
    return dragOperationFor(info);
}

// Faces and photos are accepted only with at least one usable identifier and a tag under the
// pointer. A tag drop passes here, and performDragOperation sorts out where it lands.
bool TagViewDelegate::prepareForDragOperation(const platform::DraggingInfo &info)
{
    const platform::Pasteboard &board = info.draggingPasteboard();
    if (board.types().contains(platform::Pasteboard::boxType))
        return !identifiersOf(board.propertyListForType(platform::Pasteboard::boxType)).isEmpty() && dropTarget(info)
            && m_tagView && m_tagView->hoveredIndex() >= 0;
    if (!board.types().contains(platform::Pasteboard::photoType))
        return true;
    return !identifiersOf(board.propertyListForType(platform::Pasteboard::photoType)).isEmpty() && dropTarget(info)
        && m_tagView && m_tagView->hoveredIndex() >= 0;
}

bool TagViewDelegate::performDragOperation(const platform::DraggingInfo &info)
{
    const platform::Pasteboard &board = info.draggingPasteboard();
    const TagPtr target = dropTarget(info);
    const int hovered = m_tagView ? m_tagView->hoveredIndex() : -1;
    // Faces are looked for first, then photos, then tags, so a drop that carries several types is
    // handled as the first of these. The answer is true even when nothing was changed.
    if (board.types().contains(platform::Pasteboard::boxType)) {
        if (target && hovered >= 0)
            nameDroppedFaces(identifiersOf(board.propertyListForType(platform::Pasteboard::boxType)), target);
        return true;
    }
    if (board.types().contains(platform::Pasteboard::photoType)) {
        const QList<double> ids = identifiersOf(board.propertyListForType(platform::Pasteboard::photoType));
        if (!ids.isEmpty() && target && hovered >= 0)
            setLastTagSelected(target);
        // The tag is null unless this drop has just set it, because draggingEntered cleared it.
        if (m_lastTagSelected)
            library().addTagToPhotos(m_lastTagSelected, library().photosForIds(ids));
        return true;
    }
    // Over neither a tag nor a gap there is nothing to do. A gap goes on without a target, since
    // moving needs only a place.
    if (!target && hovered >= -1)
        return true;
    const ObjectManager::TagList dropped
        = library().tagsForIds(identifiersOf(board.propertyListForType(platform::Pasteboard::tagType)));
    if (dropped.isEmpty())
        return true;
    // A hovered index of -4 is gap 2. That gap counts the shown tags, so it is translated to a
    // place in the library before the move.
    if (hovered < -1) {
        library().moveTags(dropped, libraryIndexForGap(-2 - hovered));
        return true;
    }
    if (library().mergeTags(dropped, target)) {
        if (m_tagView) {
            m_tagView->updateGridAndFrame();
            m_tagView->setNeedsDisplay(true);
        }
        // The alert is queued for after the drop has returned. The shell is held weakly, because
        // it may be gone by then.
        if (defaults().boolForKey(UndoAlertsKey))
            platform::MainThread::performAsync([later = QPointer<GridsShell>(&m_shell)] {
                if (later)
                    later->showAlertWithType(MergeTagsUndoAlert, {});
            });
    }
    return true;
}

void TagViewDelegate::nameDroppedFaces(const QList<double> &ids, const TagPtr &tag)
{
    QList<BoxPtr> faces;
    // Identifiers that belong to no face, or to a face in the trash, are passed over. If none is
    // left, the current selection stays untouched.
    for (double id : ids)
        if (const auto box = std::dynamic_pointer_cast<Box>(library().objectForId(id)); box && !box->trash())
            faces.append(box);
    if (faces.isEmpty())
        return;
    // The dropped faces are the ones named, as if selected and the person clicked.
    library().clearSelectedBoxes();
    // Naming reads the library's selection, so the dropped faces have to replace it first. What
    // was selected before is lost.
    library().selectBoxes(faces);
    processSelectedBoxesForTag(tag);
}

// --- Context menu

void TagViewDelegate::showUnnamedContactAlert()
{
    platform::AlertPanel alert;
    alert.setMessageText(QCoreApplication::translate("TagViewDelegate", "Unable to add an Address Book contact!"));
    alert.setInformativeText(QCoreApplication::translate("TagViewDelegate", "Please enter a name for the contact..."));
    alert.addButtonWithTitle(QCoreApplication::translate("TagViewDelegate", "OK"));
    alert.runModal();
}

void TagViewDelegate::menuItemTagInfo()
{
    m_shell.menuItemTagInfo();
}

void TagViewDelegate::menuItemViewPhotos()
{
    if (m_tagView)
        m_tagView->addToVisualSearch();
}

void TagViewDelegate::menuItemDeleteTag()
{
    if (m_tagView)
        m_tagView->deleteBackward();
}

// The person's card goes to whatever the desktop opens contact cards with.
void TagViewDelegate::menuItemViewInAddressBook()
{
    // Only the first selected tag counts, here and in menuItemAddToAddressBook.
    if (!m_tagView || m_tagView->selectionIndexes().isEmpty())
        return;
    const TagPtr tag = m_tagView->tagAtIndex(m_tagView->selectionIndexes().first());
    const QString card = tag ? TagContactsHooks::current().addressBookCardForTag(*tag) : QString();
    // Without a card there is nothing to open and nothing is said. The alert below appears only
    // when a card exists and the desktop could not open it.
    if (card.isEmpty() || QDesktopServices::openUrl(QUrl::fromLocalFile(card)))
        return;
    platform::AlertPanel alert;
    alert.setMessageText(QCoreApplication::translate("TagViewDelegate", "Unable to show the contact!"));
    alert.setInformativeText(
        QCoreApplication::translate("TagViewDelegate", "No program on this computer opens the contact card %1.")
            .arg(card));
    alert.addButtonWithTitle(QCoreApplication::translate("TagViewDelegate", "OK"));
    alert.runModal();
}

void TagViewDelegate::menuItemAddToAddressBook()
{
    if (!m_tagView || m_tagView->selectionIndexes().isEmpty())
        return;
    const TagPtr tag = m_tagView->tagAtIndex(m_tagView->selectionIndexes().first());
    if (!tag)
        return;
    // A contact needs a name, so an unnamed tag brings up the alert instead of being exported.
    if (!tag->name().isEmpty())
        TagContactsHooks::current().exportToAddressBook(*tag);
    else
        showUnnamedContactAlert();
}

int TagViewDelegate::menuItemState(const QString &action, int tag) const
{
    return m_shell.menuItemState(action, tag);
}

bool TagViewDelegate::validateMenuItem(const QString &action) const
{
    const bool tagsSelected = m_tagView && !m_tagView->selectionIndexes().isEmpty();
    const TagPtr first = tagsSelected ? m_tagView->tagAtIndex(m_tagView->selectionIndexes().first()) : nullptr;
    // The action names end in a colon, and a name without it would fall through to the last line.
    if (action == QLatin1String("menuItemTagInfo:") || action == QLatin1String("menuItemDeleteTag:"))
        return tagsSelected;
    if (action == QLatin1String("menuItemViewPhotos:")) {
        const GridsShell &shell = m_shell;
        // Needs a selected tag and a window that shows photos: the photo grid or a single view,
        // but not the face grid.
        return tagsSelected && (shell.isPhotoGrid() || shell.isAnySingle());
    }
    if (action == QLatin1String("menuItemTagSize:") || action == QLatin1String("menuItemTagDetails:"))
        return m_shell.validateMenuItem(action);
    // For a selected tag this item and the next are opposites, so just one of them is enabled.
    // Without a selected tag both are off.
    if (action == QLatin1String("menuItemViewInAddressBook:"))
        return first && TagContactsHooks::current().addressBookHasPersonForTag(*first);
    if (action == QLatin1String("menuItemAddToAddressBook:"))
        return first && !TagContactsHooks::current().addressBookHasPersonForTag(*first);
    // Any action not named above depends only on the main window being visible.
    return m_shell.mainWindowIsVisible();
}

std::shared_ptr<platform::Menu> TagViewDelegate::menuForPhotoView(MUPhotoView *)
{
    return ContextMenus::tagGridMenu(*this);
}
