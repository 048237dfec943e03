/*
 * Drives the panel that edits whichever tag is selected in the grid. Values go from the form
 * straight into that live tag, while a separate copy, m_savedTag, keeps the earlier state for
 * Cancel and for the contacts. OK, Previous and Next first push the fields, then move the picked
 * face to the front, then update the contacts or address book, because the later steps read the
 * tag and not the form. The tag is looked up from the grid's selection on each call, so code that
 * changes the selection must finish with the old tag first. During a Previous or Next step
 * m_inSync holds off further steps and the grid observer until a short timer has copied the new
 * tag.
 */
#include "TagEditController.h"

#include <TagNameLookup.h>

#include "ButtonPlace.h"
#include "DuplicateTagMatrix.h"
#include "DuplicateTagSheet.h"
#include "KXTagAnimView.h"
#include "KXTagImageView.h"
#include "TagDetailsForm.h"
#include "TagEditMatrix.h"
#include "TagSheetWindow.h"
#include "TagTokenField.h"
#include "TagView.h"
#include <TagContactsHooks.h>

#include <Animator.h>
#include <Control.h>
#include <HUDButton.h>
#include <KXFlippedView.h>
#include <ObjectManager.h>
#include <ScrollView.h>
#include <Sheet.h>
#include <UserDefaults.h>
#include <Utilities.h>

#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Its integer is read afresh each time the picture rule runs, so a changed preference counts
// without reopening the editor.
const QString ABImageUpdateKey = QStringLiteral("KXPrefABImageUpdateIndex");
// Shared by the scroll view, the views inside it and the placeholder in the layout, so that they
// start out equally high.
constexpr int IconAreaHeight = 160;
constexpr int PanelHeight = 600;

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

} // namespace

// Builds the panel once; opening and closing only show and hide it. Without links, m_links points
// at the member m_noLinks, whose methods do nothing, so the handlers below need no null check.
TagEditController::TagEditController(platform::Window *mainWindow, TagView *tagGrid, Links *links)
    : m_mainWindow(mainWindow)
    , m_tagGrid(tagGrid)
    , m_links(links ? links : &m_noLinks)
    , m_window(new TagSheetWindow(QSizeF(440, PanelHeight), tr("Tag Editor"), true))
    , m_form(new TagDetailsForm(TagDetailsForm::EditorFields))
    , m_scrollView(new platform::ScrollView(QRectF(0, 0, 420, IconAreaHeight)))
    , m_iconView(new KXFlippedView(QRectF(0, 0, 420, IconAreaHeight)))
    , m_iconMatrix(new TagEditMatrix(QRectF(0, 0, 420, IconAreaHeight)))
    , m_duplicateSheet(new DuplicateTagSheet({[this] { mergeDuplicateTags(); }, [this] { closeDuplicateTags(); }}))
{
    m_window->setDelegate(this);
    m_window->addCloseWidget();
    // An automatic-sharing hint makes the panel taller rather than crush the address and the note.
    m_window->setFitsBody(true, PanelHeight);
    auto *column = new QVBoxLayout(m_window->body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_form);
    // The scroll view is not in the Qt layout itself. This empty widget reserves its room, and
    // placeView below ties the two together.
    auto *iconPlace = new QWidget;
    iconPlace->setFixedHeight(IconAreaHeight);
    column->addWidget(iconPlace, 1);
    auto *buttons = new QHBoxLayout;
    const auto [previous, previousPlace] = ButtonPlace::pushButton(tr("Previous"));
    const auto [next, nextPlace] = ButtonPlace::pushButton(tr("Next"));
    const auto [cancel, cancelPlace] = ButtonPlace::pushButton(tr("Cancel"));
    const auto [ok, okPlace] = ButtonPlace::pushButton(tr("OK"));
    m_window->setDefaultButton(ok);
    for (ButtonPlace *place : {previousPlace, nextPlace})
        buttons->addWidget(place);
    buttons->addStretch(1);
    buttons->addWidget(cancelPlace);
    buttons->addWidget(okPlace);
    column->addLayout(buttons);
    for (const TagDetailsForm::PlacedView &placed : m_form->placedViews())
        m_window->placeView(placed.view, placed.place, placed.inset);
    for (ButtonPlace *place : {previousPlace, nextPlace, cancelPlace, okPlace})
        m_window->placeView(place->button(), place, ButtonPlace::Margin);

    m_iconView->addSubview(m_iconMatrix);
    m_scrollView->setDocumentView(m_iconView);
    m_window->placeView(m_scrollView, iconPlace);
    // The matrix asks the controller for the edited tag and calls back after changes, so it needs
    // this link before it can show a face. The destructor cuts it again.
    m_iconMatrix->setController(this);
    m_iconMatrix->setScrollView(m_scrollView);

    ok->setAction([this](platform::Control *) { closeTagEditor(OKTag); });
    cancel->setAction([this](platform::Control *) { closeTagEditor(CancelTag); });
    // Close Window ends the editor as its own close button does.
    m_window->setCloseAction([this] { closeTagEditor(KXHUDWindow::CloseWidgetTag); });
    // Escape too, wherever the keys are in it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_window);
    connect(escape, &QShortcut::activated, this, [this] { closeTagEditor(KXHUDWindow::CloseWidgetTag); });
    previous->setAction([this](platform::Control *) { selectPrevious(); });
    next->setAction([this](platform::Control *) { selectNext(); });
    // A resize lays the faces out again and leaves the hint as it is: the hint itself makes the panel grow, and the
    // e-mail hint, which turns the flag off, would be taken back by the rule run anew.
    connect(m_window, &platform::Window::didResize, this, [this] { layOutIconGrid(); });
    connect(m_form, &TagDetailsForm::nameEditingFinished, this, [this] { nameShouldEndEditing(); });
    connect(m_form, &TagDetailsForm::personTaken, this, [this](const TagContactsHooks::Person &person) {
        const TagPtr tag = selectedTag();
        if (!tag)
            return;
        // What was typed goes into the tag before the person's details are laid over it, so that
        // showing the tag again afterwards doesn't lose the other fields.
        pushFields();
        TagNameLookup::fillFromPerson(*tag, person);
        tag->setName(person.fullName());
        tag->setContactCard(person.card);
        showTagChangeInGrid();
        notifyObservers();
        validateAutoshareEligibility();
    });
    connect(m_form, &TagDetailsForm::autoshareClicked, this, [this] {
        // The rule reads the tag, not the checkbox, so the click has to reach the tag before the
        // rule runs.
        pushFields();
        validateAutoshareEligibility();
    });
    connect(m_form, &TagDetailsForm::personClicked, this, [this] { pushFields(); });
    connect(m_form, &TagDetailsForm::emailsEditingFinished, this, [this] {
        if (const TagPtr tag = selectedTag())
            m_form->showEmailRefusal(*tag);
        pushFields();
        validateAutoshareEligibility();
    });
    connect(m_form, &TagDetailsForm::showLogin, this, [this] { m_links->showLoginStepOnly(); });
    connect(m_form, &TagDetailsForm::showPrefs, this, [this] { m_links->showGeneralTab(); });
    connect(m_form, &TagDetailsForm::showAutoshareHelp, this, [this] { m_links->openHelpPage(AutoshareHelpPath); });

    // Either preference can change what the rule answers, so it is run again, but only for an open
    // panel: showTagEditor runs it on opening anyway.
    for (const QString &key :
         {QStringLiteral("KXCSEnableSharingCheckBox"), QStringLiteral("KXPrefGlobalAutoshareCheckBox")})
        m_observations.push_back(defaults().observe(key, [this](const platform::KeyValueChange &) {
            if (isOpen())
                validateAutoshareEligibility();
        }));
    if (m_tagGrid)
        m_observations.push_back(
            m_tagGrid->observe(QStringLiteral("selectionIndexes"), [this](const platform::KeyValueChange &) {
                // moveSelection changes the grid's selection itself and refreshes the form
                // afterwards, so its own change is passed over here.
                if (!isOpen() || m_inSync)
                    return;
                // Another tag was chosen in the grid: the editor follows it with a copy of its own.
                savedCopyOfSelected();
                notifyObservers();
                updateIconGrid();
            }));
}

// The pending copy and the observations go first, so that neither calls into an editor that is
// being taken down. The matrix loses its controller before the window is deleted, after which its
// tag() answers null.
TagEditController::~TagEditController()
{
    if (m_copyTimer)
        platform::Clock::current().cancel(m_copyTimer);
    m_observations.clear();
    m_iconMatrix->setController(nullptr);
    delete m_duplicateSheet;
    delete m_window;
}

bool TagEditController::isOpen() const
{
    return m_window->isVisible();
}

// With several tags selected, the first index decides which one is edited. The answer is null
// without a grid or a selection, and callers have to check for that.
TagPtr TagEditController::selectedTag() const
{
    if (!m_tagGrid || m_tagGrid->selectionIndexes().isEmpty())
        return nullptr;
    return m_tagGrid->tagAtIndex(m_tagGrid->selectionIndexes().first());
}

// --- Opening and moving

void TagEditController::showTagEditor()
{
    m_inSync = false;
    // Takes away the hint of the tag shown before; updateIconGrid below runs the rule and shows
    // the one that fits now.
    m_form->showHint(AutoshareEligibility::NoHint);
    if (const TagPtr tag = selectedTag())
        m_form->showTag(*tag);
    updateIconGrid();
    // Only a hidden panel is centred. One already showing stays where it is.
    if (!isOpen() && m_mainWindow) {
        // The centring leaves out the strip of the tag panel: a main window 1200 wide gives an
        // area of 1200 - 403 = 797.
        QRectF area = m_mainWindow->frame();
        area.setWidth(area.width() - KXTagPanelWidth);
        m_window->setFrame(Utilities::centerRect(m_window->frame(), area), false);
    }
    // The editor takes the keyboard, in its name, as the new-tag sheet does.
    m_window->makeKeyAndOrderFront();
    m_form->name->takeKeyboard();
    // Replaces any earlier copy, even one of the same tag, so Cancel goes back to the values as
    // they were at this call.
    copyTag();
}

// Clearing m_inSync here ends a Previous or Next step: once the copy belongs to the new tag, the
// next step may begin. Without a selected tag the copy becomes null.
void TagEditController::copyTag()
{
    const TagPtr tag = selectedTag();
    m_savedTag = tag ? tag->mutableCopy() : nullptr;
    m_inSync = false;
}

// Ids are compared so that a copy of one tag is never used for another: with a copy of tag 7 and
// tag 9 selected, tag 9 is copied on the spot. Such a copy holds the tag as it is at that moment,
// so call this before making changes that Cancel should undo.
TagPtr TagEditController::savedCopyOfSelected()
{
    const TagPtr tag = selectedTag();
    if (tag && (!m_savedTag || m_savedTag->tagId() != tag->tagId()))
        copyTag();
    return tag ? m_savedTag : nullptr;
}

void TagEditController::selectNext()
{
    moveSelection(1);
}

void TagEditController::selectPrevious()
{
    moveSelection(-1);
}

// Finishes the current tag, moves the grid's selection by step and shows the tag found there. The
// order matters, since pushFields, updateTagOrder and the contacts calls all work on whichever tag
// is selected at the time.
void TagEditController::moveSelection(int step)
{
    if (m_inSync)
        return;
    // A typed e-mail address that is none is mended, or taken out, before the editor moves on.
    if (const TagPtr tag = selectedTag(); tag && m_form->showEmailRefusal(*tag))
        return;
    m_inSync = true;
    pushFields();
    m_iconMatrix->updateTagOrder();
    // A tag without a name goes neither through the picture rule nor to the address book, as in
    // commitEditsAndUpdate.
    if (const TagPtr tag = selectedTag(); tag && !tag->name().isEmpty()) {
        applyAddressBookPictureRule(*tag);
        if (TagDetailsForm::isChecked(m_form->updateAddressBook))
            TagContactsHooks::current().updateAddressBookContactFromTag(savedCopyOfSelected().get(), *tag);
    }
    if (m_tagGrid && !m_tagGrid->selectionIndexes().isEmpty()) {
        const qsizetype index = m_tagGrid->selectionIndexes().first() + step;
        // The ends don't wrap round. From index 0 a step of -1 gives -1, and with 5 tags a step
        // from index 4 gives 5; both leave the selection as it is.
        if (index >= 0 && index < m_tagGrid->photoCount())
            m_tagGrid->setSelectionIndexes({index});
    }
    m_iconMatrix->clearSelectedIndex();
    notifyObservers();
    updateIconGrid();
    // A copy still waiting from an earlier step is dropped, so that one timer at most is pending.
    if (m_copyTimer)
        platform::Clock::current().cancel(m_copyTimer);
    // The weak pointer lets the callback end quietly if the editor has gone by the time it fires.
    m_copyTimer = platform::Clock::current().schedule(CopyDelay, [self = QPointer<TagEditController>(this)] {
        if (!self)
            return;
        // Reset before the copy, so that the id of a timer that has already fired isn't cancelled
        // later.
        self->m_copyTimer = 0;
        self->copyTag();
    });
}

// --- Fields

void TagEditController::pushFields()
{
    if (const TagPtr tag = selectedTag()) {
        // Writes to the live tag. The copy in m_savedTag stays untouched, which is what lets
        // Cancel go back.
        m_form->storeInto(*tag);
        showTagChangeInGrid();
    }
}

void TagEditController::showTagChangeInGrid()
{
    // The grid draws each tag's name and picture from the record, which announces none of its own changes.
    if (m_tagGrid)
        m_tagGrid->setNeedsDisplay(true);
}

// Goes from the tag to the form, the reverse of pushFields, and does nothing without a selected
// tag.
void TagEditController::notifyObservers()
{
    if (const TagPtr tag = selectedTag())
        m_form->showTag(*tag);
}

// Answers true on each path, so a name never holds the keyboard in its field; the useful work is
// the renaming. The grid and form are refreshed only when renameToTypedName answers true.
bool TagEditController::nameShouldEndEditing()
{
    const TagPtr tag = selectedTag();
    if (!tag)
        return true;
    if (!m_form->renameToTypedName(*tag, false))
        return true;
    showTagChangeInGrid();
    notifyObservers();
    return true;
}

void TagEditController::validateAutoshareEligibility()
{
    const TagPtr tag = selectedTag();
    m_form->showHint(tag ? AutoshareEligibility::validate(*tag) : AutoshareEligibility::NoHint);
    m_form->showConsent(tag ? AutoshareEligibility::consentText(*tag) : QString());
    // Read back from the tag after the rule has run, so the checkbox shows the flag as the rule
    // leaves it.
    if (tag)
        TagDetailsForm::setChecked(m_form->autoshare, tag->autoshare());
}

void TagEditController::applyAddressBookPictureRule(const Tag &tag)
{
    TagContactsHooks::current().applyAddressBookPictureRule(tag, defaults().integerForKey(ABImageUpdateKey));
}

// --- Closing

void TagEditController::commitEditsAndUpdate()
{
    pushFields();
    const TagPtr tag = selectedTag();
    // The fields are stored even for a nameless tag; only the contacts are left alone.
    if (!tag || tag->name().isEmpty())
        return;
    // The contacts get the earlier state beside the edited one. closePanel drops this copy, so a
    // commit has to come before the panel closes.
    const TagPtr saved = savedCopyOfSelected();
    applyAddressBookPictureRule(*tag);
    TagContactsHooks &contacts = TagContactsHooks::current();
    if (TagDetailsForm::isChecked(m_form->updateAddressBook))
        contacts.updateAddressBookContactFromTag(saved.get(), *tag);
    contacts.updateTag(saved.get(), *tag);
}

// Leaves out the tag itself and trashed ones. "Work" and "work" count as different names, and an
// empty name matches nothing, so unnamed tags don't bring up the duplicate sheet.
QList<TagPtr> TagEditController::otherTagsNamed(const TagPtr &tag)
{
    QList<TagPtr> named;
    if (!tag || tag->name().isEmpty())
        return named;
    // The same name, letter for letter: the sheet says the tags are named so.
    for (const TagPtr &other : ObjectManager::sharedManager().tags())
        if (other && other != tag && !other->trash() && other->name() == tag->name())
            named.append(other);
    return named;
}

// A null sender counts as 0, which closes without restoring or committing.
void TagEditController::close(platform::Control *sender)
{
    closeTagEditor(sender ? sender->tag() : 0);
}

// OK can return with the panel still open: on a refused e-mail address, or when the duplicate
// sheet is offered, whose actions then finish the closing. Cancel restores the tag before closing.
// For other values the edits already pushed stay in the tag, and only the temporary groups are
// cleared.
void TagEditController::closeTagEditor(int senderTag)
{
    ObjectManager &library = ObjectManager::sharedManager();
    const TagPtr tag = selectedTag();
    if (senderTag == OKTag) {
        nameShouldEndEditing();
        pushFields();
        // A typed e-mail address that is none keeps the editor open with the refusal; the tag keeps its own.
        if (tag && m_form->showEmailRefusal(*tag))
            return;
        // Comes before both the duplicate sheet and the commit, so that either gets the tag with
        // the picked face at the front of its list.
        m_iconMatrix->updateTagOrder();
        const QList<TagPtr> others = otherTagsNamed(tag);
        if (!others.isEmpty()) {
            m_duplicateSheet->offer(tag->name(), tag->image().toQImage(), others);
            // If the sheet can't be attached to the panel it is shown by itself, so the question
            // is still asked.
            if (!platform::Sheet::beginSheet(m_duplicateSheet, m_window))
                m_duplicateSheet->orderFront();
            return;
        }
        // Keeps the groups this tag uses. Closing by the other routes ends in clearTempGroups
        // instead.
        library.addTempGroupsToLibrary(tag ? tag->groups() : QList<GroupPtr>());
        commitEditsAndUpdate();
        closePanel();
        return;
    }
    if (senderTag == CancelTag && tag) {
        if (const TagPtr saved = savedCopyOfSelected()) {
            // The values go back field by field into the same tag object, which the grid also
            // draws from. A field is restored only if it is listed here, so a newly editable one
            // has to be added.
            tag->setDefaultImage(saved->defaultImage());
            tag->setName(saved->name());
            tag->setGroups(saved->groups());
            tag->setEmails(saved->emails());
            tag->setMobiles(saved->mobiles());
            tag->setStreet(saved->street());
            tag->setCity(saved->city());
            tag->setState(saved->state());
            tag->setZip(saved->zip());
            tag->setCountry(saved->country());
            tag->setNote(saved->note());
            showTagChangeInGrid();
        }
    }
    // Reached by Cancel and plain closing, and also at the end of the duplicate sheet's actions,
    // which have by then moved the edited tag's groups into the library.
    library.clearTempGroups();
    closePanel();
}

void TagEditController::closePanel()
{
    m_window->orderOut();
    m_savedTag = nullptr;
}

void TagEditController::mergeDuplicateTags()
{
    const TagPtr tag = selectedTag();
    ObjectManager &library = ObjectManager::sharedManager();
    // A chosen tag that has left the library meanwhile takes nothing: the edited tag is kept as it is.
    const TagPtr chosen = m_duplicateSheet->existingTags->selectedTag();
    // No choice, or a chosen tag that has gone, is handled as the answer to keep both tags.
    if (!chosen || !library.tags().contains(chosen)) {
        closeDuplicateTags();
        return;
    }
    if (tag) {
        // Comes before closeTagEditor below, which clears the groups that are still temporary.
        library.addTempGroupsToLibrary(tag->groups());
        library.mergeTags({tag}, chosen);
    }
    platform::Sheet::endSheet(m_duplicateSheet, 0);
    m_duplicateSheet->orderOut();
    // 0 is neither OK nor Cancel: after a merge the edited tag is neither restored nor committed
    // by itself.
    closeTagEditor(0);
}

// Keeps both tags by doing what OK does when no name clashes. It ends with 0 and not OKTag,
// because OK would find the same name again and offer the sheet once more.
void TagEditController::closeDuplicateTags()
{
    pushFields();
    if (const TagPtr tag = selectedTag())
        ObjectManager::sharedManager().addTempGroupsToLibrary(tag->groups());
    platform::Sheet::endSheet(m_duplicateSheet, 0);
    m_duplicateSheet->orderOut();
    commitEditsAndUpdate();
    closeTagEditor(0);
}

// Keeps the groups and commits like closeDuplicateTags, but leaves the sheet and the panel as they
// are.
void TagEditController::selectNewTag()
{
    if (const TagPtr tag = selectedTag())
        ObjectManager::sharedManager().addTempGroupsToLibrary(tag->groups());
    commitEditsAndUpdate();
}

// --- Faces

void TagEditController::changePrimaryIconUsingIndex(unsigned index)
{
    const TagPtr tag = selectedTag();
    // The index counts the faces shown, without trashed ones, just as the matrix numbers its
    // cells.
    const QList<BoxPtr> faces = m_iconMatrix->shownFaces();
    if (!tag || int(index) >= faces.size())
        return;
    const QImage picture = faces.at(index)->flippedImageByReferencingFile().toQImage();
    // The cross-fade runs only when the picture well can be seen; otherwise the new picture is set
    // at once.
    if (platform::View *well = m_form->image; well->window() && well->window()->isVisible()) {
        m_fadeInView = new KXTagAnimView(well->frame());
        m_fadeInView->setImage(picture);
        m_fadeInView->setAlpha(0);
        m_fadeInView->useScaling(true);
        well->superview()->addSubview(m_fadeInView);
        Animator animator(CrossFadeDuration, platform::Animation::Linear);
        animator.setFrameRate(30);
        animator.setAnimationController(this);
        // The fade has to be over when this returns, as the view it works on is deleted next.
        // Meanwhile the animator calls updateAnimation.
        animator.startAnimation();
        delete m_fadeInView;
        m_fadeInView = nullptr;
    }
    // Set after the fade, so that the old picture stays in the well beneath the one fading in.
    tag->setKeyBox(faces.at(index));
    notifyObservers();
    m_iconMatrix->setNeedsDisplay(true);
}

// Progress is used directly as opacity, so 0.25 shows the new picture at a quarter. Outside a fade
// there is no view, and the call does nothing.
void TagEditController::updateAnimation(float progress)
{
    if (!m_fadeInView)
        return;
    m_fadeInView->setAlpha(progress);
    m_fadeInView->display();
}

void TagEditController::updateIconGrid()
{
    layOutIconGrid();
    validateAutoshareEligibility();
}

void TagEditController::layOutIconGrid()
{
    const TagPtr tag = selectedTag();
    if (!tag || tag->boxCount() == 0) {
        m_iconMatrix->setHidden(true);
        return;
    }
    // For a width of 420, (420 - 64) / 64 rounds down to 5 columns, and the 100 left over give a
    // spacing of 20. With 12 faces that makes (12 + 4) / 5 = 3 rows, and a frame of 5 * 84 = 420
    // by 3 * 74 = 222.
    const double width = m_scrollView->contentSize().width();
    // At least one column, however narrow the panel.
    const int columns = std::max(1, int(std::floor((width - IconSide) / IconSide)));
    const int count = tag->boxCount();
    const int rows = (count + columns - 1) / columns;
    const double spacing = std::max(0.0, (width - IconSide * columns) / columns);
    const QList<BoxPtr> faces = m_iconMatrix->shownFaces();
    // Fewer faces than columns get only as many cells as there are faces: 3 faces make 3 cells in
    // a row, while the spacing stays that of the full 5 columns.
    const int shownColumns = std::min<int>(columns, int(faces.size()));
    const QRectF frame(0, 0, columns * (IconSide + spacing), rows * (IconSide + IconSpacing));
    m_iconView->setFrame(frame);
    m_iconMatrix->setFrame(frame);
    m_iconMatrix->renewRows(rows, shownColumns);
    m_iconMatrix->setCellSize(QSizeF(IconSide, IconSide));
    m_iconMatrix->setIntercellSpacing(QSizeF(spacing, IconSpacing));
    // Cells after the last face are given an empty image, so no picture from an earlier layout
    // stays in them: 12 faces in 15 cells blank cells 12 to 14.
    for (int cell = 0; cell < rows * shownColumns; ++cell)
        m_iconMatrix->setImageAt(
            cell, cell < faces.size() ? faces.at(cell)->flippedImageByReferencingFile().toQImage() : QImage());
    m_iconMatrix->setHidden(false);
}
