/*
 * Runs the sheet that completes a newly named tag, and the second sheet that follows when other
 * tags have similar names. The tag is the shared state: the form's fields are pushed into it, and
 * hints, consent text and the autoshare box are then shown from it, so a push has to come before a
 * validation. OK either accepts the tag or offers the similar ones, to merge into one of them or
 * keep the new tag. Each sheet that ends is reported to the delegate with a return code and the
 * gap given at opening.
 */
#include "NewTagController.h"

#include "ButtonPlace.h"
#include "DuplicateTagMatrix.h"
#include "DuplicateTagSheet.h"
#include "KXTagImageView.h"
#include "TagDetailsForm.h"
#include "TagSheetWindow.h"
#include "TagTokenField.h"
#include "TagView.h"
#include "TagViewDelegate.h"
#include <TagContactsHooks.h>
#include <TagNameLookup.h>

#include <DiacriticFolding.h>
#include <HUDButton.h>
#include <ObjectManager.h>
#include <Sheet.h>
#include <UserDefaults.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const QString ABImageUpdateKey = QStringLiteral("KXPrefABImageUpdateIndex");

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

} // namespace

NewTagController::NewTagController(platform::Window *mainWindow)
    : m_mainWindow(mainWindow)
    , m_window(new TagSheetWindow(QSizeF(460, 250), QString(), false))
    , m_form(new TagDetailsForm(TagDetailsForm::NewTagFields))
    , m_duplicateSheet(new DuplicateTagSheet({[this] { mergeDuplicateTags(); }, [this] { closeDuplicateTagSheet(); }}))
{
    m_window->setDraggable(false);
    auto *column = new QVBoxLayout(m_window->body());
    column->setContentsMargins(0, 0, 0, 0);
    // The layout makes the form a child of the window's body, so the destructor has no delete of
    // its own for it.
    column->addWidget(m_form, 1);
    auto *buttons = new QHBoxLayout;
    const auto [cancel, cancelPlace] = ButtonPlace::pushButton(tr("Cancel"));
    const auto [ok, okPlace] = ButtonPlace::pushButton(tr("OK"));
    m_window->setDefaultButton(ok);
    buttons->addStretch(1);
    buttons->addWidget(cancelPlace);
    buttons->addWidget(okPlace);
    column->addLayout(buttons);
    // A sheet as tall as its fields, buttons and the hints shown, with a frame that sets it off from the window
    // it hangs from.
    m_window->setDrawsFrame(true);
    m_window->setFitsBody(true);
    for (const TagDetailsForm::PlacedView &placed : m_form->placedViews())
        m_window->placeView(placed.view, placed.place, placed.inset);
    for (ButtonPlace *place : {cancelPlace, okPlace})
        m_window->placeView(place->button(), place, ButtonPlace::Margin);

    ok->setAction([this](platform::Control *) { close(OKTag); });
    cancel->setAction([this](platform::Control *) { close(0); });
    m_window->setCloseAction([this] { close(0); });
    connect(m_form, &TagDetailsForm::nameEditingFinished, this, [this] { nameShouldEndEditing(); });
    connect(m_form, &TagDetailsForm::personTaken, this, [this](const TagContactsHooks::Person &person) {
        if (!m_tag)
            return;
        // What was typed goes into the tag before the person's details do, because showTag() then
        // refills the form from the tag and would drop anything not yet stored.
        pushFields();
        TagNameLookup::fillFromPerson(*m_tag, person);
        m_tag->setName(person.fullName());
        m_tag->setContactCard(person.card);
        m_form->showTag(*m_tag);
        validateAutoshareEligibility();
    });
    connect(m_form, &TagDetailsForm::autoshareClicked, this, [this] { autoshareClicked(); });
    connect(m_form, &TagDetailsForm::personClicked, this, [this] {
        pushFields();
        validateAutoshareEligibility();
    });
    connect(m_form, &TagDetailsForm::emailsEditingFinished, this, [this] {
        // The answer is not used here: leaving the field just shows the refusal, and it is close()
        // that holds the sheet open for it.
        if (m_tag)
            m_form->showEmailRefusal(*m_tag);
        pushFields();
        validateAutoshareEligibility();
    });
    for (const QString &key :
         {QStringLiteral("KXCSEnableSharingCheckBox"), QStringLiteral("KXPrefGlobalAutoshareCheckBox")})
        m_observations.push_back(
            defaults().observe(key, [this](const platform::KeyValueChange &) { validateAutoshareEligibility(); }));
}

NewTagController::~NewTagController()
{
    // The observers call validateAutoshareEligibility(), which uses the form, so they go before
    // the windows are deleted.
    m_observations.clear();
    delete m_duplicateSheet;
    delete m_window;
}

bool NewTagController::sheetIsOpen() const
{
    return m_window->isVisible();
}

bool NewTagController::duplicateSheetIsOpen() const
{
    return m_duplicateSheet->isVisible();
}

void NewTagController::showWindowWithTag(const TagPtr &tag, TagViewDelegate *delegate, qsizetype gap)
{
    // Clears the hint of an earlier showing. With a null tag nothing later would, as setTag() then
    // returns before validating.
    m_form->showHint(AutoshareEligibility::NoHint);
    m_delegate = delegate;
    m_gap = gap;
    // A name typed before the sheet opened (on the face itself) fills the other fields as typing it here does.
    if (tag && !tag->name().isEmpty()) {
        const QString name = tag->name();
        // The lookup meets a tag without a name, as when the name is typed into an empty field.
        // The name is put back afterwards, whatever the lookup did to it.
        tag->setName(QString());
        TagNameLookup::lookUp(*tag, name, true);
        tag->setName(name);
    }
    setTag(tag);
    beginSheet(m_window);
    m_form->name->takeKeyboard();
    // A name that several people share: they are offered at once, to take one.
    if (tag && !tag->name().isEmpty() && tag->contactCard().isEmpty())
        m_form->offerPeopleFor(tag->name());
}

void NewTagController::setTag(const TagPtr &tag)
{
    m_tag = tag;
    if (!tag) {
        // A fresh tag, made just for this call, blanks the fields.
        m_form->showTag(*Tag::create());
        return;
    }
    m_form->showTag(*tag);
    validateAutoshareEligibility();
}

void NewTagController::pushFields()
{
    if (m_tag)
        m_form->storeInto(*m_tag);
}

// Reads the tag and not the form, so callers push edited fields first. Without a tag it clears
// both the hint and the consent text.
void NewTagController::validateAutoshareEligibility()
{
    if (!m_tag) {
        m_form->showHint(AutoshareEligibility::NoHint);
        m_form->showConsent(QString());
        return;
    }
    m_form->showHint(AutoshareEligibility::validate(*m_tag));
    m_form->showConsent(AutoshareEligibility::consentText(*m_tag));
    TagDetailsForm::setChecked(m_form->autoshare, m_tag->autoshare());
}

void NewTagController::autoshareClicked()
{
    // The click has to reach the tag first: the validation sets the box from the tag and would
    // otherwise turn it back.
    pushFields();
    validateAutoshareEligibility();
}

// Answers true in every case, so the name field can always be left. The form is refilled only when
// the typed name changed the tag.
bool NewTagController::nameShouldEndEditing()
{
    if (!m_tag)
        return true;
    if (!m_form->renameToTypedName(*m_tag, true))
        return true;
    m_form->showTag(*m_tag);
    validateAutoshareEligibility();
    return true;
}

// Compares folded names, so "jo" finds both "John" and "Jörg". It works in one direction: "Anna"
// finds "Anna Maria", but not the other way round. Tags in the trash are left out, and a tag whose
// own name is passed can be among the results.
QList<TagPtr> NewTagController::tagsWhoseNameBeginsWith(const QString &text)
{
    QList<TagPtr> found;
    // An empty name begins every name; it names no tag, so it offers none.
    if (text.isEmpty())
        return found;
    const QString prefix = platform::foldCaseAndDiacritics(text);
    for (const TagPtr &tag : ObjectManager::sharedManager().tags())
        if (tag && !tag->trash() && platform::foldCaseAndDiacritics(tag->name()).startsWith(prefix))
            found.append(tag);
    return found;
}

// Any sender other than OKTag cancels. With no tag held the sheet just ends as cancelled and the
// library is not touched.
void NewTagController::close(int senderTag)
{
    if (!m_tag) {
        endSheet(m_window, Cancelled);
        return;
    }
    ObjectManager &library = ObjectManager::sharedManager();
    if (senderTag != OKTag) {
        library.clearTempGroups();
        // Let go before endSheet(), which calls the delegate, so the delegate finds the controller
        // already done with this tag.
        m_tag = nullptr;
        endSheet(m_window, Cancelled);
        return;
    }
    // OK ends the editing of the name field first. A typed e-mail address that is none keeps the sheet open
    // with the refusal, until the user mends it or cancels.
    nameShouldEndEditing();
    // Follows the renaming, which may refill the form from the tag; the fields are then stored as
    // the form shows them.
    pushFields();
    if (m_form->showEmailRefusal(*m_tag))
        return;
    // Searched after the renaming, so it uses the final name. The new tag matches its own name and
    // is taken out. An unnamed tag finds nothing and goes straight to being accepted.
    QList<TagPtr> similar = tagsWhoseNameBeginsWith(m_tag->name());
    similar.removeAll(m_tag);
    const QList<GroupPtr> groups = m_tag->groups();
    if (similar.isEmpty()) {
        TagContactsHooks &contacts = TagContactsHooks::current();
        contacts.addContactFromTag(*m_tag);
        // The user's own picture of the person stays when they asked for that, as in the tag editor.
        if (!m_tag->name().isEmpty())
            contacts.applyAddressBookPictureRule(*m_tag, defaults().integerForKey(ABImageUpdateKey));
        library.addTempGroupsToLibrary(groups);
        m_tag = nullptr;
        endSheet(m_window, Accepted);
        return;
    }
    // The tag stays held here, because both answers of the chooser still need it. The groups are
    // handed over now, since neither answer does that later. The first sheet ends before the
    // second begins, so the delegate hears SimilarNamesFound and afterwards Merged or Kept, with
    // the same gap.
    m_duplicateSheet->offer(m_tag->name(), m_tag->image().toQImage(), similar);
    library.addTempGroupsToLibrary(groups);
    endSheet(m_window, SimilarNamesFound);
    beginSheet(m_duplicateSheet);
}

void NewTagController::mergeDuplicateTags()
{
    // The chosen tag may have left the library while the chooser was open: the faces then keep the new tag rather
    // than go into one that is gone.
    const TagPtr chosen = m_duplicateSheet->existingTags->selectedTag();
    if (!chosen || !ObjectManager::sharedManager().tags().contains(chosen)) {
        closeDuplicateTagSheet();
        return;
    }
    if (m_tag)
        ObjectManager::sharedManager().mergeTags({m_tag}, chosen);
    endSheet(m_duplicateSheet, Merged);
}

// Keeps the new tag beside the similar ones. Its contact is added here and not in close(), because
// a merge could still have followed; a merged tag gets none.
void NewTagController::closeDuplicateTagSheet()
{
    if (m_tag && !m_tag->name().isEmpty())
        TagContactsHooks::current().addContactFromTag(*m_tag);
    endSheet(m_duplicateSheet, Kept);
}

void NewTagController::beginSheet(platform::Window *sheet)
{
    // A sheet that cannot be attached to the main window opens as a window of its own.
    if (!platform::Sheet::beginSheet(sheet, m_mainWindow))
        sheet->makeKeyAndOrderFront();
}

void NewTagController::endSheet(platform::Window *sheet, int returnCode)
{
    platform::Sheet::endSheet(sheet, returnCode);
    // Also hides a sheet that beginSheet() had to open as an ordinary window. The delegate is
    // called after that, when the sheet is no longer on screen, and may be null.
    sheet->orderOut();
    if (m_delegate)
        m_delegate->newTagSheetDidEnd(returnCode, m_gap);
}
