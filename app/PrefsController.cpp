#include "PrefsController.h"

#include "AppController.h"
#include "HandHoldingController.h"
#include "MainWindow.h"

#include <Application.h>
#include <ArrayController.h>
#include <Bundle.h>
#include <DefaultsController.h>
#include <ObjectManager.h>
#include <PrefsWindow.h>
#include <Screen.h>
#include <SharingAccountPane.h>
#include <Sheet.h>
#include <SlideshowController.h>
#include <UserDefaults.h>

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString NameKey = QStringLiteral("KXCPName");
const QString ABImageUpdateKey = QStringLiteral("KXPrefABImageUpdateIndex");
const QString NewTagPromptKey = QStringLiteral("KXPrefNewTagPromptCheckBox");
const QString AutoshareKey = QStringLiteral("KXPrefGlobalAutoshareCheckBox");
const QString SoundKey = QStringLiteral("KXPrefSoundCheckBox");
const QString UndoAlertsKey = QStringLiteral("KXPrefUndoAlertsCheckBox");
const QString FacesDockKey = QStringLiteral("KXPrefFacesDockCheckBox");
constexpr int PictureSide = 96;

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

} // namespace

PrefsController::PrefsController(AppController *appCtrl, SharingAccountService &sharing)
    : m_appCtrl(appCtrl)
{
    m_window = new PrefsWindow(QRectF(0, 0, 480, 320));
    m_window->setDelegate(this);
    m_sharingPane = new SharingAccountPane(sharing);
    buildWindow();
    // The General pane first, without moving a window that nobody has seen yet.
    setPrefViewByIdentifier(ToolbarGeneral, false);
}

PrefsController::~PrefsController()
{
    stopPreview();
    m_bindings.clear();
    m_entryObservations.clear();
    m_templateObservations.clear();
    m_managerObservation.reset();
    platform::Sheet::endSheet(smartSlideshowSheet);
    delete smartSlideshowSheet;
    m_window->setDelegate(nullptr);
    delete m_window;
}

void PrefsController::buildWindow()
{
    buildToolbar();
    generalView = buildGeneralPane();
    personalView = buildPersonalPane();
    sharingView = m_sharingPane;
    slideshowView = buildSlideshowPane();
    buildSlideshowSheet();
    buildSmartSlideshowSheet();

    auto *layout = new QVBoxLayout(m_window->contentView());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    m_paneHolder = new QVBoxLayout;
    m_paneHolder->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_paneHolder, 1);
    for (QWidget *pane : {generalView, personalView, sharingView, slideshowView}) {
        pane->setParent(m_window->contentView());
        pane->hide();
        // A pane that comes to need more room (a note shown under the sharing form) gets it: see eventFilter.
        pane->installEventFilter(this);
    }
}

QStringList PrefsController::toolbarItemIdentifiers()
{
    return {ToolbarGeneral, ToolbarPersonal, ToolbarSharing, ToolbarSlideshow};
}

QString PrefsController::labelForIdentifier(const QString &identifier) const
{
    if (identifier == ToolbarPersonal)
        return tr("Personal");
    if (identifier == ToolbarSharing)
        return tr("Sharing");
    if (identifier == ToolbarSlideshow)
        return tr("Slideshow");
    return tr("General");
}

void PrefsController::buildToolbar()
{
    toolbar = new QToolBar;
    toolbar->setObjectName(QStringLiteral("Preferences Toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbarItems = new QActionGroup(toolbar);
    toolbarItems->setExclusive(true);
    const QStringList identifiers = toolbarItemIdentifiers();
    const QStringList images {"pref_general", "pref_personal", "pref_sharing", "pref_slideshow"};
    for (int i = 0; i < identifiers.size(); ++i) {
        if (i == 1)
            toolbar->addSeparator();
        auto *item = toolbar->addAction(labelForIdentifier(identifiers[i]));
        item->setData(identifiers[i]);
        item->setObjectName(identifiers[i]);
        item->setCheckable(true);
        const QIcon icon(platform::Bundle::mainBundle().pathForImageResource(images[i]));
        if (!icon.isNull())
            item->setIcon(icon);
        toolbarItems->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { setPrefView(item); });
    }
}

void PrefsController::bindCheckBox(QCheckBox *box, const QString &key)
{
    m_bindings.push_back(platform::DefaultsController::shared().bind(platform::DefaultsController::valuesPrefix + key,
                                                                     [box](const QVariant &value) {
                                                                         const QSignalBlocker quiet(box);
                                                                         box->setChecked(value.toBool());
                                                                     }));
    connect(box, &QCheckBox::toggled, this, [key](bool on) { defaults().setBool(on, key); });
}

void PrefsController::bindButtonGroup(QButtonGroup *group, const QString &key)
{
    m_bindings.push_back(platform::DefaultsController::shared().bind(
        platform::DefaultsController::valuesPrefix + key, [group](const QVariant &value) {
            bool ok = false;
            const int id = value.toInt(&ok);
            QAbstractButton *button = group->button(ok ? id : 0);
            if (!button)
                button = group->button(0);
            const QSignalBlocker quiet(group);
            if (button)
                button->setChecked(true);
        }));
    connect(group, &QButtonGroup::idClicked, this, [key](int id) { defaults().setInteger(id, key); });
}

QWidget *PrefsController::buildGeneralPane()
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(20, 16, 20, 16);

    checkBox_promptNewTag = new QCheckBox(tr("Ask before creating a new person or place"), pane);
    checkBox_autoshare = new QCheckBox(tr("Share new photos of people marked for sharing automatically"), pane);
    checkBox_sound = new QCheckBox(tr("Play sound effects"), pane);
    checkBox_undoAlerts = new QCheckBox(tr("Offer to undo changes in the alert bar"), pane);
    checkBox_facesDock = new QCheckBox(tr("Show the number of unnamed faces on the program's icon"), pane);
    for (QCheckBox *box :
         {checkBox_promptNewTag, checkBox_autoshare, checkBox_sound, checkBox_undoAlerts, checkBox_facesDock})
        layout->addWidget(box);
    bindCheckBox(checkBox_promptNewTag, NewTagPromptKey);
    bindCheckBox(checkBox_autoshare, AutoshareKey);
    bindCheckBox(checkBox_sound, SoundKey);
    bindCheckBox(checkBox_undoAlerts, UndoAlertsKey);
    bindCheckBox(checkBox_facesDock, FacesDockKey);

    auto *box = new QGroupBox(tr("Update a contact's picture from the person's face"), pane);
    auto *boxLayout = new QVBoxLayout(box);
    matrix_abUpdateIcon = new QButtonGroup(box);
    const QStringList choices {tr("Always"), tr("Only when the contact has no picture"), tr("Never")};
    for (int i = 0; i < choices.size(); ++i) {
        auto *button = new QRadioButton(choices[i], box);
        matrix_abUpdateIcon->addButton(button, i);
        boxLayout->addWidget(button);
    }
    bindButtonGroup(matrix_abUpdateIcon, ABImageUpdateKey);
    layout->addWidget(box);

    auto *guide = new QHBoxLayout;
    auto *guideText = new QLabel(tr("Show the getting-started hints again:"), pane);
    button_reset = new QPushButton(tr("Reset"), pane);
    guide->addWidget(guideText);
    guide->addWidget(button_reset);
    guide->addStretch(1);
    layout->addLayout(guide);
    connect(button_reset, &QPushButton::clicked, this, [this] { resetGuide(); });
    layout->addStretch(1);
    return pane;
}

void PrefsController::resetGuide()
{
    HandHoldingController::resetGuideSettings();
    if (m_guideWasReset)
        m_guideWasReset();
}

QWidget *PrefsController::buildPersonalPane()
{
    auto *pane = new QWidget;
    auto *layout = new QHBoxLayout(pane);
    layout->setContentsMargins(20, 16, 20, 16);
    imageView_icon = new QLabel(pane);
    imageView_icon->setFixedSize(PictureSide, PictureSide);
    imageView_icon->setFrameShape(QFrame::StyledPanel);
    imageView_icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(imageView_icon, 0, Qt::AlignTop);

    auto *form = new QFormLayout;
    tokenField_name = new QLineEdit(pane);
    tokenField_name->setPlaceholderText(tr("Your name as you named yourself in your photos"));
    tokenField_name->setMaxLength(1024);
    auto *completions = new QStringListModel(tokenField_name);
    auto *completer = new QCompleter(completions, tokenField_name);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setModelSorting(QCompleter::UnsortedModel);
    tokenField_name->setCompleter(completer);
    form->addRow(tr("My name:"), tokenField_name);
    textView_notes = new QPlainTextEdit(pane);
    textView_notes->setTabChangesFocus(true);
    textView_notes->setFixedHeight(80);
    form->addRow(tr("Note:"), textView_notes);
    auto *hint = new QLabel(tr("Name yourself in a photo, then type that name here: the program then knows which "
                               "person is you."),
                            pane);
    hint->setWordWrap(true);
    form->addRow(hint);
    layout->addLayout(form, 1);

    m_bindings.push_back(platform::DefaultsController::shared().bind(
        platform::DefaultsController::valuesPrefix + NameKey, [this](const QVariant &value) {
            const QString name = value.toString();
            if (tokenField_name->text() != name) {
                const QSignalBlocker quiet(tokenField_name);
                tokenField_name->setText(name);
            }
            changeTagName(name);
        }));
    connect(tokenField_name, &QLineEdit::textEdited, this, [this, completions](const QString &text) {
        // The known contact names that begin with the text, as the completion list.
        if (m_appCtrl)
            completions->setStringList(m_appCtrl->services().contacts->completionsForString(0, text));
        defaults().setObject(text, NameKey);
    });
    connect(textView_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_personalTag && m_personalTag->note() != textView_notes->toPlainText())
            m_personalTag->setNote(textView_notes->toPlainText());
    });
    return pane;
}

void PrefsController::changeTagName(const QString &name)
{
    // An empty name stands for no tag at all, not for the first tag without a name.
    m_personalTag = name.isEmpty() ? nullptr : ObjectManager::sharedManager().tagForName(name);
    showPersonalTag();
}

void PrefsController::showPersonalTag()
{
    const QSignalBlocker quiet(textView_notes);
    textView_notes->setPlainText(m_personalTag ? m_personalTag->note() : QString());
    textView_notes->setEnabled(m_personalTag != nullptr);
    QPixmap picture;
    if (m_personalTag) {
        const QImage image = m_personalTag->image().toQImage();
        if (!image.isNull())
            picture = QPixmap::fromImage(
                image.scaled(PictureSide, PictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    imageView_icon->setPixmap(picture);
}

QWidget *PrefsController::paneForIdentifier(const QString &identifier) const
{
    if (identifier == ToolbarPersonal)
        return personalView;
    if (identifier == ToolbarSharing)
        return sharingView;
    if (identifier == ToolbarSlideshow)
        return slideshowView;
    return generalView;
}

void PrefsController::setPrefView(QAction *item)
{
    const QString identifier = item ? item->data().toString() : QString();
    setPrefViewByIdentifier(identifier.isEmpty() ? ToolbarGeneral : identifier, true);
}

void PrefsController::setPrefViewByIdentifier(const QString &identifier, bool displayWindow)
{
    stopPreview();
    QString chosen = toolbarItemIdentifiers().contains(identifier) ? identifier : ToolbarGeneral;
    QWidget *pane = paneForIdentifier(chosen);
    for (QAction *item : toolbarItems->actions()) {
        if (item->data().toString() == chosen && !item->isChecked())
            item->setChecked(true);
    }
    if (pane != m_shownPane) {
        // The window grows or shrinks by the panes' difference in size, its top edge staying put.
        const QSize paneSize = pane->sizeHint().expandedTo(pane->minimumSizeHint());
        if (m_shownPane) {
            m_shownPane->hide();
            m_paneHolder->removeWidget(m_shownPane);
        }
        m_paneHolder->addWidget(pane);
        m_shownPane = pane;
        setContentSize(QSizeF(std::max(paneSize.width(), toolbar->sizeHint().width()), paneSize.height()),
                       displayWindow, displayWindow && m_window->isVisible());
        pane->show();
    }
    m_shownIdentifier = chosen;
    m_window->setWindowTitle(labelForIdentifier(chosen));
    if (chosen == ToolbarSlideshow)
        selectSlideshow(false);
}

void PrefsController::setContentSize(const QSizeF &paneSize, bool display, bool animate)
{
    const double height = toolbar->sizeHint().height() + paneSize.height();
    const QRectF old = m_window->frame();
    m_window->setFrame(QRectF(old.x(), old.y() + old.height() - height, paneSize.width(), height), display, animate);
}

void PrefsController::giveShownPaneItsRoom()
{
    QWidget *pane = m_shownPane;
    if (!pane)
        return;
    // At the width it has: word-wrapped notes take more lines rather than a wider window.
    const int width = pane->width();
    const int needed = std::max(pane->hasHeightForWidth() ? pane->heightForWidth(width) : pane->sizeHint().height(),
                                pane->minimumSizeHint().height());
    if (needed <= pane->height())
        return;
    setContentSize(QSizeF(m_window->frame().width(), needed), m_window->isVisible(), false);
}

void PrefsController::centreWindow(platform::Window *window)
{
    const QRectF screen = platform::Screen::mainScreen().visibleFrame();
    const QRectF frame = window->frame();
    QPointF origin(screen.center().x() - frame.width() / 2,
                   screen.center().y() - frame.height() / 2 + screen.height() / 6);
    // The main window's menu bar stays in sight above it, as above a sheet ("Slideshow" and "Help" included),
    // together with the title bar a window manager puts over the window: one as high as the main window's. The
    // window is kept on the screen as far as that allows; a window taller than the room below the menu bar
    // (larger fonts make it so) reaches past the screen's bottom rather than over the menu bar.
    const platform::Window *main = m_appCtrl && m_appCtrl->mainWindow()
        ? static_cast<const platform::Window *>(m_appCtrl->mainWindow())
        : platform::Application::shared().mainWindow();
    if (main && main != window && main->isVisible()) {
        const QRectF m = main->frame();
        const double titleBar = std::max(0, main->geometry().top() - main->frameGeometry().top());
        const double highestBottom = m.bottom() - platform::Sheet::topInset(main) - titleBar - frame.height();
        if (origin.x() < m.right() && origin.x() + frame.width() > m.left())
            origin.setY(std::min(std::max(origin.y(), screen.top()), highestBottom));
    }
    window->setFrameOrigin(origin);
}

void PrefsController::showGeneralTab()
{
    setPrefViewByIdentifier(ToolbarGeneral, false);
    if (!m_window->isVisible()) {
        centreWindow(m_window);
        m_window->makeKeyAndOrderFront();
    }
}

void PrefsController::showWindow()
{
    if (!m_window->isVisible())
        centreWindow(m_window);
    m_window->makeKeyAndOrderFront();
    if (m_shownPane == generalView)
        checkBox_promptNewTag->setFocus();
}

void PrefsController::enableSharingOnStartup()
{
    m_sharingPane->enableSharingOnStartup();
}

void PrefsController::windowDidBecomeKey(platform::Window *)
{
    if (m_shownIdentifier == ToolbarSlideshow && !previewRunning())
        selectSlideshow(false);
}

bool PrefsController::windowShouldClose(platform::Window *)
{
    stopPreview();
    return true;
}

void PrefsController::windowWillClose(platform::Window *)
{
    // Escape closes the window without asking first: the preview stops here too.
    stopPreview();
}
