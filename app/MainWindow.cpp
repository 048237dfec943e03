/*
 * Builds the main window's whole view tree in code and then serves as the one place through which
 * the rest of the program reaches its parts. The constructor fixes the split between the columns
 * first, since the header, columns, bottom strips and breadcrumb bar are all measured from it, and
 * then runs the build methods in a set order. The views they make are recorded in Private, which
 * the later methods read. When the shown view changes, part of each step is done here on those
 * views and the rest goes to callbacks installed with setSwitchSteps, which may be empty.
 * Coordinates grow upwards: y 0 is the window's foot, and the header hangs at the greatest y.
 */
#include "MainWindow.h"

#include "BreadCrumbPlacement.h"
#include "LibraryLoadingIndicator.h"
#include "LibrarySetupView.h"
#include "MainTabView.h"
#include "SolidBackgroundView.h"

#include <BoxView.h>
#include <ControlPieces.h>
#include <EzView.h>
#include <FaceGroupView.h>
#include <KXFilmstrip.h>
#include <KXSinglePhotoView.h>
#include <KXTextTaggingView.h>
#include <MUPhotoView.h>
#include <PhotoView.h>
#include <TagView.h>
#include <TrashView.h>

#include <Button.h>
#include <Image.h>
#include <ImageView.h>
#include <KXAnimation.h>
#include <KXBackgroundView.h>
#include <KXBreadCrumbView.h>
#include <KXButton.h>
#include <KXClipView.h>
#include <KXGarageDoorBackgroundView.h>
#include <KXLeftColumn.h>
#include <KXPopupWindow.h>
#include <KXProgressView.h>
#include <KXRatingView.h>
#include <KXResizeStripes.h>
#include <KXRightColumn.h>
#include <KXRulerView.h>
#include <KXScrollView.h>
#include <KXSegmentedControl.h>
#include <KXSlider.h>
#include <MainThread.h>
#include <NSImageViewAnimated.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <TextField.h>
#include <UserDefaults.h>

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

using platform::View;

// LeftColumnShare counts only while no usable width is saved: a window 1200 wide then asks for 744
// before the limits are applied.
constexpr double LeftColumnShare = 0.62, FilmstripHeight = 110.0;
// The filmstrip's cells, centred in its height, and the room its arrow buttons take at each end.
constexpr double FilmstripCellSize = 90.0, FilmstripMargin = (FilmstripHeight - FilmstripCellSize) / 2,
                 FilmstripArrowRoom = 24.0;
// The rating control beside each filmstrip: the middle segment, which shows the rating, and the room the
// control keeps on either side.
constexpr double RatingReadoutWidth = 60.0, RatingMargin = 8.0;
// RatingControlHeight is also used to centre the control beside the filmstrip: (110 - 51) / 2 is
// 29.5, which singlePhotoTab rounds down to 29.
constexpr int RatingControlHeight = 51, TagTextButtonsHeight = 25;
// The grids' picture size until the zoom sliders set theirs.
constexpr double GridPhotoSize = 120.0;
// makeGrid gives this grey to the photo, face and trash grids. The loading tab repeats the same
// three numbers by hand, so a change here needs one there to keep them alike.
const QColor GridBackground(38, 38, 38);

using ControlPieces::art;
using ControlPieces::label;
using ControlPieces::textButton;
using ControlPieces::trayButtonStrip;

// The frame alone sets the button's size; the picture's size is not consulted.
KXButton *imageButton(const char *image, const QRectF &frame, platform::ButtonType type)
{
    auto *button = new KXButton(frame);
    button->setImage(art(image));
    button->setButtonType(type);
    return button;
}

// A glyph drawn in black and alpha, in the given colour.
platform::Image tintedGlyph(const char *name, const QColor &colour)
{
    const platform::Image glyph = art(name);
    // The drawing below needs an alpha channel to work on, so the pixels are converted first,
    // whatever format the art came in.
    QImage pixels = glyph.toQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&pixels);
    // SourceIn keeps the alpha already in the pixels and takes the colour from the fill: a clear
    // pixel stays clear, and a half-covered edge pixel becomes the new colour at half strength.
    // With the default mode the fill would give a solid rectangle.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixels.rect(), colour);
    painter.end();
    platform::Image image = platform::Image::fromQImage(pixels);
    // Takes over the glyph's own size, so that the tinted copy is laid out like the original even
    // where the pixel count differs from the size in points.
    image.setSize(glyph.size());
    return image;
}

// A button of the bottom strips: its glyph light on the dark strip, white while pressed or on.
platform::Button *glyphButton(const char *glyph, const QRectF &frame, platform::ButtonType type)
{
    auto *button = new platform::Button(frame);
    button->setBordered(false);
    button->setImagePosition(platform::ImageOnly);
    button->setImage(tintedGlyph(glyph, QColor(190, 190, 190)));
    button->setAlternateImage(tintedGlyph(glyph, Qt::white));
    button->setButtonType(type);
    return button;
}

// A segmented control of image strips: each segment as wide as one of the four frames of its strip, or, for a
// segment without a strip (whose look the shell gives it), `plainWidth`.
KXSegmentedControl *stripSegments(std::initializer_list<const char *> strips, double plainWidth, int height)
{
    auto *control = new KXSegmentedControl(QRectF(0, 0, 0, height));
    // The count is set before the loop, which then addresses each segment by its index.
    control->setSegmentCount(int(strips.size()));
    double width = 0;
    int segment = 0;
    for (const char *strip : strips) {
        const platform::Image image = strip ? art(strip) : platform::Image();
        // A strip 160 wide holds four frames of 40, so its segment is 40 wide. A null entry gives
        // an empty image, which tests false and gets plainWidth instead.
        const double segmentWidth = image ? image.size().width() / 4 : plainWidth;
        control->setWidth(segmentWidth, segment);
        if (image)
            control->setImage(image, segment);
        width += segmentWidth;
        ++segment;
    }
    // The control was made with width 0; only after the loop is the sum of its segments known.
    // Callers read the finished width from the frame to lay out what stands beside it.
    control->setFrameSize(QSizeF(width, control->frame().height()));
    control->setHeight(height);
    return control;
}

// A grid's scroll view. The grid scrolls through the toolkit's clip view, which paints nothing of its own and
// redraws all it shows on every scroll.
KXScrollView *gridScrollView(const QRectF &frame)
{
    auto *scrollView = new KXScrollView(frame);
    // The new clip view takes the frame of the content view it replaces, so this has to happen
    // before a document is put into the scroll view.
    scrollView->setContentView(new KXClipView(scrollView->contentView()->frame()));
    scrollView->setAutoresizingMask(View::ViewWidthSizable | View::ViewHeightSizable);
    return scrollView;
}

} // namespace

// The raw pointers declared here own nothing: destroying Private deletes no view. They are filled
// by the build methods during construction, and the accessors further down hand them out without a
// check.
struct MainWindow::Private
{
    // The grids, single views and the views around them, as the presenter of the grids is handed them.
    GridPlaces places;
    MainTabView *mainTabView = nullptr;
    // Holds both zoom sliders in the same spot; showButtons hides the holder or picks the slider.
    platform::View *sliderTabView = nullptr;
    KXBackgroundView *switchBackground = nullptr;
    KXButton *viewModeButton = nullptr;
    platform::ImageView *photoModeImage = nullptr;
    platform::ImageView *faceModeImage = nullptr;
    KXSlider *photoSlider = nullptr;
    KXSlider *faceSlider = nullptr;
    platform::TextField *searchField = nullptr;
    // Thin strips along the header's foot under which the header's shadows hang: a long one over each column
    // and a short fading end at each side of the window.
    platform::View *headerLeftShadowPlaceholder = nullptr;
    platform::View *headerTinyLeftShadowPlaceholder = nullptr;
    platform::View *headerRightShadowPlaceholder = nullptr;
    platform::View *headerTinyRightShadowPlaceholder = nullptr;

    // The line that goes with the breadcrumb bar over a grid; placeBreadCrumbFor hides it over a
    // filmstrip.
    KXRulerView *rulerView = nullptr;
    KXLeftColumn *leftColumn = nullptr;
    KXRightColumn *rightColumn = nullptr;
    KXResizeStripes *resizeStripes = nullptr;
    // The two bottom strips, one under each column. Both are handed to the left column, which lays
    // them out with the split.
    platform::View *bottomButtonView = nullptr;
    platform::View *bottomRightButtonView = nullptr;
    platform::Button *previewButton = nullptr;
    platform::Button *shareButton = nullptr;
    platform::Button *trashButton = nullptr;
    platform::TextField *photoStatusText = nullptr;
    platform::View *autosharingPhotosView = nullptr;
    platform::TextField *autosharingTextField = nullptr;

    // Beside each filmstrip: the shown photo's rating, lowered by the left segment and raised by the right one.
    KXSegmentedControl *photoToolbarRating = nullptr;
    KXSegmentedControl *boxToolbarRating = nullptr;
    // The tag grid's switch between its pictures alone (left) and its pictures with their names (right).
    KXSegmentedControl *tagTextButtons = nullptr;
    KXBackgroundView *vSearchBackground = nullptr;
    // The panel that closes over the visual-search tray while the faces show, and the tray's two buttons
    // (all or any of the tray's people; empty the tray), which the closed panel hides.
    KXGarageDoorBackgroundView *garageDoorBackground = nullptr;
    KXButton *finderAndOrButton = nullptr;
    KXButton *finderClearButton = nullptr;

    // The welcome view of a new library, which takes dropped files.
    LibrarySetupView *librarySetup = nullptr;
    platform::Button *managedLibraryButton = nullptr; // tag 0
    platform::Button *iPhotoLibraryButton = nullptr; // tag 1
    platform::TextField *libraryLoadText = nullptr;
    LibraryLoadingIndicator *libraryProgress = nullptr;

    KXPopupWindow *savingWindow = nullptr;
    // A line of text made by label(), not a bar, in spite of its name.
    platform::TextField *autosavingLibraryProgressIndicator = nullptr;

    // Where the left column's right edge is as the window is built.
    double split = 0;
    // Steps of the view switch that are carried out elsewhere. A step may be empty, so each use
    // tests it first.
    SwitchSteps steps;
    // Controls that others built into the window (the share tray's), by name; gone with their widgets.
    QList<std::pair<QString, QPointer<QWidget>>> addedControls;
};

// After construction every tab, strip and control exists, so the other methods need no check for a
// half-built window.
MainWindow::MainWindow(const QRectF &contentRect)
    : PolishedWindow(contentRect)
    , d(std::make_unique<Private>())
{
    d->places.window = this;
    setWindowTitle(QStringLiteral("Corvane"));
    // A screen smaller than the minimum gets a window that it holds whole.
    setMinSize(QSizeF(std::min(MinimumWidth, contentRect.width()), std::min(MinimumHeight, contentRect.height())));
    auto *content = new View(QRectF(QPointF(), contentRect.size()));
    setContentView(content);
    // The left column keeps the width the user gave it last time, as far as this window holds it.
    const double saved = platform::UserDefaults::standardUserDefaults().doubleForKey(KXLeftColumn::SavedWidthKey);
    // A missing, zero, negative, infinite or NaN value falls back to the default share. The result
    // is then limited with the window's width and the right column's minimum in view, and rounded
    // so that the columns meet on a whole coordinate.
    d->split = std::round(KXLeftColumn::widthWithinWindow(
        saved > 0 && std::isfinite(saved) ? saved : contentRect.width() * LeftColumnShare, contentRect.width(),
        KXResizeStripes::RightColumnViewMinimumWidth));
    // The order counts. The bottom strip is stacked against the left column and hands the resize
    // handle and right column on as outlets, so buildColumns must have run. The breadcrumb bar
    // comes after both, so that it lies above the columns it floats over.
    buildHeader(content);
    buildColumns(content);
    buildBottomStrip(content);
    buildBreadCrumb(content);
    buildSavingWindow();
    // Built: the column takes the width the user left it at and keeps every new width from now on.
    d->leftColumn->awakeFromNib();
}

MainWindow::~MainWindow() = default;

// The face-mode image's mode as last shown, the image view it was shown in, and the request waiting for the next
// turn.
struct MainWindow::FaceModeShown
{
    // Empty until the first update, so the first request never matches and is drawn.
    std::optional<FaceMode> mode;
    // Only compared, never followed, so it needs no type and may outlive the view it names.
    const void *view = nullptr;
    std::function<FaceMode()> wanted; // set while an update is queued
};

// Joins all requests made in one turn of the event loop into a single update that uses the latest
// function. The mode must be a callable function, since calling an empty one throws, and whatever
// it captures must still be valid in the next turn.
void MainWindow::showFaceMode(std::function<FaceMode()> mode)
{
    if (!m_faceMode)
        m_faceMode = std::make_unique<FaceModeShown>();
    // Read before the new function is stored, because a stored function is the sign that an update
    // is already queued. If calls A and B arrive in one turn, A queues the update and B only
    // replaces the function.
    const bool queued = bool(m_faceMode->wanted);
    m_faceMode->wanted = std::move(mode);
    if (queued)
        return;
    // The window can be gone by the next turn, so the callback holds a QPointer, which then reads
    // as null, instead of a bare this.
    platform::MainThread::performOnNextTurn([self = QPointer<MainWindow>(this)] {
        if (!self)
            return;
        FaceModeShown &shown = *self->m_faceMode;
        // The request is taken out before it is called. If the function itself asks for another
        // update, that one finds the slot empty and queues a turn of its own instead of being
        // lost.
        const std::function<FaceMode()> wanted = std::exchange(shown.wanted, nullptr);
        platform::ImageView *image = self->d->faceModeImage;
        if (!image)
            return;
        // The mode is worked out now, not when showFaceMode was called, so it reflects the changes
        // made in between.
        const FaceMode mode = wanted();
        // Without this test each repeated request for Pulsing would load the frames again and
        // restart the pulse from its first picture.
        if (mode == shown.mode && image == shown.view)
            return;
        shown.mode = mode;
        shown.view = image;
        // Loads eleven pictures, numbered 0 to 10, and plays them back and forth, so that the
        // pulse fades both ways without a jump at the end.
        if (mode == FaceMode::Pulsing) {
            QList<QImage> frames;
            for (int i = 0; i <= 10; ++i)
                frames.append(
                    platform::Image::imageNamed(QStringLiteral("rocker_faces_off_pulse_%1").arg(i)).toQImage());
            setFrameImages(image, frames);
            setRefreshRate(image, 0.1);
            setLoops(image, true);
            setLoopsBackAndForth(image, true);
            setAnimate(image, true);
            return;
        }
        // The animation is stopped before the still picture is set, so that a later frame does not
        // replace it.
        setAnimate(image, false);
        // Every mode other than FacesShown and Pulsing rests on frame 0 of the pulse, the picture
        // buildHeader starts with.
        image->setImage(art(mode == FaceMode::FacesShown ? "rocker_faces_on" : "rocker_faces_off_pulse_0").toQImage());
    });
}

// Returns the stored struct itself, not a copy, so the reference is good for as long as the window
// lives.
const GridPlaces &MainWindow::gridPlaces() const
{
    return d->places;
}

// Everything here except the views inside other views carries ViewMinYMargin, which lets the space
// below grow and so keeps the header at the window's top when its height changes.
void MainWindow::buildHeader(View *content)
{
    const QSizeF size = content->frame().size();
    // The header's lower edge, from which the heights of its parts are measured.
    const double top = size.height() - KXHeaderSize;
    // Where a control of the given height sits, centred in the header under the menu bar.
    const auto centred = [top](double height) { return top + std::floor((KXHeaderSize - MenuBarHeight - height) / 2); };
    // As an example of centring, if the header were 60 high below the menu bar, this 32-high
    // switch would sit 14 above the header's foot. Rounding down keeps the controls on whole
    // coordinates.
    d->switchBackground = new KXBackgroundView(QRectF(20, centred(32), 150, 32));
    d->switchBackground->setObjectName(QStringLiteral("switchBackground"));
    d->switchBackground->setLeftImage(art("background_switch_left"));
    d->switchBackground->setBackgroundImage(art("background_switch_middle"));
    d->switchBackground->setRightImage(art("background_switch_right"));
    d->switchBackground->setAutoresizingMask(View::ViewMinYMargin);
    d->photoModeImage = new platform::ImageView(QRectF(8, 4, 60, 24));
    d->photoModeImage->setImage(art("rocker_photos_on").toQImage());
    d->faceModeImage = new platform::ImageView(QRectF(82, 4, 60, 24));
    d->faceModeImage->setObjectName(QStringLiteral("faceModeImage"));
    d->faceModeImage->setImage(art("rocker_faces_off_pulse_0").toQImage());
    // As large as the switch itself and added after both pictures, so it lies over them and takes
    // the clicks for either half.
    d->viewModeButton = imageButton("rocker_button", QRectF(0, 0, 150, 32), platform::PushOnPushOffButton);
    for (View *v : std::initializer_list<View *> {d->photoModeImage, d->faceModeImage, d->viewModeButton})
        d->switchBackground->addSubview(v);
    content->addSubview(d->switchBackground);

    d->sliderTabView = new View(QRectF(200, centred(22), 160, 22));
    d->sliderTabView->setObjectName(QStringLiteral("sliderTabView"));
    d->sliderTabView->setAutoresizingMask(View::ViewMinYMargin);
    d->photoSlider = new KXSlider(QRectF(0, 0, 160, 22));
    d->photoSlider->setMinImage(art("zoom_photo_sm"));
    d->photoSlider->setMaxImage(art("zoom_photo_lg"));
    d->faceSlider = new KXSlider(QRectF(0, 0, 160, 22));
    d->faceSlider->setMinImage(art("zoom_faces_sm"));
    d->faceSlider->setMaxImage(art("zoom_faces_lg"));
    // Both sliders have the same frame, so at most one should be visible. The window starts with
    // the photo slider, to match the photo picture of the switch.
    d->faceSlider->setHidden(true);
    d->sliderTabView->addSubview(d->photoSlider);
    d->sliderTabView->addSubview(d->faceSlider);
    content->addSubview(d->sliderTabView);

    // The field ends 20 short of the right edge (240 - 220), and its growing left margin keeps
    // that distance.
    d->searchField = new platform::TextField(QRectF(size.width() - 240, centred(22), 220, 22));
    d->searchField->setAutoresizingMask(View::ViewMinXMargin | View::ViewMinYMargin);
    content->addSubview(d->searchField);

    constexpr double ShadowHeight = 6, TinyShadowWidth = 12;
    // Each strip is added to the content view as it is made; the mask passed in says only how it
    // follows the width.
    const auto placeholder = [&](double x, double width, unsigned mask) {
        auto *strip = new View(QRectF(x, top, width, ShadowHeight));
        strip->setAutoresizingMask(mask | View::ViewMinYMargin);
        content->addSubview(strip);
        return strip;
    };
    // The four strips together cover the window's width without a gap. With a width of 1200 and a
    // split of 744 they run from 0 to 12, 12 to 744, 744 to 1188 and 1188 to 1200.
    d->headerTinyLeftShadowPlaceholder = placeholder(0, TinyShadowWidth, 0);
    d->headerLeftShadowPlaceholder = placeholder(TinyShadowWidth, d->split - TinyShadowWidth, View::ViewWidthSizable);
    d->headerRightShadowPlaceholder = placeholder(d->split, size.width() - d->split - TinyShadowWidth,
                                                  View::ViewWidthSizable | View::ViewMinXMargin);
    d->headerTinyRightShadowPlaceholder
        = placeholder(size.width() - TinyShadowWidth, TinyShadowWidth, View::ViewMinXMargin);
}

// Makes the two columns and the handle between them, fills the columns, and then connects the
// three, since each needs to reach the others during a drag.
void MainWindow::buildColumns(View *content)
{
    // Both columns fill the height between the header and the bottom strips; the breadcrumb bar floats over
    // the top of the left column's grids, which leave room for it.
    const QSizeF size = content->frame().size();
    // The tab view inside the left column gets the same height, so the tabs built below start at
    // their real size.
    const double height = size.height() - KXHeaderSize - BottomStripHeight;
    d->leftColumn = new KXLeftColumn(QRectF(0, BottomStripHeight, d->split, height));
    d->leftColumn->setAutoresizingMask(View::ViewWidthSizable | View::ViewHeightSizable);
    d->mainTabView = new MainTabView(QRectF(0, 0, d->split, height));
    d->mainTabView->setAutoresizingMask(View::ViewWidthSizable | View::ViewHeightSizable);
    d->leftColumn->addSubview(d->mainTabView);
    // The tabs take their size from the tab view's bounds, so it must already exist with its final
    // frame.
    buildTabs();

    // The left column lays out the right column, the handle and the bottom strips whenever its frame is set,
    // also when the window resizes it; resizing them on their own as well would move them twice.
    d->rightColumn = new KXRightColumn(QRectF(d->split, BottomStripHeight, size.width() - d->split, height));
    d->rightColumn->setObjectName(QStringLiteral("rightColumn"));
    buildRightColumn();

    // The handle is 10 wide and stands across the split, 5 on either side: a split of 744 puts it
    // from 739 to 749.
    d->resizeStripes = new KXResizeStripes(QRectF(d->split - 5, BottomStripHeight, 10, height));
    d->resizeStripes->setObjectName(QStringLiteral("resizeStripes"));
    d->resizeStripes->setImage(art("column_resize_stripes").toQImage());
    d->resizeStripes->setImageScaling(platform::ImageView::ScaleNone);
    // The handle is added last, so that it lies above both columns where it overlaps their edges
    // and can be grabbed there.
    for (View *v : std::initializer_list<View *> {d->leftColumn, d->rightColumn, d->resizeStripes})
        content->addSubview(v);
    d->resizeStripes->setLeftColumnView(d->leftColumn);
    d->resizeStripes->setRightColumnView(d->rightColumn);
    d->rightColumn->setResizeStripes(d->resizeStripes);
}

// The position in which a tab is added is its number, and the Tab constants used by TabOfView,
// placeBreadCrumbFor and addAlertBarShift rely on it. A new tab in the middle would shift all
// those after it.
void MainWindow::buildTabs()
{
    // In the order of the tab numbers.
    View *photoTab = gridTab(&d->places.photoScrollView, makePhotoView(QRectF(0, 0, d->split, 600)));
    d->mainTabView->addTabViewItem(photoTab);
    // gridTab fills in the scroll view pointer through its first argument, so the grid can be read
    // back only once that call has returned.
    d->places.photoView = d->places.photoScrollView->documentView();
    // The height of 600 is a placeholder; gridTab resizes the grid to the tab's area.
    d->mainTabView->addTabViewItem(gridTab(&d->places.boxScrollView, makeBoxView(QRectF(0, 0, d->split, 600))));
    d->places.boxView = d->places.boxScrollView->documentView();
    d->mainTabView->addTabViewItem(loadingTab());
    d->mainTabView->addTabViewItem(singlePhotoTab(false));
    d->mainTabView->addTabViewItem(singlePhotoTab(true));
    d->mainTabView->addTabViewItem(gridTab(&d->places.trashScrollView, makeTrashView(QRectF(0, 0, d->split, 600))));
    d->places.trashView = d->places.trashScrollView->documentView();
    d->mainTabView->addTabViewItem(librarySetupTab());
}

// Wraps a grid in a scroll view and that in a tab item. The scroll view is handed back through the
// pointer, which must not be null, while the return value is the item to add.
View *MainWindow::gridTab(KXScrollView **scrollView, View *grid)
{
    const QRectF area = d->mainTabView->bounds();
    auto *item = new View(area);
    *scrollView = gridScrollView(area);
    // The grid follows the scroll view's width only, so its height stays free to differ from the
    // visible part.
    grid->setAutoresizingMask(View::ViewWidthSizable);
    grid->setFrameSize(area.size());
    // A MUPhotoView installs itself in the scroll view; another kind of view is set as the
    // document directly. Either way the caller reads the grid back as documentView().
    if (auto *photoGrid = qobject_cast<MUPhotoView *>(grid))
        photoGrid->placeInScrollView(*scrollView);
    else
        (*scrollView)->setDocumentView(grid);
    item->addSubview(*scrollView);
    return item;
}

// Builds one tab for plain photos and, with tagger set, one for faces. The two have the same
// layout, and the flag also decides which set of pointers is filled at the end, so the two calls
// do not overwrite each other.
View *MainWindow::singlePhotoTab(bool tagger)
{
    const QRectF area = d->mainTabView->bounds();
    auto *item = new View(area);
    // The filmstrip runs along the top; the breadcrumb bar floats under it, over the room the photo view
    // leaves above its photo.
    auto *strip = new KXBackgroundView(QRectF(0, area.height() - FilmstripHeight, area.width(), FilmstripHeight));
    strip->setBackgroundImage(art("background_filmstrip"));
    strip->setAutoresizingMask(View::ViewWidthSizable | View::ViewMinYMargin);
    // The cells slide in a clip between the strip's arrow buttons; they are smaller than the strip, so that
    // the selected cell's frame keeps clear of its edges.
    // The rating control stands at the strip's right end, beyond the clip and its next arrow.
    KXSegmentedControl *rating = stripSegments({"button_toolbar_thumb-down", nullptr, "button_toolbar_thumb-up"},
                                               RatingReadoutWidth, RatingControlHeight);
    // The control's width comes from its art, so it is measured first, and the clip gets what is
    // left.
    const double ratingWidth = rating->frame().width();
    rating->setFrameOrigin(
        QPointF(area.width() - ratingWidth - RatingMargin, std::floor((FilmstripHeight - RatingControlHeight) / 2)));
    rating->setAutoresizingMask(View::ViewMinXMargin);
    // With an area 744 wide and a control of 200, the clip runs from 24 to 504 (744 - 48 - 200 -
    // 16). The next arrow has 504 to 528, and after a margin of 8 the control stands from 536 to
    // 736.
    auto *clip
        = new View(QRectF(FilmstripArrowRoom, 0, area.width() - 2 * FilmstripArrowRoom - ratingWidth - 2 * RatingMargin,
                          FilmstripHeight));
    clip->setAutoresizingMask(View::ViewWidthSizable);
    // Coordinates are those of the clip: the cells start 10 above its foot and leave 10 above
    // them, which makes up the strip's 110.
    View *filmstrip = makeFilmstrip(QRectF(0, FilmstripMargin, clip->frame().width(), FilmstripCellSize));
    filmstrip->setAutoresizingMask(View::ViewWidthSizable);
    clip->addSubview(filmstrip);
    strip->addSubview(clip);
    strip->addSubview(rating);
    // The photo gets all the height below the filmstrip. Only the photo grows with the tab; the
    // strip keeps its height and stays at the top.
    View *single = makeSinglePhotoView(QRectF(0, 0, area.width(), area.height() - FilmstripHeight), tagger);
    single->setAutoresizingMask(View::ViewWidthSizable | View::ViewHeightSizable);
    item->addSubview(single);
    item->addSubview(strip);
    (tagger ? d->places.boxFilmstripBackground : d->places.photoFilmstripBackground) = strip;
    (tagger ? d->places.boxFilmstrip : d->places.photoFilmstrip) = filmstrip;
    (tagger ? d->boxToolbarRating : d->photoToolbarRating) = rating;
    (tagger ? d->places.boxSinglePhotoView : d->places.photoSinglePhotoView) = single;
    return item;
}

// The text and the bar keep pointers in Private, because showLoadingText and updateStatusLine work
// on them later.
View *MainWindow::loadingTab()
{
    const QRectF area = d->mainTabView->bounds();
    auto *item = new SolidBackgroundView(area, QColor(38, 38, 38));
    const double middle = area.height() / 2;
    d->libraryLoadText = label(QRectF(0, middle, area.width(), 24), tr("Loading Library ..."), 15, true);
    d->libraryLoadText->setAlignment(platform::TextAlignment::Center);
    // Space above and below both grow, so the line stays in the middle when the height changes,
    // and its full width keeps the centred text in the middle across.
    d->libraryLoadText->setAutoresizingMask(View::ViewWidthSizable | View::ViewMinYMargin | View::ViewMaxYMargin);
    // The bar lies under the text: it covers 30 to 18 below the middle, while the text begins at
    // the middle and goes up.
    d->libraryProgress = new LibraryLoadingIndicator(QRectF(area.width() / 2 - 100, middle - 30, 200, 12));
    d->libraryProgress->setAutoresizingMask(View::ViewMinXMargin | View::ViewMaxXMargin | View::ViewMinYMargin
                                            | View::ViewMaxYMargin);
    item->addSubview(d->libraryLoadText);
    item->addSubview(d->libraryProgress);
    return item;
}

View *MainWindow::librarySetupTab()
{
    const QRectF area = d->mainTabView->bounds();
    d->librarySetup = new LibrarySetupView(area);
    d->librarySetup->setBackgroundImage(art("pattern_dot"));
    d->librarySetup->setBackgroundColor(QColor(45, 45, 45));
    const double middle = area.height() / 2, centre = area.width() / 2;
    // All four margins may grow and the size may not, so a view with this mask keeps its size and
    // its place around the middle.
    const unsigned floating = View::ViewMinXMargin | View::ViewMaxXMargin | View::ViewMinYMargin | View::ViewMaxYMargin;
    auto *title = label(QRectF(0, middle + 70, area.width(), 28), tr("Welcome to Corvane"), 20, true);
    title->setAlignment(platform::TextAlignment::Center);
    title->setAutoresizingMask(View::ViewWidthSizable | View::ViewMinYMargin | View::ViewMaxYMargin);
    auto *text = label(QRectF(0, middle + 30, area.width(), 36), tr("Where should Corvane find your photos?"), 13);
    text->setAlignment(platform::TextAlignment::Center);
    text->setAutoresizingMask(View::ViewWidthSizable | View::ViewMinYMargin | View::ViewMaxYMargin);
    // The last argument is the tag, which tells the two choices apart for an action they share.
    // From the top the page runs title, question, this button, then the other one 12 below it.
    d->managedLibraryButton
        = textButton(QRectF(centre - 170, middle - 20, 340, 32), tr("Import photos into a Corvane library"), 0);
    d->iPhotoLibraryButton
        = textButton(QRectF(centre - 170, middle - 64, 340, 32), tr("Synchronize with an iPhoto library"), 1);
    for (View *v : std::initializer_list<View *> {title, text, d->managedLibraryButton, d->iPhotoLibraryButton}) {
        // The two lines of text already have a mask that stretches them across the tab; only the
        // buttons float at a fixed size.
        if (v != title && v != text)
            v->setAutoresizingMask(floating);
        d->librarySetup->addSubview(v);
    }
    return d->librarySetup;
}

// The search tray stands at the column's foot and the tag grid takes the rest above it. The tray
// keeps its height, so a change of the window's height goes to the grid alone.
void MainWindow::buildRightColumn()
{
    const QRectF area = d->rightColumn->bounds();
    auto *tray = new View(QRectF(0, 0, area.width(), SearchTrayHeight));
    tray->setAutoresizingMask(View::ViewWidthSizable);
    d->vSearchBackground = new KXBackgroundView(tray->bounds());
    d->vSearchBackground->setBackgroundImage(art("pattern_dot"));
    d->vSearchBackground->setAutoresizingMask(View::ViewWidthSizable | View::ViewHeightSizable);
    // The tray's buttons sit in a strip along its foot, under the tags.
    d->places.vSearchView = makeSearchTray(tray->bounds().adjusted(8, 34, -8, -8));
    d->places.vSearchView->setAutoresizingMask(View::ViewWidthSizable | View::ViewHeightSizable);
    // The button covers y 6 to 28 of the tray, and the tag area above was inset to start at 34,
    // which leaves 6 between them.
    d->finderAndOrButton = new KXButton(QRectF(8, 6, 64, 22));
    d->finderAndOrButton->setImage(trayButtonStrip(tr("Any"), tr("All"), d->finderAndOrButton->frame().size()));
    d->finderAndOrButton->setButtonType(platform::PushOnPushOffButton);
    d->finderClearButton = new KXButton(QRectF(area.width() - 72, 6, 64, 22));
    d->finderClearButton->setImage(trayButtonStrip(tr("Clear"), tr("Clear"), d->finderClearButton->frame().size()));
    d->finderClearButton->setButtonType(platform::MomentaryChangeButton);
    d->finderClearButton->setAutoresizingMask(View::ViewMinXMargin);
    // Open: just above the tray, out of sight (the tray clips it).
    d->garageDoorBackground = new KXGarageDoorBackgroundView(tray->bounds().translated(0, GarageDoorTravel));
    d->garageDoorBackground->setObjectName(QStringLiteral("garageDoorBackground"));
    d->garageDoorBackground->setBackgroundImage(art("garage_door"));
    d->garageDoorBackground->setAutoresizingMask(View::ViewWidthSizable);
    // The order is the stacking: the background at the bottom, then the tags and buttons, and the
    // door last, so that it covers them all when it comes down.
    for (View *v : std::initializer_list<View *> {d->vSearchBackground, d->places.vSearchView, d->finderAndOrButton,
                                                  d->finderClearButton, d->garageDoorBackground})
        tray->addSubview(v);

    const QRectF gridArea(0, SearchTrayHeight, area.width(), area.height() - SearchTrayHeight);
    d->places.tagScrollView = gridScrollView(gridArea);
    d->places.tagView = makeTagView(QRectF(QPointF(), gridArea.size()));
    d->places.tagView->setAutoresizingMask(View::ViewWidthSizable);
    // The cast is unchecked and holds because makeTagView returns a TagView. If that method ever
    // makes another type, this line has to change with it.
    static_cast<TagView *>(d->places.tagView)->placeInScrollView(d->places.tagScrollView);
    d->rightColumn->addSubview(d->places.tagScrollView);
    // Added after the grid, so the tray lies above whatever slides down behind it.
    d->rightColumn->addSubview(tray);
}

// Builds the strip under each column and the preview button beside them, and ends by handing them
// all to the left column. From then on the left column moves them with the split.
void MainWindow::buildBottomStrip(View *content)
{
    const double width = content->frame().width();
    d->bottomButtonView = new View(QRectF(0, 0, d->split, BottomStripHeight));
    d->bottomButtonView->setObjectName(QStringLiteral("bottomButtonView"));
    // The text spans the whole strip, so that it is centred under the column; the trash button is
    // added later and lies over its left end.
    d->photoStatusText = label(QRectF(0, 8, d->split, 16), QString(), 11);
    d->photoStatusText->setAlignment(platform::TextAlignment::Center);
    d->photoStatusText->setAutoresizingMask(View::ViewWidthSizable);
    d->bottomButtonView->addSubview(d->photoStatusText);

    d->trashButton = glyphButton("button_trash_template", QRectF(8, 4, 30, 24), platform::MomentaryChangeButton);
    d->bottomButtonView->addSubview(d->trashButton);

    // The preview button sits at the window's right edge; the strip of the right column ends at it.
    d->previewButton
        = glyphButton("button_preview_template", QRectF(width - 42, 4, 30, 24), platform::PushOnPushOffButton);
    d->previewButton->setAutoresizingMask(View::ViewMinXMargin);
    // With a width of 1200 and a split of 744, the preview button starts at 1158 and the strip is
    // 414 wide.
    const double right = d->previewButton->frame().x() - d->split;
    d->bottomRightButtonView = new View(QRectF(d->split, 0, right, BottomStripHeight));
    d->bottomRightButtonView->setObjectName(QStringLiteral("bottomRightButtonView"));
    // Positions are inside the strip: at 414 wide the share button covers 378 to 408 and stays at
    // that end as the strip grows.
    d->shareButton
        = glyphButton("button_share_template", QRectF(right - 36, 4, 30, 24), platform::MomentaryChangeButton);
    d->shareButton->setAutoresizingMask(View::ViewMinXMargin);
    // The tag grid's switch at the strip's left end; the autosharing line, centred, keeps clear of it.
    d->tagTextButtons = stripSegments({"button_tag_text_left", "button_tag_text_right"}, 0, TagTextButtonsHeight);
    d->tagTextButtons->setFrameOrigin(QPointF(8, std::floor((BottomStripHeight - TagTextButtonsHeight) / 2)));
    // The switch's room is taken off twice, because a centred line that clears it on the left
    // gives up as much on the right. With a strip of 414 and a switch of 80 this leaves 414 - 60 -
    // 176 = 178.
    const double sharingWidth = right - 60 - 2 * (d->tagTextButtons->frame().width() + 8);
    d->autosharingPhotosView = new View(QRectF(8, 4, sharingWidth, 24));
    // Starts out of sight; the accessor autosharingPhotosView lets the caller show it.
    d->autosharingPhotosView->setHidden(true);
    d->autosharingTextField = label(QRectF(0, 4, sharingWidth, 16), QString(), 11);
    d->autosharingPhotosView->addSubview(d->autosharingTextField);
    d->bottomRightButtonView->addSubview(d->tagTextButtons);
    d->bottomRightButtonView->addSubview(d->shareButton);
    d->bottomRightButtonView->addSubview(d->autosharingPhotosView);
    content->addSubview(d->bottomButtonView);
    content->addSubview(d->bottomRightButtonView);
    // The strip of the right column ends at the preview button: the button follows the window's edge before
    // the left column lays the strip out.
    content->addSubviewPositioned(d->previewButton, platform::View::Below, d->leftColumn);
    // Comes last, since every outlet in the list has to exist. Without it the left column would
    // have nothing to lay out and the right column and strips would stay put during a resize.
    d->leftColumn->setOutlets({d->resizeStripes, d->rightColumn, d->bottomButtonView, d->bottomRightButtonView,
                               d->previewButton, d->autosharingPhotosView, d->autosharingTextField});
}

// Makes the bar with every control it may need for any view. Which of them show is decided by the
// bar's state, set later in placeBreadCrumbFor.
void MainWindow::buildBreadCrumb(View *content)
{
    const double top = content->frame().height() - KXHeaderSize;
    // Until the shell places them for the shown view: over the top of the left column.
    const BreadCrumbPlacement::Frames place = BreadCrumbPlacement::overGrid(top, d->split, BreadCrumbHeight);
    d->places.breadCrumbView = new KXBreadCrumbView(place.breadCrumb);
    d->places.breadCrumbView->setAutoresizingMask(View::ViewWidthSizable | View::ViewMinYMargin);
    KXBreadCrumbView::Controls c;
    const auto button
        = [](const char *image) { return imageButton(image, QRectF(0, 0, 28, 22), platform::MomentaryChangeButton); };
    // Slideshow and full screen stay pressed while they run.
    c.playSlideShowButton = imageButton("button_slideshow", QRectF(0, 0, 28, 22), platform::PushOnPushOffButton);
    c.fullScreenButton = imageButton("button_fullscreen", QRectF(0, 0, 28, 22), platform::PushOnPushOffButton);
    c.showFacesButton = button("button_show_faces");
    c.separator = new KXRulerView(QRectF(0, 0, 1, BreadCrumbHeight));
    // Three stars of 16 with a step of 17 start at 0, 17 and 34, so the last one ends at 50 of the
    // 51.
    auto *rating = new KXRatingView(QRectF(0, 0, 3 * 17, 16));
    platform::Button *stars[3];
    // The stars are added from left to right, and that order matters outside the bar too:
    // controls() numbers them star1 to star3 by their order as children.
    for (int i = 0; i < 3; ++i) {
        stars[i] = imageButton("button_rating_star", QRectF(i * 17, 0, 16, 16), platform::PushOnPushOffButton);
        rating->addSubview(stars[i]);
    }
    rating->setRatingButtons(stars[0], stars[1], stars[2]);
    c.ratingView = rating;
    c.rotateButton = button("button_rotate");
    c.trashButton = button("button_trash");
    c.taggingProgressBar = new KXProgressView(QRectF(0, 0, 200, 18));
    c.leftButton = imageButton("button_previous", QRectF(0, 0, 22, 22), platform::MomentaryChangeButton);
    c.rightButton = imageButton("button_next", QRectF(0, 0, 22, 22), platform::MomentaryChangeButton);
    c.emptyTrashButton = button("button_empty_trash");
    c.editButton = button("button_edit");
    // Each control becomes a child of the bar before the bar is told which one plays which part. A
    // control added to Controls has to be added to this list as well.
    for (View *control :
         {c.playSlideShowButton, c.fullScreenButton, c.showFacesButton, c.separator, c.ratingView, c.rotateButton,
          c.trashButton, c.taggingProgressBar, c.leftButton, c.rightButton, c.emptyTrashButton, c.editButton})
        d->places.breadCrumbView->addSubview(control);
    d->places.breadCrumbView->setControls(c);
    d->rulerView = new KXRulerView(place.ruler);
    d->rulerView->setAutoresizingMask(View::ViewWidthSizable | View::ViewMinYMargin);
    // The window's content view carries both, above the columns.
    content->addSubview(d->rulerView);
    // Added after the ruler, so the bar lies above it where the two meet.
    content->addSubview(d->places.breadCrumbView);
    d->places.breadCrumbView->awakeFromNib();
    // Sets the origin once more after awakeFromNib, so that the bar ends up where it was placed
    // whatever that call did to its frame. In these coordinates topLeft() is the corner with the
    // smallest y, the lower left one.
    d->places.breadCrumbView->setFrameOrigin(place.breadCrumb.topLeft());
}

// The panel is a window of its own, not a child of the content view. It is prepared here and shown
// by setSavingPanelShown.
void MainWindow::buildSavingWindow()
{
    d->savingWindow = new KXPopupWindow(QRectF(0, 0, 300, 90));
    auto *panel = new SolidBackgroundView(QRectF(0, 0, 300, 90), QColor(20, 20, 22, 235));
    auto *text = label(QRectF(0, 50, 300, 22), tr("Saving Library..."), 14, true);
    text->setAlignment(platform::TextAlignment::Center);
    d->autosavingLibraryProgressIndicator = label(QRectF(0, 22, 300, 18), tr("Please wait"), 11);
    d->autosavingLibraryProgressIndicator->setAlignment(platform::TextAlignment::Center);
    panel->addSubview(text);
    panel->addSubview(d->autosavingLibraryProgressIndicator);
    d->savingWindow->setContentView(panel);
}

// --- The views later work builds. Each is made here and nowhere else.

template<class Grid> static Grid *makeGrid(const QRectF &frame)
{
    // Works for any type that takes a frame and has setBackgroundColor and setPhotoSize, so the
    // photo, face and trash grids start with one look.
    auto *grid = new Grid(frame);
    grid->setBackgroundColor(GridBackground);
    grid->setPhotoSize(GridPhotoSize);
    return grid;
}

View *MainWindow::makePhotoView(const QRectF &frame)
{
    return makeGrid<PhotoView>(frame);
}

View *MainWindow::makeBoxView(const QRectF &frame)
{
    return makeGrid<FaceGroupView>(frame);
}

// Does not go through makeGrid, so the tag grid gets neither its background nor its picture size.
// buildRightColumn casts the result back to TagView.
View *MainWindow::makeTagView(const QRectF &frame)
{
    return new TagView(frame);
}

View *MainWindow::makeTrashView(const QRectF &frame)
{
    return makeGrid<TrashView>(frame);
}

// Both single views get a text tagging view of their own; the flag is what sets the tagger apart
// from the plain photo view.
View *MainWindow::makeSinglePhotoView(const QRectF &frame, bool tagger)
{
    auto *view = new KXSinglePhotoView(frame);
    view->setTagger(tagger);
    view->setTextTaggingView(new KXTextTaggingView());
    return view;
}

View *MainWindow::makeFilmstrip(const QRectF &frame)
{
    return new KXFilmstrip(frame);
}

View *MainWindow::makeSearchTray(const QRectF &frame)
{
    auto *tray = new EzView(frame);
    tray->setEmptyTagString(tr("Drag tags here to search"));
    // Tags dragged from the tag grid are dropped here.
    tray->registerForDraggedTypes({platform::Pasteboard::tagType});
    return tray;
}

// Collects the window's controls under fixed names. The list is put together afresh on each call,
// so controls that appear or go away later are reflected, but a kept copy can grow stale.
NamedControls MainWindow::controls() const
{
    NamedControls controls;
    // Skips a null control, so the tables below can list outlets without testing them one by one.
    const auto add = [&controls](QWidget *control, const QString &name) {
        if (control)
            controls.append({name, control});
    };
    const std::pair<QWidget *, const char *> outlets[] = {{d->viewModeButton, "viewModeButton"},
                                                          {d->previewButton, "previewButton"},
                                                          {d->shareButton, "shareButton"},
                                                          {d->trashButton, "trashButton"},
                                                          {d->finderAndOrButton, "finderAndOrButton"},
                                                          {d->finderClearButton, "finderClearButton"},
                                                          {d->managedLibraryButton, "managedLibraryButton"},
                                                          {d->iPhotoLibraryButton, "iPhotoLibraryButton"},
                                                          {d->tagTextButtons, "tagTextButtons"},
                                                          {d->photoToolbarRating, "photoToolbarRating"},
                                                          {d->boxToolbarRating, "boxToolbarRating"}};
    for (const auto &[control, name] : outlets)
        add(control, QLatin1String(name));
    if (d->places.breadCrumbView) {
        const KXBreadCrumbView::Controls &bar = d->places.breadCrumbView->controls();
        const std::pair<QWidget *, const char *> crumbs[] = {
            {bar.playSlideShowButton, "play"}, {bar.fullScreenButton, "fullScreen"}, {bar.showFacesButton, "showFaces"},
            {bar.rotateButton, "rotate"},      {bar.trashButton, "trash"},           {bar.leftButton, "left"},
            {bar.rightButton, "right"},        {bar.emptyTrashButton, "emptyTrash"}, {bar.editButton, "edit"}};
        for (const auto &[control, name] : crumbs)
            add(control, QStringLiteral("breadCrumb.") + QLatin1String(name));
        if (bar.ratingView) {
            // Only direct children are taken, in the order buildBreadCrumb added them, which is
            // what makes the first one star1.
            const QList<platform::Button *> stars
                = bar.ratingView->findChildren<platform::Button *>(Qt::FindDirectChildrenOnly);
            for (int i = 0; i < stars.size(); ++i)
                add(stars[i], QStringLiteral("breadCrumb.star%1").arg(i + 1));
        }
    }
    const struct
    {
        const char *prefix;
        View *background;
        View *single;
    } singles[] = {{"photo", d->places.photoFilmstripBackground, d->places.photoSinglePhotoView},
                   {"tagger", d->places.boxFilmstripBackground, d->places.boxSinglePhotoView}};
    for (const auto &[prefix, background, single] : singles) {
        // The filmstrip's arrows, left to right.
        QList<platform::Button *> arrows = background
            ? background->findChildren<platform::Button *>(Qt::FindDirectChildrenOnly)
            : QList<platform::Button *>();
        // The order in which the arrows became children says nothing of where they stand, so they
        // are sorted by x. The leftmost is then named previous and those after it next.
        std::sort(arrows.begin(), arrows.end(), [](auto *a, auto *b) { return a->frame().x() < b->frame().x(); });
        const QString name = QLatin1String(prefix);
        for (int i = 0; i < arrows.size(); ++i)
            add(arrows[i], name + (i == 0 ? QStringLiteral(".previous") : QStringLiteral(".next")));
        // The cast gives null for a missing view or one of another type, and its two buttons are
        // then left out.
        if (auto *view = qobject_cast<KXSinglePhotoView *>(single)) {
            add(view->locatePhotoButton(), name + QStringLiteral(".locate"));
            add(view->ignorePhotoButton(), name + QStringLiteral(".ignore"));
        }
    }
    // An added control whose widget has been destroyed reads as null here and is skipped by add;
    // its entry stays in the list.
    for (const auto &[name, control] : std::as_const(d->addedControls))
        add(control, name);
    return controls;
}

// Appends without looking for a name already taken. The window's own controls come first in
// controls(), so control() finds them before an added one of the same name.
void MainWindow::addControls(const NamedControls &controls)
{
    for (const NamedControl &control : controls)
        d->addedControls.append({control.name, control.widget});
}

// Searches the full list for an exact name, prefix included: the bar's trash button is
// breadCrumb.trash, while trashButton is the one in the bottom strip. The first match wins, and an
// unknown name gives null.
QWidget *MainWindow::control(const QString &name) const
{
    for (const NamedControl &control : controls())
        if (control.name == name)
            return control.widget;
    return nullptr;
}

// --- The view switch's steps

namespace {

using SwitchView = MainViewSwitch::View;

// Read in both directions: shownTab goes from number to view and selectTab from view to number.
// Each view and each tab may therefore stand here only once. A view without an entry could not be
// selected at all.
constexpr std::pair<SwitchView, int> TabOfView[] = {
    {SwitchView::PhotoGrid, MainWindow::PhotoGridTab},
    {SwitchView::FaceGrid, MainWindow::BoxGridTab},
    {SwitchView::PhotoSingle, MainWindow::SinglePhotoTab},
    {SwitchView::FaceSingle, MainWindow::TaggerTab},
    {SwitchView::Trash, MainWindow::TrashTab},
    {SwitchView::Loading, MainWindow::LoadingTab},
    {SwitchView::Setup, MainWindow::LibrarySetupTab},
};

} // namespace

// Replaces the whole set at once; a step left empty in the new set is skipped from then on.
void MainWindow::setSwitchSteps(SwitchSteps steps)
{
    d->steps = std::move(steps);
}

// Empty when the selected index is not in the table, for instance when no tab is selected, so
// callers must allow for no view.
std::optional<SwitchView> MainWindow::shownTab() const
{
    const int tab = d->mainTabView->indexOfSelectedTabViewItem();
    for (const auto &[view, index] : TabOfView)
        if (index == tab)
            return view;
    return std::nullopt;
}

void MainWindow::reloadGrids()
{
    if (d->steps.reloadGrids)
        d->steps.reloadGrids();
}

// The tagger case comes before the early return, so the face grid loses its selection even when
// the tab stays the same. Anyone who needs the selected face has to read it before this step.
void MainWindow::clearSelection(SwitchView view, bool tabChanges)
{
    // The tagger opens on the face the grid had selected, and leaves the grid without a selection.
    if (view == SwitchView::FaceSingle)
        if (auto *grid = qobject_cast<MUPhotoView *>(d->places.boxView))
            grid->setSelectionIndexes({});
    // Beyond that, a selection is dropped only on a real change of tab, and the loading and setup
    // pages leave it alone.
    if (!tabChanges || view == SwitchView::Loading || view == SwitchView::Setup)
        return;
    // Going to the face grid empties that grid's own selection; going anywhere else clears the
    // selected boxes kept by the shared object manager.
    if (view == SwitchView::FaceGrid) {
        if (auto *grid = qobject_cast<MUPhotoView *>(d->places.boxView))
            grid->selectNone();
    } else {
        ObjectManager::sharedManager().clearSelectedBoxes();
    }
}

// Since each view stands in the table once, the loop selects at most one tab; a view that is not
// listed leaves the selection as it is.
void MainWindow::selectTab(SwitchView view)
{
    for (const auto &[shown, index] : TabOfView)
        if (shown == view)
            d->mainTabView->selectTabViewItemAtIndex(index);
}

void MainWindow::placeBreadCrumb()
{
    if (d->steps.placeBreadCrumb)
        d->steps.placeBreadCrumb();
}

// Passes the view's object on to the overload that takes a view. The loading and setup pages have
// none, so the keyboard focus stays where it was.
void MainWindow::makeFirstResponder(SwitchView view)
{
    if (platform::View *responder = viewObject(view))
        makeFirstResponder(responder);
}

void MainWindow::followView(SwitchView view)
{
    if (d->steps.followView)
        d->steps.followView(view);
}

// With the sliders off only their holder is hidden and the two keep their own state. That does no
// harm, because both are set anew when the holder is shown again.
void MainWindow::showButtons(const MainViewSwitch::Buttons &buttons)
{
    d->sliderTabView->setHidden(!buttons.sliders);
    if (!buttons.sliders)
        return;
    d->photoSlider->setHidden(!buttons.photoSlider);
    d->faceSlider->setHidden(!buttons.faceSlider);
}

void MainWindow::preloadThumbnails(SwitchView grid)
{
    if (d->steps.preloadThumbnails)
        d->steps.preloadThumbnails(grid);
}

void MainWindow::updateStatusLine()
{
    // Ends the animation that showLoadingText started. It stands before the test, so it happens
    // even when no step is installed.
    d->libraryProgress->stopAnimation();
    if (d->steps.updateStatusLine)
        d->steps.updateStatusLine();
}

void MainWindow::showGuideFor(SwitchView view)
{
    if (d->steps.showGuideFor)
        d->steps.showGuideFor(view);
}

// Gives the view that does the work, which for a grid is the grid itself and not the scroll view
// around it. The loading and setup pages have none and give null.
View *MainWindow::viewObject(SwitchView view) const
{
    switch (view) {
    case SwitchView::PhotoGrid:
        return d->places.photoView;
    case SwitchView::FaceGrid:
        return d->places.boxView;
    case SwitchView::PhotoSingle:
        return d->places.photoSinglePhotoView;
    case SwitchView::FaceSingle:
        return d->places.boxSinglePhotoView;
    case SwitchView::Trash:
        return d->places.trashView;
    default:
        return nullptr;
    }
}

// --- The window's parts

int MainWindow::selectedTab() const
{
    return d->mainTabView->indexOfSelectedTabViewItem();
}

KXButton *MainWindow::viewModeButton() const
{
    return d->viewModeButton;
}

// Sets the photo half of the switch only; the face half is drawn by showFaceMode, one turn later.
void MainWindow::showModeSwitch(bool enabled, bool photosOff)
{
    d->viewModeButton->setEnabled(enabled);
    d->photoModeImage->setImage(art(photosOff ? "rocker_photos_off" : "rocker_photos_on").toQImage());
    // A push-on push-off button stays on after a click. It is set back to off each time, so that
    // the pictures under it show the mode and not the button's own state.
    d->viewModeButton->setState(0);
    d->viewModeButton->setNeedsDisplay(true);
}

KXSlider *MainWindow::photoSlider() const
{
    return d->photoSlider;
}

KXSlider *MainWindow::faceSlider() const
{
    return d->faceSlider;
}

platform::TextField *MainWindow::searchField() const
{
    return d->searchField;
}

// The order is long left, short left, long right, short right, not the left-to-right order in
// which they are built. A caller that goes by position depends on it.
QList<View *> MainWindow::headerShadowPlaces() const
{
    return {d->headerLeftShadowPlaceholder, d->headerTinyLeftShadowPlaceholder, d->headerRightShadowPlaceholder,
            d->headerTinyRightShadowPlaceholder};
}

KXLeftColumn *MainWindow::leftColumn() const
{
    return d->leftColumn;
}

// Sets the frame the column already has. The point is the side effect: setting it makes the left
// column lay out the right column, the handle and the bottom strips again.
void MainWindow::layOutColumns()
{
    d->leftColumn->setFrame(d->leftColumn->frame());
}

platform::Button *MainWindow::previewButton() const
{
    return d->previewButton;
}

platform::Button *MainWindow::shareButton() const
{
    return d->shareButton;
}

platform::Button *MainWindow::trashButton() const
{
    return d->trashButton;
}

QString MainWindow::statusText() const
{
    return d->photoStatusText->stringValue();
}

void MainWindow::setStatusText(const QString &text)
{
    d->photoStatusText->setStringValue(text);
}

View *MainWindow::autosharingPhotosView() const
{
    return d->autosharingPhotosView;
}

platform::TextField *MainWindow::autosharingTextField() const
{
    return d->autosharingTextField;
}

KXSegmentedControl *MainWindow::tagTextButtons() const
{
    return d->tagTextButtons;
}

KXSegmentedControl *MainWindow::photoToolbarRating() const
{
    return d->photoToolbarRating;
}

KXSegmentedControl *MainWindow::boxToolbarRating() const
{
    return d->boxToolbarRating;
}

KXButton *MainWindow::finderAndOrButton() const
{
    return d->finderAndOrButton;
}

KXButton *MainWindow::finderClearButton() const
{
    return d->finderClearButton;
}

// With shown set the door comes down over the search tray; otherwise it goes back up out of sight.
void MainWindow::moveGarageDoor(bool shown)
{
    KXGarageDoorBackgroundView *door = d->garageDoorBackground;
    platform::Button *trayButtons[] = {d->finderAndOrButton, d->finderClearButton};
    // When the door opens, the buttons are shown before it moves, so that they are there as it
    // uncovers them.
    if (!shown)
        for (platform::Button *button : trayButtons)
            button->setHidden(false);
    // Closing drops the door with a little bounce; opening lifts it briskly.
    KXAnimationDictionary move;
    move.target = door;
    move.startFrame = door->frame();
    // The end is counted from where the door is now, not from a fixed place. The door starts one
    // travel above the tray, so closing and opening must alternate; closing twice would carry it
    // one travel too far down.
    move.endFrame = door->frame().translated(0, shown ? -GarageDoorTravel : GarageDoorTravel);
    move.dontCacheTarget = true;
    move.curve = shown ? KXAnimation_CurveLinear : KXAnimation_CurveEaseIn;
    // The bounce values are filled in for both directions, but this flag makes them count only
    // when the door closes.
    move.curveBounceAtEnd = shown;
    move.curveBounceDuration = 0.6;
    move.curveBounceEasement = 2.0;
    move.curveBounceExtent = 0.15;
    KXAnimation(shown ? 0.25 : 0.15, move).animate();
    // When closing, the buttons stay visible until the move has been issued, and are then hidden
    // so that they cannot be used behind the door.
    if (shown)
        for (platform::Button *button : trayButtons)
            button->setHidden(true);
}

// Sets the bar's state, which decides its buttons, and its place, which depends on the view under
// it. It reads the current frames of those views, so it should run after they have been laid out.
void MainWindow::placeBreadCrumbFor(std::optional<SwitchView> view, bool photoMissing)
{
    KXBreadCrumbView *bar = d->places.breadCrumbView;
    // The tab is asked rather than the view argument, so the bar is hidden on the loading and
    // setup pages whatever view is passed.
    const int tab = selectedTab();
    if (tab == LoadingTab || tab == LibrarySetupTab) {
        bar->setHidden(true);
        return;
    }
    // The bar keeps its own height; only its place and width are worked out below.
    const double height = bar->frame().height();
    KXScrollView *scrollView = nullptr;
    int state = 0;
    // An empty view equals none of these, so it falls through to the last branch and is treated
    // like the single photo.
    if (view == SwitchView::FaceGrid) {
        scrollView = d->places.boxScrollView;
        state = 2;
    } else if (view == SwitchView::Trash) {
        scrollView = d->places.trashScrollView;
        state = 4;
    } else if (view == SwitchView::PhotoGrid) {
        scrollView = d->places.photoScrollView;
        state = 0;
    }
    if (scrollView) {
        bar->setCurrentState(state);
        // Converting to no view gives window coordinates. They are needed because the bar is a
        // child of the window's content view, not of the scroll view it floats over.
        const QRectF scrollFrame = scrollView->convertRectToView(scrollView->bounds(), nullptr);
        View *document = scrollView->documentView();
        // The document's width is used rather than the scroll view's, so that the bar matches the
        // grid and leaves out any room beside it. With no document the scroll view's width has to
        // do.
        const double documentWidth
            = document ? document->convertRectToView(document->bounds(), nullptr).width() : scrollFrame.width();
        // Since y grows upwards, the grid's upper edge is its y plus its height: a scroll view at
        // y 32 and 600 high gives 632.
        const auto frames
            = BreadCrumbPlacement::overGrid(scrollFrame.y() + scrollFrame.height(), documentWidth, height);
        d->rulerView->setHidden(false);
        d->rulerView->setFrame(frames.ruler);
        bar->setHidden(false);
        bar->setFrame(frames.breadCrumb);
    } else {
        // The states here are 1 for a photo and 3 for the tagger, or 5 and 6 when the picture file
        // is missing; the grids above use 0, 2 and 4.
        const bool tagger = view == SwitchView::FaceSingle;
        // A shown photo whose picture file is missing offers only the way back.
        bar->setCurrentState(tagger ? (photoMissing ? 6 : 3) : (photoMissing ? 5 : 1));
        View *reference = tagger ? static_cast<View *>(d->places.boxFilmstripBackground)
                                 : static_cast<View *>(d->places.photoFilmstripBackground);
        d->rulerView->setHidden(true);
        bar->setHidden(false);
        bar->setFrame(
            BreadCrumbPlacement::overFilmstrip(reference->convertRectToView(reference->bounds(), nullptr), height));
    }
    // Runs after both the state and the frame are set, so that the buttons are arranged for the
    // bar as it now is.
    bar->orientButtons();
}

// Adds the moves to an animation that the caller owns and starts. A negative delta makes room at
// the top and a positive one gives it back.
void MainWindow::addAlertBarShift(KXAnimation *animation, double delta)
{
    // Changes only the height, so the lower edge stays: with a delta of -30, a view from 0 to 490
    // then ends at 460. The next helper moves a whole view, so a filmstrip from 490 to 600 goes to
    // 460 to 570, and the two still meet.
    const auto taller = [delta](View *v) { return v->frame().adjusted(0, 0, 0, delta); };
    const auto lower = [delta](View *v) { return v->frame().translated(0, delta); };
    const auto animated
        = [&](View *v, const QRectF &target, std::optional<QColor> background, bool resizeItself = false) {
              // One entry per view, from its current frame to the target. A background is passed
              // only for scroll views, and with it comes the callback that redraws the document on
              // each step.
              KXAnimationDictionary entry;
              entry.target = v;
              entry.startFrame = v->frame();
              entry.endFrame = target;
              entry.curve = KXAnimation_CurveEaseIn;
              entry.dontCacheTarget = resizeItself;
              entry.documentViewBackgroundColor = background;
              if (background)
                  entry.documentViewUpdateFrame = [](View *document) { document->setNeedsDisplay(true); };
              animation->addAnimation(entry);
          };
    animated(d->places.tagScrollView, taller(d->places.tagScrollView), QColor::fromRgbF(0.133333, 0.133333, 0.133333));
    // A hidden bar or ruler keeps its old frame. That is enough, because placeBreadCrumbFor sets
    // the frame whenever it shows one of them again.
    for (View *v : std::initializer_list<View *> {d->places.breadCrumbView, d->rulerView})
        if (!v->isHidden())
            animated(v, lower(v), std::nullopt);

    // The shown main view moves with the animation; the hidden ones take their new frames at once.
    const int tab = selectedTab();
    struct Target
    {
        View *view;
        QRectF frame;
    };
    // All target frames are worked out before any view is moved, so none of them depends on a
    // change made in the loop below.
    const Target targets[] = {
        {d->places.photoScrollView, taller(d->places.photoScrollView)},
        {d->places.photoFilmstripBackground, lower(d->places.photoFilmstripBackground)},
        {d->places.photoSinglePhotoView, taller(d->places.photoSinglePhotoView)},
        {d->places.boxScrollView, taller(d->places.boxScrollView)},
        {d->places.boxFilmstripBackground, lower(d->places.boxFilmstripBackground)},
        {d->places.boxSinglePhotoView, taller(d->places.boxSinglePhotoView)},
        {d->places.trashScrollView, taller(d->places.trashScrollView)},
    };
    QList<View *> moving;
    // The loading and setup pages have no view of their own in the table, so the photo grid takes
    // their place in the animation.
    if (tab == PhotoGridTab || tab == LoadingTab || tab == LibrarySetupTab)
        moving = {d->places.photoScrollView};
    else if (tab == BoxGridTab)
        moving = {d->places.boxScrollView};
    else if (tab == SinglePhotoTab)
        moving = {d->places.photoFilmstripBackground, d->places.photoSinglePhotoView};
    else if (tab == TaggerTab)
        moving = {d->places.boxFilmstripBackground, d->places.boxSinglePhotoView};
    else if (tab == TrashTab)
        moving = {d->places.trashScrollView};
    for (const Target &t : targets) {
        // The views of the other tabs are not visible, so they jump to the new frame and are right
        // when their tab is next selected.
        if (!moving.contains(t.view)) {
            t.view->setFrame(t.frame);
            continue;
        }
        // Only the grids sit in scroll views, so only they get a background colour; a filmstrip or
        // single photo passes none.
        const bool grid = t.view == d->places.photoScrollView || t.view == d->places.boxScrollView
            || t.view == d->places.trashScrollView;
        // The single-photo view resizes itself during the animation instead of moving a snapshot.
        const bool single = t.view == d->places.photoSinglePhotoView || t.view == d->places.boxSinglePhotoView;
        animated(t.view, t.frame, grid ? std::optional<QColor>(QColor::fromRgbF(0.2, 0.2, 0.2)) : std::nullopt, single);
    }
}

// Takes height from the foot of the tag list and gives it to the pane. The height has to be
// smaller than the tag list's, since nothing here limits it.
void MainWindow::placePreviewPane(View *pane, double height)
{
    // The pane sits where the tag list's bottom was, and the tag list gives that up. It keeps its distance from
    // the column's foot and lies below the search tray when it slides down.
    const QRectF tags = d->places.tagScrollView->frame();
    // The old frame was copied first, so both new ones are measured from it. With tags from 150 to
    // 650 and a pane of 200, the pane gets 150 to 350 and the tags keep 350 to 650.
    pane->setFrame(QRectF(tags.x(), tags.y(), tags.width(), height));
    pane->setAutoresizingMask(View::ViewWidthSizable | View::ViewMaxYMargin);
    d->places.tagScrollView->setFrame(tags.adjusted(0, height, 0, 0));
    d->rightColumn->addSubviewPositioned(pane, View::Below, d->places.tagScrollView);
}

// A move by zero leaves the split where it is and only makes the handle work out its place again.
void MainWindow::updateResizeStripes()
{
    d->resizeStripes->updateFrameOriginWithDeltaX(0);
}

// Changes the look of the button only; the pane itself is placed by placePreviewPane.
void MainWindow::showPreviewShown(bool shown)
{
    d->previewButton->setState(shown ? 1 : 0);
}

void MainWindow::setLibrarySetupDropTarget(platform::DraggingDestination *target)
{
    d->librarySetup->setDropTarget(target);
}

platform::Button *MainWindow::managedLibraryButton() const
{
    return d->managedLibraryButton;
}

platform::Button *MainWindow::iPhotoLibraryButton() const
{
    return d->iPhotoLibraryButton;
}

LibraryLoadingIndicator *MainWindow::libraryProgress() const
{
    return d->libraryProgress;
}

void MainWindow::showLoadingText(const QString &text)
{
    d->libraryLoadText->setStringValue(text);
    // The indicator runs until updateStatusLine stops it. The loading tab is not selected here, so
    // that is left to the view switch.
    d->libraryProgress->startAnimation();
}

// The panel opens as a child of this window.
void MainWindow::setSavingPanelShown(bool shown)
{
    if (shown)
        d->savingWindow->openWithParentWindow(this, true);
    else
        d->savingWindow->closeWithAnimation(true);
}
