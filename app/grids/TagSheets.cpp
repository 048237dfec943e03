/*
 * Makes the tag editor and the new-tag sheet, joins both to the same links and contact completion,
 * and lends the tagging controller a callback that opens the sheet. The show methods drive the
 * same two sheets and return false when there is nothing to open.
 */
#include "TagSheets.h"

#include "GridPlaces.h"

#include <ContextMenus.h>
#include <NewTagController.h>
#include <ObjectManager.h>
#include <TagDetailsForm.h>
#include <TagEditController.h>
#include <TagEditMatrix.h>
#include <TagView.h>
#include <TagViewDelegate.h>

#include <QLineEdit>

TagSheets::TagSheets(const GridPlaces &places, TagViewDelegate *tagging, TagEditController::Links &links,
                     platform::TokenFieldDelegate &contacts)
    : m_tagging(tagging)
    , m_tokens(contacts)
{
    m_newTag = std::make_unique<NewTagController>(places.window);
    m_editor = std::make_unique<TagEditController>(places.window, qobject_cast<TagView *>(places.tagView), &links);
    m_newTag->form()->setTokenDelegate(&m_tokens);
    m_editor->form()->setTokenDelegate(&m_tokens);
    m_editor->iconMatrix()->setContextMenu(ContextMenus::tagEditorMenu(*m_editor->iconMatrix()));
    // The new-tag sheet's "?", Sign In... and Preferences... open what the editor's do.
    TagDetailsForm *sheetForm = m_newTag->form();
    // The sheet is the context of these connections, so they end with it. The links are captured
    // by reference and must outlive the sheet.
    QObject::connect(sheetForm, &TagDetailsForm::showAutoshareHelp, m_newTag.get(),
                     [&links] { links.openHelpPage(TagEditController::AutoshareHelpPath); });
    QObject::connect(sheetForm, &TagDetailsForm::showLogin, m_newTag.get(), [&links] { links.showLoginStepOnly(); });
    QObject::connect(sheetForm, &TagDetailsForm::showPrefs, m_newTag.get(), [&links] { links.showGeneralTab(); });
    // The callback captures this object, so the destructor has to clear it before the sheets go.
    if (m_tagging)
        m_tagging->setNewTagSheet([this](const TagPtr &tag, qsizetype gap, TagViewDelegate *delegate) {
            m_newTag->showWindowWithTag(tag, delegate, gap);
        });
}

TagSheets::~TagSheets()
{
    if (m_tagging)
        m_tagging->setNewTagSheet({});
}

void TagSheets::showTagEditor()
{
    if (m_editor->selectedTag())
        m_editor->showTagEditor();
}

bool TagSheets::showTagEditorForName(const QString &name)
{
    const TagPtr tag = ObjectManager::sharedManager().tagForName(name);
    if (!tag || !m_tagging)
        return false;
    m_tagging->selectTagInTagGrid(tag);
    // The editor takes its tag from the grid's selection. A tag the grid does not list cannot be
    // selected there, and the editor would open on another one.
    if (m_editor->selectedTag() != tag)
        return false;
    m_editor->showTagEditor();
    return true;
}

bool TagSheets::showNewTagSheet(const QString &name)
{
    TagViewDelegate *tagging = m_tagging;
    if (!tagging)
        return false;
    QList<BoxPtr> faces;
    // Stops at the first face that is unnamed, not in the trash and has its picture. With none the
    // list stays empty.
    for (const BoxPtr &box : ObjectManager::sharedManager().boxes())
        if (!box->isTagged() && !box->trash() && !box->imageBeingCreated()) {
            faces.append(box);
            break;
        }
    // The sheet as the tagging controller opens it, so that OK adds the tag as it would.
    const TagPtr tag = Tag::createWithBoxes(faces);
    tag->setName(name);
    // Set before the sheet opens, because newTagSheetDidEnd adds the last created tag to the
    // library.
    tagging->setLastTagSelected(nullptr);
    tagging->setLastTagCreated(tag);
    m_newTag->showWindowWithTag(tag, tagging);
    return true;
}

bool TagSheets::showDuplicateChooser()
{
    const ObjectManager::TagList &tags = ObjectManager::sharedManager().tags();
    // For a first tag "Anna" the sheet opens with "A".
    if (tags.isEmpty() || !showNewTagSheet(tags.first()->name().left(1)))
        return false;
    m_newTag->close(NewTagController::OKTag);
    return m_newTag->duplicateSheetIsOpen();
}
