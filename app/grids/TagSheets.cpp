#include "TagSheets.h"

#include "AppController.h"
#include "GridPlaces.h"
#include "MainGrids.h"
#include "MenuCommands.h"
#include "PreferencesGuideService.h"

#include <ContextMenus.h>
#include <NewTagController.h>
#include <ObjectManager.h>
#include <TagDetailsForm.h>
#include <TagEditController.h>
#include <TagEditMatrix.h>
#include <TagView.h>
#include <TagViewDelegate.h>

#include <QLineEdit>

TagSheets::TagSheets(AppController *controller, const GridPlaces &places)
    : m_controller(controller)
    , m_tokens(*controller)
{
    m_newTag = std::make_unique<NewTagController>(places.window);
    m_editor = std::make_unique<TagEditController>(places.window, qobject_cast<TagView *>(places.tagView),
                                                   static_cast<TagEditController::Links *>(this));
    m_newTag->form()->setTokenDelegate(&m_tokens);
    m_editor->form()->setTokenDelegate(&m_tokens);
    m_editor->iconMatrix()->setContextMenu(ContextMenus::tagEditorMenu(*m_editor->iconMatrix()));
    // The new-tag sheet's "?", Sign In... and Preferences... open what the editor's do.
    TagDetailsForm *sheetForm = m_newTag->form();
    QObject::connect(sheetForm, &TagDetailsForm::showAutoshareHelp, m_newTag.get(),
                     [this] { openHelpPage(TagEditController::AutoshareHelpPath); });
    QObject::connect(sheetForm, &TagDetailsForm::showLogin, m_newTag.get(), [this] { showLoginStepOnly(); });
    QObject::connect(sheetForm, &TagDetailsForm::showPrefs, m_newTag.get(), [this] { showGeneralTab(); });
    if (MainGrids *views = controller->grids(); views && views->tagViewDelegate())
        views->tagViewDelegate()->setNewTagSheet(
            [this](const TagPtr &tag, TagViewDelegate *delegate) { m_newTag->showWindowWithTag(tag, delegate); });
}

void TagSheets::openHelpPage(const QString &path)
{
    if (MenuCommands *commands = m_controller->menuCommands())
        commands->openHelpPage(path);
}

void TagSheets::showLoginStepOnly()
{
    if (PreferencesService *preferences = m_controller->services().preferences.get())
        preferences->showLoginStepOnly();
}

void TagSheets::showGeneralTab()
{
    PreferencesGuideService::showPreferences(m_controller, QStringLiteral("general"));
}

TagSheets::~TagSheets()
{
    if (MainGrids *views = m_controller->grids(); views && views->tagViewDelegate())
        views->tagViewDelegate()->setNewTagSheet({});
}

void TagSheets::showTagEditor()
{
    if (m_editor->selectedTag())
        m_editor->showTagEditor();
}

bool TagSheets::showTagEditorForName(const QString &name)
{
    const TagPtr tag = ObjectManager::sharedManager().tagForName(name);
    MainGrids *views = m_controller->grids();
    if (!tag || !views || !views->tagViewDelegate())
        return false;
    views->tagViewDelegate()->selectTagInTagGrid(tag);
    if (m_editor->selectedTag() != tag)
        return false;
    m_editor->showTagEditor();
    return true;
}

bool TagSheets::showNewTagSheet(const QString &name)
{
    MainGrids *views = m_controller->grids();
    TagViewDelegate *tagging = views ? views->tagViewDelegate() : nullptr;
    if (!tagging)
        return false;
    QList<BoxPtr> faces;
    for (const BoxPtr &box : ObjectManager::sharedManager().boxes())
        if (!box->isTagged() && !box->trash() && !box->imageBeingCreated()) {
            faces.append(box);
            break;
        }
    // The sheet as the tagging controller opens it, so that OK adds the tag as it would.
    const TagPtr tag = Tag::createWithBoxes(faces);
    tag->setName(name);
    tagging->setLastTagSelected(nullptr);
    tagging->setLastTagCreated(tag);
    m_newTag->showWindowWithTag(tag, tagging);
    return true;
}

bool TagSheets::showDuplicateChooser()
{
    const ObjectManager::TagList &tags = ObjectManager::sharedManager().tags();
    if (tags.isEmpty() || !showNewTagSheet(tags.first()->name().left(1)))
        return false;
    m_newTag->close(NewTagController::OKTag);
    return m_newTag->duplicateSheetIsOpen();
}
