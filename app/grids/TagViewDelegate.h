#pragma once

#include "MUPhotoViewDelegate.h"
#include "TaggingController.h"

#include <ObserverToken.h>
#include <Tag.h>

#include <QPointer>

#include <functional>

class GridsShell;
class TagView;

// The tag grid's controller and the one place where faces get their names: the library's selected boxes
// join the remembered tag in one undoable step, or a new tag made from them enters the library (after the
// new-tag sheet, when the user wants to be asked). It also takes what is dropped on the tag grid (photos
// onto a tag, tags onto a tag to merge them or between tags to move them) and moves removed tags to the
// trash.
class TagViewDelegate : public MUPhotoViewDelegate, public TaggingController
{
public:
    // The new-tag sheet's answers.
    enum NewTagReturnCode { Cancelled = 0, Accepted = 1, SimilarNamesFound = 2, Merged = 3, Kept = 4 };
    // Opens the new-tag sheet for the tag that goes into the tag grid's gap (-1: after the others); the sheet
    // ends with newTagSheetDidEnd(), handing the gap back.
    using NewTagSheet = std::function<void(const TagPtr &tag, qsizetype gap, TagViewDelegate *delegate)>;
    // What the selected faces are named with: an existing tag, else a new tag (taking the typed name, when
    // there is one) that goes into the tag grid's gap (-1: after the others).
    struct NamingChoice
    {
        TagPtr tag;
        QString newName;
        qsizetype gap = -1;
    };
    // Shows a step of the getting-started guide.
    using GuideStep = std::function<void(int step)>;

    TagViewDelegate(TagView *tagView, GridsShell &shell);
    ~TagViewDelegate() override;

    TagView *tagView() const { return m_tagView; }
    GridsShell &shell() const { return m_shell; }
    void setNewTagSheet(NewTagSheet sheet) { m_newTagSheet = std::move(sheet); }
    void setGuideStep(GuideStep guide) { m_guideStep = std::move(guide); }

    // --- Tagging
    void setLastTagSelected(const TagPtr &tag) override { m_lastTagSelected = tag; }
    TagPtr lastTagSelected() const { return m_lastTagSelected; }
    void setLastTagCreated(const TagPtr &tag) { m_lastTagCreated = tag; }
    TagPtr lastTagCreated() const { return m_lastTagCreated; }
    void processSelectedBoxes() override;
    void processSelectedBoxesForTag(const TagPtr &tag) override;
    void processSelectedBoxesForNewTagNamed(const QString &name) override;
    void selectTagInTagGrid(const TagPtr &tag) override;
    // Answers the flag and clears it.
    bool tagWasJustCreated();
    void setTagWasJustCreated(bool created) { m_tagWasJustCreated = created; }
    void nameSelectedBoxes(const NamingChoice &choice);
    void newTagSheetDidEnd(int returnCode, qsizetype gap = -1);

    // What the alert bar says when a group of unnamed faces was named ("12 faces named Anna.").
    static QString groupNamedText(qsizetype faces, const QString &name);

    // "All", then the names of the library's groups in ascending order.
    static QStringList groupNames();

    // --- The grid
    unsigned photoViewDraggingSourceOperationMaskForLocal(MUPhotoView *, bool) override;
    QStringList pasteboardDragTypesForPhotoView(MUPhotoView *) override;
    QVariant photoViewPasteboardDataForPhotosAtIndexesDataType(MUPhotoView *view, const IndexSet &indexes,
                                                               const QString &type) override;
    void photoViewDoubleClickOnPhotoAtIndex(MUPhotoView *, qsizetype) override;
    IndexSet photoViewWillRemovePhotosAtIndexes(MUPhotoView *, const IndexSet &indexes) override;
    void photoViewDidRemovePhotosAtIndexes(MUPhotoView *view, const IndexSet &indexes) override;
    // The cell selected once the cells of `removed` left a grid that now shows `remaining` cells; -1 for none.
    static qsizetype selectionAfterRemoval(const IndexSet &removed, qsizetype remaining);
    // What the alert bar says when tags went to the Trash with the names of `namedFaces` faces.
    static QString trashedTagsText(const QList<TagPtr> &tags, qsizetype namedFaces);

    // --- Drops on the tag grid
    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    bool prepareForDragOperation(const platform::DraggingInfo &info) override;
    bool performDragOperation(const platform::DraggingInfo &info) override;

    // The library position that the grid's gap before cell `gap` stands for while the grid may show only
    // some of the tags: before the tag shown there, or after the last shown tag.
    qsizetype libraryIndexForGap(qsizetype gap) const;

    // --- Context-menu commands
    void menuItemTagInfo();
    void menuItemViewPhotos();
    void menuItemDeleteTag();
    void menuItemViewInAddressBook();
    void menuItemAddToAddressBook();
    bool validateMenuItem(const QString &action) const;
    // The tag size and the names carry their check marks as in the menu bar.
    int menuItemState(const QString &action, int tag) const;
    std::shared_ptr<platform::Menu> menuForPhotoView(MUPhotoView *) override;

private:
    void refreshCurrentView();
    // The gap of the tag grid under the pointer, else -1.
    qsizetype hoveredGap() const;
    static void showUnnamedContactAlert();
    void showGuideTips();
    TagPtr dropTarget(const platform::DraggingInfo &info) const;
    unsigned dragOperationFor(const platform::DraggingInfo &info) const;
    void sayGroupNamed(const TagPtr &tag);
    // Faces dropped on a person (a group from the face grid): named after it, as a click on it names selected faces.
    void nameDroppedFaces(const QList<double> &ids, const TagPtr &tag);

    QPointer<TagView> m_tagView;
    GridsShell &m_shell;
    TagPtr m_lastTagSelected;
    TagPtr m_lastTagCreated;
    bool m_tagWasJustCreated = false;
    qsizetype m_groupBeingNamed = 0; // faces of a group being named, until the person they take is known
    NewTagSheet m_newTagSheet;
    GuideStep m_guideStep;
};
