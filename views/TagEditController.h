#pragma once

#include "AutoshareEligibility.h"

#include <AnimationController.h>
#include <Clock.h>
#include <KXHUDWindow.h>
#include <ObserverToken.h>
#include <Tag.h>

#include <QObject>
#include <QPointer>

#include <vector>

class DuplicateTagSheet;
class KXFlippedView;
class KXTagAnimView;
class TagDetailsForm;
class TagEditMatrix;
class TagSheetWindow;
class TagView;
namespace platform {
class ScrollView;
class Window;
} // namespace platform

// The tag editor: a floating dark panel that edits the tag selected in the tag grid (its name, groups,
// contact fields, the person and auto-share flags, its picture and faces). Edits go into the tag; Cancel puts
// back the name, picture and contact fields from a copy taken when editing began, OK commits them to the
// contacts (and, on request, the address book). A name that another tag has leads to the duplicate sheet,
// which merges the edited tag into that one or keeps both.
class TagEditController : public QObject,
                          public KXHUDWindowCloseTarget,
                          public platform::WindowDelegate,
                          public AnimationController
{
    Q_OBJECT

public:
    static constexpr double KXTagPanelWidth = 403.0;
    static constexpr double CopyDelay = 0.1;
    static constexpr double CrossFadeDuration = 0.5;
    static constexpr double IconSide = 64.0;
    static constexpr double IconSpacing = 10.0;
    static constexpr int OKTag = 1, CancelTag = 2;
    inline static const QString AutoshareHelpPath = QStringLiteral("/help/desktop/sharing/#automatic-sharing");

    // What the editor opens elsewhere in the program. Each does nothing unless the program gives it a way.
    class Links
    {
    public:
        virtual ~Links() = default;
        virtual void showLoginStepOnly() { }
        virtual void showGeneralTab() { }
        virtual void openHelpPage(const QString &) { }
    };

    // `links` (not owned; none: the editor opens nothing elsewhere) must outlive the editor.
    TagEditController(platform::Window *mainWindow, TagView *tagGrid, Links *links = nullptr);
    ~TagEditController() override;

    // --- Opening and moving
    void showTagEditor();
    // The tag selected in the tag grid: the one being edited.
    TagPtr selectedTag() const;
    TagPtr savedTag() const { return m_savedTag; }
    void copyTag();
    void selectNext();
    void selectPrevious();
    bool inSync() const { return m_inSync; }

    // --- Closing: sender tag 1 OK, 2 Cancel, anything else closes without restoring or committing
    void closeTagEditor(int senderTag);
    void close(platform::Control *sender) override;
    void commitEditsAndUpdate();
    // The duplicate sheet's actions.
    void mergeDuplicateTags();
    void closeDuplicateTags();
    void selectNewTag();
    // The tags other than the edited one named exactly like it.
    static QList<TagPtr> otherTagsNamed(const TagPtr &tag);

    // --- Fields
    bool nameShouldEndEditing();
    void validateAutoshareEligibility();
    // Shows the tag's values again after they changed behind the fields.
    void notifyObservers();
    void applyAddressBookPictureRule(const Tag &tag);

    // --- Faces
    void changePrimaryIconUsingIndex(unsigned index);
    void updateIconGrid();
    void updateAnimation(float progress) override;

    TagSheetWindow *window() const { return m_window; }
    TagDetailsForm *form() const { return m_form; }
    TagEditMatrix *iconMatrix() const { return m_iconMatrix; }
    platform::ScrollView *scrollView() const { return m_scrollView; }
    DuplicateTagSheet *duplicateTag() const { return m_duplicateSheet; }
    bool isOpen() const;

private:
    void moveSelection(int step);
    void pushFields();
    void showTagChangeInGrid();
    void closePanel();
    // The icon grid's cells and size for the selected tag's faces, without running the automatic-sharing rule.
    void layOutIconGrid();
    // The saved copy when it belongs to the edited tag; else a fresh copy of it.
    TagPtr savedCopyOfSelected();

    QPointer<platform::Window> m_mainWindow;
    QPointer<TagView> m_tagGrid;
    Links m_noLinks;
    Links *m_links;
    TagSheetWindow *m_window;
    TagDetailsForm *m_form;
    platform::ScrollView *m_scrollView;
    KXFlippedView *m_iconView;
    TagEditMatrix *m_iconMatrix;
    DuplicateTagSheet *m_duplicateSheet;
    KXTagAnimView *m_fadeInView = nullptr;
    TagPtr m_savedTag;
    bool m_inSync = false;
    platform::Clock::TimerId m_copyTimer = 0;
    std::vector<platform::ObserverToken> m_observations;
};
