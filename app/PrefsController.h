#pragma once

#include "SlideshowSheetMapping.h"

#include <ObserverToken.h>
#include <Photo.h>
#include <Tag.h>
#include <Window.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AppController;
class PrefsWindow;
class SharingAccountPane;
class SharingAccountService;
class SlideshowController;
class SlideshowSurface;
class SlideshowTemplate;
class QAbstractButton;
class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolBar;
class QVBoxLayout;
class QWidget;
namespace platform {
class ArrayController;
class Pasteboard;
} // namespace platform

// The preferences window: four panes chosen from a toolbar (General, Personal, the sharing account pane and
// Slideshow), the sheet that creates or edits saved slideshow settings, and the Slideshow pane's live
// preview, and the smart-slideshow sheet. Made once, hidden and shown. Its controls edit the user's defaults directly,
// and follow changes made to the defaults elsewhere.
//
//   PrefsController.cpp           the window, the toolbar, the pane switch, General and Personal
//   PrefsControllerSlideshow.cpp  the Slideshow pane, its preview and the settings sheet
//   PrefsControllerSmartSlideshow.cpp  the smart-slideshow sheet
class PrefsController : public QObject, public platform::WindowDelegate
{
    Q_OBJECT

public:
    inline static const QString ToolbarGeneral = QStringLiteral("TOOLBAR_GENERAL");
    inline static const QString ToolbarPersonal = QStringLiteral("TOOLBAR_PERSONAL");
    inline static const QString ToolbarSharing = QStringLiteral("TOOLBAR_SHARING");
    inline static const QString ToolbarSlideshow = QStringLiteral("TOOLBAR_SLIDESHOW");
    // The most photos the live preview plays.
    static constexpr int PreviewPhotoLimit = 5;

    // appCtrl may be null (tests); the account pane talks to the sharing service.
    PrefsController(AppController *appCtrl, SharingAccountService &sharing);
    ~PrefsController() override;

    AppController *appCtrl() const { return m_appCtrl; }
    PrefsWindow *window() const { return m_window; }

    // --- Panes
    // The toolbar's action: shows its pane, animating the window.
    void setPrefView(QAction *item);
    void setPrefViewByIdentifier(const QString &identifier, bool displayWindow);
    // Shows the General pane; a hidden window is centred and shown.
    void showGeneralTab();
    // The Preferences command: centres the window when it is not on screen and shows it.
    void showWindow();
    QString shownPaneIdentifier() const { return m_shownIdentifier; }
    QWidget *paneForIdentifier(const QString &identifier) const;
    QString labelForIdentifier(const QString &identifier) const;
    static QStringList toolbarItemIdentifiers();

    // --- Sharing
    void enableSharingOnStartup();
    SharingAccountPane *sharingPane() const { return m_sharingPane; }

    // --- General pane
    // The reset button: the getting-started guide from the start again.
    void resetGuide();
    // Called after a reset, so that the running guide follows it (the program's guide watches the faces).
    void setGuideResetFollower(std::function<void()> follow) { m_guideWasReset = std::move(follow); }

    // --- Personal pane
    // Points the pane at the library tag named s (an empty s matches no named tag).
    void changeTagName(const QString &name);
    TagPtr personalTag() const { return m_personalTag; }

    // --- Slideshow pane
    // Chooses a saved setting: the list's selected row when fromList, else "KXDefaultSlideshow".
    void selectSlideshow(bool fromList);
    // Opens the settings sheet for a new entry or for the selected one.
    void showSlideshowCustomSheet(bool newEntry);
    // OK (true) or Cancel; false when the sheet stays open (a missing name).
    bool closeSlideshowCustomSheet(bool ok);
    void slideshowTypeChanged();
    void slideshowTransitionChanged();
    // The Transitions command: the Slideshow pane with the settings sheet open on the transition of the setting in
    // use, or, when that is the built-in one, which cannot be edited, of its copy under a name of its own, which
    // OK makes the setting in use.
    void showTransitionSettings();
    // "My Slideshow", numbered when a saved setting has that name.
    static QString unusedSlideshowName();
    bool addingNewSlideshowEntry() const { return m_addingNewSlideshowEntry; }
    // Up to PreviewPhotoLimit distinct photos of the library, in its order, trashed ones left out.
    static QList<PhotoPtr> previewPhotos();
    bool previewRunning() const;
    int previewPhotoCount() const;
    void stopPreview();
    // Makes the surface the preview draws on inside its frame; the program's is the slideshow view.
    using PreviewSurfaceMaker = std::function<std::shared_ptr<SlideshowSurface>(QWidget *frame)>;
    void setPreviewSurfaceMaker(PreviewSurfaceMaker make) { m_makePreviewSurface = std::move(make); }

    // --- Smart-slideshow sheet: the smart-slideshow manager's templates with their tags and groups
    // Begins the sheet on the preferences window.
    void showSmartSlideshowSheet();
    // Ends the sheet (or closes its free window).
    void closeSmartSlideshowSheet();
    // The smart-slideshow command: the sheet as a window of its own, centred when it is not on screen.
    void showSmartSlideshowWindow();
    // Tags dropped on the sheet's tag list: each is added to the first selected template. False when the
    // drop names no tag of the library, no template is selected, or every tag was there already.
    bool tableViewAcceptDrop(const platform::Pasteboard &board);
    platform::ArrayController *templateCtrl() const { return m_templateCtrl.get(); }
    // The template list's rows: each template's name, and for templates of one name who made each (the program,
    // for a new name, or the user, with New Smart Slideshow) and, when that is alike too, their number.
    static QStringList templateRowNames(const QList<std::shared_ptr<SlideshowTemplate>> &templates);

    // --- Window delegate
    void windowDidBecomeKey(platform::Window *window) override;
    bool windowShouldClose(platform::Window *window) override;
    void windowWillClose(platform::Window *window) override;

    // --- Outlets
    QToolBar *toolbar = nullptr;
    QActionGroup *toolbarItems = nullptr;
    QWidget *generalView = nullptr;
    QWidget *personalView = nullptr;
    QWidget *sharingView = nullptr;
    QWidget *slideshowView = nullptr;
    // General
    QCheckBox *checkBox_facesDock = nullptr;
    QPushButton *button_reset = nullptr;
    QButtonGroup *matrix_abUpdateIcon = nullptr;
    QCheckBox *checkBox_promptNewTag = nullptr;
    QCheckBox *checkBox_autoshare = nullptr;
    QCheckBox *checkBox_sound = nullptr;
    QCheckBox *checkBox_undoAlerts = nullptr;
    // Personal
    QLabel *imageView_icon = nullptr;
    QLineEdit *tokenField_name = nullptr;
    QPlainTextEdit *textView_notes = nullptr;
    // Slideshow
    QListWidget *tableView_slideshowFormat = nullptr;
    QPushButton *button_slideshowCustomize = nullptr;
    QPushButton *button_slideshowNew = nullptr;
    QButtonGroup *matrix_slideshowSaveType = nullptr;
    QCheckBox *checkBox_showQuickTimePreview = nullptr;
    QFrame *imageView_slideshowPreview = nullptr;
    // The settings sheet
    QDialog *slideshowCustomizationSheet = nullptr;
    QLineEdit *textField_slideshowName = nullptr;
    QLabel *textField_slideshowNameError = nullptr;
    QComboBox *comboBox_slideshowType = nullptr;
    QStackedWidget *tabView_slideshowModeControls = nullptr;
    QComboBox *comboBox_singleImageTransition = nullptr;
    QComboBox *comboBox_singleImageAxis = nullptr;
    QLabel *textField_slideshowSingleImageAxis = nullptr;
    QCheckBox *button_singleImagePanAndScan = nullptr;
    QButtonGroup *matrix_multiImageDirection = nullptr;
    QPushButton *button_slideshowCustomizeOK = nullptr;
    QPushButton *button_slideshowCustomizeCancel = nullptr;
    // The smart-slideshow sheet
    platform::Window *smartSlideshowSheet = nullptr;
    QListWidget *templateTableView = nullptr;
    QListWidget *tagTableView = nullptr;
    QListWidget *groupTableView = nullptr;
    QPushButton *button_smartSlideshowClose = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_guideWasReset;
    PreviewSurfaceMaker m_makePreviewSurface;
    void buildWindow();
    void buildToolbar();
    QWidget *buildGeneralPane();
    QWidget *buildPersonalPane();
    QWidget *buildSlideshowPane();
    void buildSlideshowSheet();
    void bindCheckBox(QCheckBox *box, const QString &key);
    void bindButtonGroup(QButtonGroup *group, const QString &key);
    void showPersonalTag();
    void reloadSlideshowList();
    void applySheetState(const SlideshowSheetMapping::SheetState &state);
    void startPreview(int settingsIndex);
    void centreWindow(platform::Window *window);
    // The window's size for a pane of the given size under the toolbar, its top edge staying put.
    void setContentSize(const QSizeF &paneSize, bool display, bool animate);
    // The shown pane came to need more height than it has (a note shown): the window grows to give it.
    void giveShownPaneItsRoom();
    void buildSmartSlideshowSheet();
    void watchTemplates();
    void reloadTemplates();
    void templateSelectionChanged();
    void showTemplateEntries();
    std::shared_ptr<SlideshowTemplate> firstSelectedTemplate() const;

    AppController *m_appCtrl = nullptr;
    PrefsWindow *m_window = nullptr;
    QVBoxLayout *m_paneHolder = nullptr;
    QWidget *m_shownPane = nullptr;
    QString m_shownIdentifier;
    SharingAccountPane *m_sharingPane = nullptr;
    TagPtr m_personalTag;
    bool m_addingNewSlideshowEntry = false;
    std::unique_ptr<SlideshowController> m_previewPlayer;
    std::shared_ptr<SlideshowSurface> m_preview;
    QPointer<QWidget> m_previewWidget;
    // The smart-slideshow sheet's tag list viewport, which takes drops of tags (compared by address).
    QObject *m_tagTableViewport = nullptr;
    std::vector<platform::ObserverToken> m_bindings;
    std::unique_ptr<platform::ArrayController> m_templateCtrl;
    std::vector<platform::ObserverToken> m_templateObservations;
    platform::ObserverToken m_managerObservation;
    // The selected template's "tags" and "groups".
    std::vector<platform::ObserverToken> m_entryObservations;
};
