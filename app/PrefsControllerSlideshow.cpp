// The Slideshow pane of the preferences: the saved settings, their live preview and the settings sheet.
#include "PrefsController.h"

#include <DefaultsController.h>
#include <FullScreenNotifications.h>
#include <LibrarySlideshowRecords.h>
#include <ObjectManager.h>
#include <PhotoPictureSource.h>
#include <PrefsWindow.h>
#include <Slideshow.h>
#include <SlideshowController.h>
#include <SlideshowView.h>
#include <UserDefaults.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using FullScreenNotifications::DefaultSlideshowKey;
const QString SaveDeviceKey = QStringLiteral("KXSavedSlideshowDevice");
const QString ShowMoviePreviewKey = QStringLiteral("KXShowQuickTimePreview");
const QString NamePlaceholder = QStringLiteral("Slideshow name");
constexpr float PreviewClock = 0.25f;
constexpr int PreviewWidth = 240, PreviewHeight = 160;
constexpr int MinimumSheetWidth = 360, TitleButtonsWidth = 120;

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

LibrarySlideshowRecords &savedSettings()
{
    static LibrarySlideshowRecords records;
    return records;
}

} // namespace

QWidget *PrefsController::buildSlideshowPane()
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(20, 16, 20, 16);

    auto *top = new QHBoxLayout;
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(tr("Saved slideshow settings:"), pane));
    tableView_slideshowFormat = new QListWidget(pane);
    tableView_slideshowFormat->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_slideshowFormat->setFixedWidth(200);
    listColumn->addWidget(tableView_slideshowFormat, 1);
    auto *buttons = new QHBoxLayout;
    button_slideshowNew = new QPushButton(tr("New..."), pane);
    button_slideshowCustomize = new QPushButton(tr("Customize..."), pane);
    buttons->addWidget(button_slideshowNew);
    buttons->addWidget(button_slideshowCustomize);
    listColumn->addLayout(buttons);
    top->addLayout(listColumn);

    imageView_slideshowPreview = new QFrame(pane);
    imageView_slideshowPreview->setFrameShape(QFrame::Box);
    imageView_slideshowPreview->setFixedSize(PreviewWidth, PreviewHeight);
    imageView_slideshowPreview->setStyleSheet(QStringLiteral("background: black"));
    auto *previewLayout = new QVBoxLayout(imageView_slideshowPreview);
    previewLayout->setContentsMargins(1, 1, 1, 1);
    top->addWidget(imageView_slideshowPreview, 0, Qt::AlignTop);
    layout->addLayout(top);

    auto *movie = new QGroupBox(tr("Save slideshows as movies for"), pane);
    auto *movieLayout = new QVBoxLayout(movie);
    matrix_slideshowSaveType = new QButtonGroup(movie);
    const QStringList devices {tr("Small screens (smaller file)"), tr("Large screens"),
                               tr("Best quality (no size limit)")};
    for (int i = 0; i < devices.size(); ++i) {
        auto *button = new QRadioButton(devices[i], movie);
        matrix_slideshowSaveType->addButton(button, i);
        movieLayout->addWidget(button);
    }
    checkBox_showQuickTimePreview = new QCheckBox(tr("Show the movie while it is being made"), movie);
    movieLayout->addWidget(checkBox_showQuickTimePreview);
    layout->addWidget(movie);
    bindButtonGroup(matrix_slideshowSaveType, SaveDeviceKey);
    bindCheckBox(checkBox_showQuickTimePreview, ShowMoviePreviewKey);

    connect(tableView_slideshowFormat, &QListWidget::itemClicked, this, [this] { selectSlideshow(true); });
    connect(button_slideshowNew, &QPushButton::clicked, this, [this] { showSlideshowCustomSheet(true); });
    connect(button_slideshowCustomize, &QPushButton::clicked, this, [this] { showSlideshowCustomSheet(false); });
    return pane;
}

void PrefsController::buildSlideshowSheet()
{
    slideshowCustomizationSheet = new QDialog(m_window);
    slideshowCustomizationSheet->setWindowModality(Qt::WindowModal);
    slideshowCustomizationSheet->setWindowTitle(tr("Slideshow Settings"));
    auto *layout = new QVBoxLayout(slideshowCustomizationSheet);
    auto *form = new QFormLayout;
    textField_slideshowName = new QLineEdit(slideshowCustomizationSheet);
    textField_slideshowName->setMaxLength(256);
    form->addRow(tr("Name:"), textField_slideshowName);
    textField_slideshowNameError = new QLabel(tr("Please give the slideshow a name."), slideshowCustomizationSheet);
    textField_slideshowNameError->setStyleSheet(QStringLiteral("color: #b00000"));
    textField_slideshowNameError->hide();
    form->addRow(QString(), textField_slideshowNameError);
    // The sheet's boxes offer their lists and nothing else: a typed text would save a setting no show can play.
    comboBox_slideshowType = new QComboBox(slideshowCustomizationSheet);
    comboBox_slideshowType->addItems(SlideshowSheetMapping::displayTypeItems());
    form->addRow(tr("Display:"), comboBox_slideshowType);
    layout->addLayout(form);

    tabView_slideshowModeControls = new QStackedWidget(slideshowCustomizationSheet);
    auto *single = new QWidget;
    auto *singleForm = new QFormLayout(single);
    comboBox_singleImageTransition = new QComboBox(single);
    comboBox_singleImageTransition->addItems(SlideshowSheetMapping::transitionItems());
    singleForm->addRow(tr("Transition:"), comboBox_singleImageTransition);
    textField_slideshowSingleImageAxis = new QLabel(tr("Axis:"), single);
    comboBox_singleImageAxis = new QComboBox(single);
    singleForm->addRow(textField_slideshowSingleImageAxis, comboBox_singleImageAxis);
    button_singleImagePanAndScan = new QCheckBox(tr("Pan and scan"), single);
    singleForm->addRow(QString(), button_singleImagePanAndScan);
    tabView_slideshowModeControls->addWidget(single);

    auto *multiple = new QWidget;
    auto *multipleLayout = new QVBoxLayout(multiple);
    matrix_multiImageDirection = new QButtonGroup(multiple);
    const QStringList directions {tr("Left to right"), tr("Right to left"), tr("Top to bottom"), tr("Bottom to top")};
    for (int i = 0; i < directions.size(); ++i) {
        auto *button = new QRadioButton(directions[i], multiple);
        matrix_multiImageDirection->addButton(button, i);
        multipleLayout->addWidget(button);
    }
    matrix_multiImageDirection->button(0)->setChecked(true);
    tabView_slideshowModeControls->addWidget(multiple);
    layout->addWidget(tabView_slideshowModeControls);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    button_slideshowCustomizeCancel = new QPushButton(tr("Cancel"), slideshowCustomizationSheet);
    button_slideshowCustomizeOK = new QPushButton(tr("OK"), slideshowCustomizationSheet);
    button_slideshowCustomizeOK->setDefault(true);
    buttons->addWidget(button_slideshowCustomizeCancel);
    buttons->addWidget(button_slideshowCustomizeOK);
    layout->addLayout(buttons);

    // Wide enough for its title in the window manager's frame.
    slideshowCustomizationSheet->setMinimumWidth(
        std::max(MinimumSheetWidth, QFontMetrics(slideshowCustomizationSheet->font()).horizontalAdvance(
                                        slideshowCustomizationSheet->windowTitle()) * 2 + TitleButtonsWidth));

    connect(comboBox_slideshowType, &QComboBox::currentTextChanged, this, [this] { slideshowTypeChanged(); });
    connect(comboBox_singleImageTransition, &QComboBox::currentTextChanged, this,
            [this] { slideshowTransitionChanged(); });
    connect(button_slideshowCustomizeOK, &QPushButton::clicked, this, [this] { closeSlideshowCustomSheet(true); });
    connect(button_slideshowCustomizeCancel, &QPushButton::clicked, this, [this] { closeSlideshowCustomSheet(false); });
    // Escape and the close button are Cancel.
    connect(slideshowCustomizationSheet, &QDialog::rejected, this, [this] { textField_slideshowNameError->hide(); });
    // Once it has gone, Preferences is in front with the keys again, as it was before the sheet came (without a
    // window manager nobody else gives them back; with one, the keys may go to the window below).
    connect(slideshowCustomizationSheet, &QDialog::finished, this, [this] {
        if (!m_window->isVisible())
            return;
        m_window->raise();
        m_window->makeKeyAndOrderFront();
    });
    slideshowTransitionChanged();
}

void PrefsController::reloadSlideshowList()
{
    const QSignalBlocker quiet(tableView_slideshowFormat);
    tableView_slideshowFormat->clear();
    for (int row = 0; row < savedSettings().count(); ++row) {
        const auto entry = savedSettings().slideshowForIndex(row);
        // Names are shown as the user typed them: a list item never reads markup.
        tableView_slideshowFormat->addItem(entry ? entry->slideshowName() : tr("(unreadable settings)"));
    }
}

void PrefsController::selectSlideshow(bool fromList)
{
    const int listed = tableView_slideshowFormat->currentRow();
    // The list always starts with the built-in setting; a library that has none yet gets it here.
    if (savedSettings().count() == 0)
        ObjectManager::sharedManager().appendSlideshow(std::make_shared<Slideshow>());
    reloadSlideshowList();
    const int rows = savedSettings().count();
    if (rows == 0) {
        button_slideshowCustomize->setEnabled(false);
        return;
    }
    int index = fromList ? listed : int(defaults().integerForKey(DefaultSlideshowKey));
    if (index < 0 || index >= rows)
        index = 0;
    tableView_slideshowFormat->setCurrentRow(index);
    defaults().setInteger(index, DefaultSlideshowKey);
    // The first entry is the built-in setting: it cannot be edited.
    button_slideshowCustomize->setEnabled(index != 0);
    startPreview(index);
}

QList<PhotoPtr> PrefsController::previewPhotos()
{
    QList<PhotoPtr> photos;
    for (const PhotoPtr &photo : ObjectManager::sharedManager().photos()) {
        if (photos.size() >= PreviewPhotoLimit)
            break;
        if (photo && !photo->trash())
            photos.append(photo);
    }
    return photos;
}

void PrefsController::startPreview(int settingsIndex)
{
    const QList<PhotoPtr> photos = previewPhotos();
    if (photos.isEmpty())
        return; // an empty library has nothing to preview
    stopPreview();
    if (m_makePreviewSurface) {
        m_preview = m_makePreviewSurface(imageView_slideshowPreview);
    } else {
        auto *view = new SlideshowView(float(PreviewWidth - 2), float(PreviewHeight - 2), false, true,
                                       imageView_slideshowPreview);
        imageView_slideshowPreview->layout()->addWidget(view);
        m_previewWidget = view;
        // The frame owns the widget; the player only borrows it.
        m_preview = std::shared_ptr<SlideshowSurface>(view, [](SlideshowSurface *) {});
    }
    if (!m_preview)
        return;
    if (!m_previewPlayer)
        m_previewPlayer = std::make_unique<SlideshowController>(std::make_shared<LibrarySlideshowRecords>());
    m_previewPlayer->resetSlideshowIndex();
    m_previewPlayer->resetMultiImageIndex();
    m_previewPlayer->setSlideshowView(m_preview);
    m_previewPlayer->setSlideshowPhotos(std::make_shared<PhotoPictureSource>(photos));
    m_previewPlayer->initSlideshowByType(settingsIndex);
    m_previewPlayer->setTimeInterval(PreviewClock);
    // The player's own frame timer paces the preview at the settings' frame rate.
    m_previewPlayer->startTimer();
    if (m_previewWidget)
        m_previewWidget->show();
}

bool PrefsController::previewRunning() const
{
    return m_previewPlayer && m_previewPlayer->running();
}

int PrefsController::previewPhotoCount() const
{
    return previewRunning() ? m_previewPlayer->photoCount() : 0;
}

void PrefsController::stopPreview()
{
    if (m_previewPlayer) {
        m_previewPlayer->stopSlideshow();
        m_previewPlayer->setSlideshowView(nullptr);
    }
    m_preview.reset();
    delete m_previewWidget.data();
}

void PrefsController::showSlideshowCustomSheet(bool newEntry)
{
    m_addingNewSlideshowEntry = newEntry;
    if (newEntry) {
        textField_slideshowName->setText(NamePlaceholder);
    } else {
        int row = tableView_slideshowFormat->currentRow();
        if (row < 0)
            row = 0;
        const auto entry = savedSettings().slideshowForIndex(row);
        if (!entry)
            return;
        applySheetState(SlideshowSheetMapping::stateForEntry(*entry));
    }
    textField_slideshowNameError->hide();
    slideshowCustomizationSheet->open();
    textField_slideshowName->selectAll();
    textField_slideshowName->setFocus();
}

void PrefsController::showTransitionSettings()
{
    // The pane first: the window is centred at the size it shows with.
    setPrefViewByIdentifier(ToolbarSlideshow, false);
    showWindow();
    if (slideshowCustomizationSheet->isVisible()) {
        slideshowCustomizationSheet->raise();
        slideshowCustomizationSheet->activateWindow();
        return;
    }
    // The setting in use is the list's selected row.
    const int inUse = std::max(0, tableView_slideshowFormat->currentRow());
    if (inUse > 0) {
        showSlideshowCustomSheet(false);
    } else {
        // The built-in setting cannot be edited: its copy, under a name of its own, becomes the setting in use.
        showSlideshowCustomSheet(true);
        if (const auto builtIn = savedSettings().slideshowForIndex(0))
            applySheetState(SlideshowSheetMapping::stateForEntry(*builtIn));
        textField_slideshowName->setText(unusedSlideshowName());
        // The transitions belong to the single-image display.
        if (comboBox_slideshowType->currentIndex() != 0) {
            comboBox_slideshowType->setCurrentIndex(0);
            slideshowTypeChanged();
        }
    }
    comboBox_singleImageTransition->setFocus();
}

QString PrefsController::unusedSlideshowName()
{
    QStringList taken;
    for (int row = 0; row < savedSettings().count(); ++row)
        if (const auto entry = savedSettings().slideshowForIndex(row))
            taken.append(entry->slideshowName());
    const QString name = tr("My Slideshow");
    QString candidate = name;
    for (int number = 2; taken.contains(candidate); ++number)
        candidate = QStringLiteral("%1 %2").arg(name).arg(number);
    return candidate;
}

void PrefsController::applySheetState(const SlideshowSheetMapping::SheetState &state)
{
    textField_slideshowName->setText(state.name);
    if (state.displayTypeIndex >= 0)
        comboBox_slideshowType->setCurrentIndex(state.displayTypeIndex);
    if (state.modeTab == 0) {
        // A transition the sheet has no item for shows none.
        comboBox_singleImageTransition->setCurrentIndex(comboBox_singleImageTransition->findText(state.transition));
        slideshowTransitionChanged();
        if (state.axisShown)
            comboBox_singleImageAxis->setCurrentIndex(state.axisIndex);
        button_singleImagePanAndScan->setChecked(state.panAndScan);
    } else if (state.modeTab == 1) {
        matrix_multiImageDirection->button(state.directionRow)->setChecked(true);
    }
    tabView_slideshowModeControls->setCurrentIndex(state.modeTab == 1 ? 1 : 0);
    tabView_slideshowModeControls->setVisible(state.modeTab >= 0);
}

void PrefsController::slideshowTypeChanged()
{
    const int tab = SlideshowSheetMapping::modeTabForDisplayType(comboBox_slideshowType->currentText());
    tabView_slideshowModeControls->setCurrentIndex(tab == 1 ? 1 : 0);
    tabView_slideshowModeControls->setVisible(tab >= 0);
}

void PrefsController::slideshowTransitionChanged()
{
    const QString transition = comboBox_singleImageTransition->currentText();
    const QStringList axes = SlideshowSheetMapping::axisItemsForTransition(transition);
    if (!axes.isEmpty()) {
        const QString kept = comboBox_singleImageAxis->currentText();
        const QSignalBlocker quiet(comboBox_singleImageAxis);
        comboBox_singleImageAxis->clear();
        comboBox_singleImageAxis->addItems(axes);
        comboBox_singleImageAxis->setCurrentIndex(std::max(0, int(axes.indexOf(kept))));
    }
    comboBox_singleImageAxis->setVisible(!axes.isEmpty());
    textField_slideshowSingleImageAxis->setVisible(!axes.isEmpty());
    button_singleImagePanAndScan->setVisible(SlideshowSheetMapping::panAndScanShownForTransition(transition));
}

bool PrefsController::closeSlideshowCustomSheet(bool ok)
{
    if (!ok) {
        textField_slideshowNameError->hide();
        slideshowCustomizationSheet->close();
        return true;
    }
    SlideshowSheetMapping::Choice choice;
    choice.name = textField_slideshowName->text().trimmed();
    choice.displayType = comboBox_slideshowType->currentText();
    choice.transition = comboBox_singleImageTransition->currentText();
    choice.axis = comboBox_singleImageAxis->currentText();
    choice.panAndScan = button_singleImagePanAndScan->isChecked();
    choice.direction = matrix_multiImageDirection->checkedId();
    if (choice.name.isEmpty() || choice.name == NamePlaceholder) {
        textField_slideshowNameError->show();
        return false;
    }
    textField_slideshowNameError->hide();
    auto &library = ObjectManager::sharedManager();
    if (m_addingNewSlideshowEntry) {
        auto entry = std::make_shared<Slideshow>();
        SlideshowSheetMapping::applyChoice(choice, *entry);
        library.appendSlideshow(entry);
        reloadSlideshowList();
        tableView_slideshowFormat->setCurrentRow(tableView_slideshowFormat->count() - 1);
        button_slideshowCustomize->setEnabled(true);
    } else {
        int row = tableView_slideshowFormat->currentRow();
        if (row < 0)
            row = 0;
        // A fresh record in the old one's place, so a show playing the old one never sees it half written.
        auto entry = std::make_shared<Slideshow>();
        SlideshowSheetMapping::applyChoice(choice, *entry);
        library.replaceSlideshowAtIndex(row, entry);
        reloadSlideshowList();
        tableView_slideshowFormat->setCurrentRow(row);
    }
    selectSlideshow(true);
    slideshowCustomizationSheet->close();
    return true;
}
