#pragma once

#include <TagEditController.h>

#include <QString>

#include <memory>

struct GridPlaces;
class NewTagController;
class TagViewDelegate;
namespace platform {
class TokenFieldDelegate;
} // namespace platform

// The tag editor and the new-tag sheet of the program, made once with the main window: the tagging
// controller opens the sheet for every new tag, and the tag-info command and the tag grid open the editor.
// Their token fields complete from the contacts through the program's token-field delegate.
class TagSheets
{
public:
    // Made over the window and its tag grid, for the tagging controller. The auto-share help of the editor and
    // of the new-tag sheet, their Sign In... and their Preferences... open what `links` opens; their token fields
    // complete from the contacts.
    TagSheets(const GridPlaces &places, TagViewDelegate *tagging, TagEditController::Links &links,
              platform::TokenFieldDelegate &contacts);
    ~TagSheets();

    NewTagController *newTagController() const { return m_newTag.get(); }
    TagEditController *tagEditController() const { return m_editor.get(); }

    // The Tags menu's editor, on the tag selected in the tag grid (nothing without one).
    void showTagEditor();
    // What `--show` opens: the editor on the tag of that name, the new-tag sheet for the first face that
    // waits for a name (or a tag of no faces), and the duplicate chooser for a new tag named like the
    // library's first tag.
    bool showTagEditorForName(const QString &name);
    bool showNewTagSheet(const QString &name = QString());
    bool showDuplicateChooser();

private:
    TagViewDelegate *m_tagging;
    // Outlives the sheets, whose fields refer to it until they go.
    platform::TokenFieldDelegate &m_tokens;
    std::unique_ptr<NewTagController> m_newTag;
    std::unique_ptr<TagEditController> m_editor;
};
