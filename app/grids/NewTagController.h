#pragma once

#include "AutoshareEligibility.h"

#include <ObserverToken.h>
#include <Tag.h>

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class DuplicateTagSheet;
class TagDetailsForm;
class TagSheetWindow;
class TagViewDelegate;
namespace platform {
class Window;
}

// The sheet that asks for the details of a tag made from newly named faces: its name, groups, e-mail
// addresses, the person and auto-share boxes, over the main window. While it is open the tag is not in the
// library; the tagging controller adds it, or not, by the code the sheet ends with. A name that begins like
// existing tags' names leads to the duplicate sheet, which merges the new tag into one of them or keeps it.
class NewTagController : public QObject
{
    Q_OBJECT

public:
    // The codes the sheets end with.
    enum ReturnCode { Cancelled = 0, Accepted = 1, SimilarNamesFound = 2, Merged = 3, Kept = 4 };
    static constexpr int OKTag = 1;

    // The sheets hang from the main window (none: they open as panels of their own).
    explicit NewTagController(platform::Window *mainWindow);
    ~NewTagController() override;

    // Opens the sheet for the new tag that goes into the tag grid's gap (-1: after the others); the gap goes
    // back to the delegate each time one of the sheets ends.
    void showWindowWithTag(const TagPtr &tag, TagViewDelegate *delegate, qsizetype gap = -1);
    TagPtr tag() const { return m_tag; }
    // Shows the tag's values in the fields, or empties them.
    void setTag(const TagPtr &tag);

    // --- Actions
    // Sender tag 1 is OK, any other Cancel.
    void close(int senderTag);
    void mergeDuplicateTags();
    void closeDuplicateTagSheet();
    // The name field's editing ends: fills the tag from the address book or a tag of that name.
    bool nameShouldEndEditing();
    void autoshareClicked();
    void validateAutoshareEligibility();

    // The library's tags whose names begin with the text, ignoring case and diacritics; none for an empty text.
    static QList<TagPtr> tagsWhoseNameBeginsWith(const QString &text);

    TagSheetWindow *window() const { return m_window; }
    TagDetailsForm *form() const { return m_form; }
    DuplicateTagSheet *duplicateTagWindow() const { return m_duplicateSheet; }
    bool sheetIsOpen() const;
    bool duplicateSheetIsOpen() const;

private:
    void pushFields();
    void endSheet(platform::Window *sheet, int returnCode);
    void beginSheet(platform::Window *sheet);

    QPointer<platform::Window> m_mainWindow;
    TagSheetWindow *m_window;
    TagDetailsForm *m_form;
    DuplicateTagSheet *m_duplicateSheet;
    TagViewDelegate *m_delegate = nullptr;
    qsizetype m_gap = -1;
    TagPtr m_tag;
    std::vector<platform::ObserverToken> m_observations;
};
