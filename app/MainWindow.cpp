#include "MainWindow.h"

#include "BreadCrumbPlacement.h"
#include "LibraryLoadingIndicator.h"
#include "LibrarySetupView.h"
#include "MainTabView.h"
#include "SolidBackgroundView.h"

#include <BoxView.h>
#include <EzView.h>
#include <KXFilmstrip.h>
#include <KXSinglePhotoView.h>
#include <KXTextTaggingView.h>
#include <MUPhotoView.h>
#include <PhotoView.h>
#include <TagView.h>
#include <TrashView.h>

#include <Button.h>
#include <EtchedText.h>
#include <Image.h>
#include <ImageView.h>
#include <KXBackgroundView.h>
#include <KXBreadCrumbView.h>
#include <KXButton.h>
#include <KXClipView.h>
#include <KXGarageDoorBackgroundView.h>
#include <KXLeftColumn.h>
#include <KXPopUpButton.h>
#include <KXPopupWindow.h>
#include <KXProgressView.h>
#include <KXRatingView.h>
#include <KXResizeStripes.h>
#include <KXRightColumn.h>
#include <KXRulerView.h>
#include <KXScrollView.h>
#include <KXSegmentedControl.h>
#include <KXSlider.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <TextField.h>
#include <TokenField.h>
#include <UserDefaults.h>

#include <Font.h>

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

using platform::View;

constexpr double LeftColumnShare = 0.62, FilmstripHeight = 110.0;
// The filmstrip's cells, centred in its height, and the room its arrow buttons take at each end.
constexpr double FilmstripCellSize = 90.0, FilmstripMargin = (FilmstripHeight - FilmstripCellSize) / 2,
                 FilmstripArrowRoom = 24.0;
// The rating control beside each filmstrip: the middle segment, which shows the rating, and the room the
// control keeps on either side.
constexpr double RatingReadoutWidth = 60.0, RatingMargin = 8.0;
constexpr int RatingControlHeight = 51, TagTextButtonsHeight = 25;
// The grids' picture size until the zoom sliders set theirs.
constexpr double GridPhotoSize = 120.0;
const QColor GridBackground(38, 38, 38);

platform::Image art(const char *name)
{
    return platform::Image::imageNamed(QString::fromLatin1(name));
}

platform::TextField *label(const QRectF &frame, const QString &text, double size, bool bold = false)
{
    auto *field = new platform::TextField(frame);
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    field->setTextColor(QColor(230, 230, 230));
    field->setFont(bold ? platform::Font::boldSystemFontOfSize(size) : platform::Font::systemFontOfSize(size));
    field->setStringValue(text);
    return field;
}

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
    QImage pixels = glyph.toQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&pixels);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixels.rect(), colour);
    painter.end();
    platform::Image image = platform::Image::fromQImage(pixels);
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

// The five frames (off, off pressed, on, on pressed, disabled) of a small rounded button of the search tray
// with the title of its off and on state.
platform::Image trayButtonStrip(const QString &offTitle, const QString &onTitle, const QSizeF &size)
{
    const qreal scale = 2;
    QImage strip(QSize(int(size.width() * 5 * scale), int(size.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    const struct
    {
        QColor fill, text;
        bool on;
    } frames[] = {{QColor(70, 70, 74), QColor(220, 220, 220), false},
                  {QColor(95, 95, 100), Qt::white, false},
                  {QColor(60, 110, 170), Qt::white, true},
                  {QColor(80, 135, 200), Qt::white, true},
                  {QColor(55, 55, 58), QColor(120, 120, 120), false}};
    for (int i = 0; i < 5; ++i) {
        const QRectF box = QRectF(i * size.width(), 0, size.width(), size.height()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setPen(QPen(QColor(20, 20, 20), 1));
        painter.setBrush(frames[i].fill);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(frames[i].text);
        painter.drawText(box, Qt::AlignCenter, frames[i].on ? onTitle : offTitle);
    }
    painter.end();
    platform::Image image = platform::Image::fromQImage(strip);
    image.setSize(QSizeF(size.width() * 5, size.height()));
    return image;
}

// A segmented control of image strips: each segment as wide as one of the four frames of its strip, or, for a
// segment without a strip (whose look the shell gives it), `plainWidth`.
KXSegmentedControl *stripSegments(std::initializer_list<const char *> strips, double plainWidth, int height)
{
    auto *control = new KXSegmentedControl(QRectF(0, 0, 0, height));
    control->setSegmentCount(int(strips.size()));
    double width = 0;
    int segment = 0;
    for (const char *strip : strips) {
        const platform::Image image = strip ? art(strip) : platform::Image();
        const double segmentWidth = image ? image.size().width() / 4 : plainWidth;
        control->setWidth(segmentWidth, segment);
        if (image)
            control->setImage(image, segment);
        width += segmentWidth;
        ++segment;
    }
    control->setFrameSize(QSizeF(width, control->frame().height()));
    control->setHeight(height);
    return control;
}

// A grid's scroll view. The grid scrolls through the toolkit's clip view, which paints nothing of its own and
// redraws all it shows on every scroll.
KXScrollView *gridScrollView(const QRectF &frame)
{
    auto *scrollView = new KXScrollView(frame);
    scrollView->setContentView(new KXClipView(scrollView->contentView()->frame()));
    scrollView->setAutoresizingMask(View::ViewWidthSizable | View::ViewHeightSizable);
    return scrollView;
}

platform::Button *textButton(const QRectF &frame, const QString &title, int tag)
{
    auto *button = new platform::Button(frame);
    button->setTitle(title);
    button->setBezelStyle(platform::RoundedBezelStyle);
    button->setTag(tag);
    return button;
}

} // namespace

MainWindow::MainWindow(const QRectF &contentRect)
    : PolishedWindow(contentRect)
{
    setWindowTitle(QStringLiteral("Corvane"));
    // A screen smaller than the minimum gets a window that it holds whole.
    setMinSize(QSizeF(std::min(MinimumWidth, contentRect.width()), std::min(MinimumHeight, contentRect.height())));
    auto *content = new View(QRectF(QPointF(), contentRect.size()));
    setContentView(content);
    // The left column keeps the width the user gave it last time, as far as this window holds it.
    const double saved = platform::UserDefaults::standardUserDefaults().doubleForKey(KXLeftColumn::SavedWidthKey);
    m_split = std::round(KXLeftColumn::widthWithinWindow(
        saved > 0 && std::isfinite(saved) ? saved : contentRect.width() * LeftColumnShare, contentRect.width(),
        KXResizeStripes::RightColumnViewMinimumWidth));
    buildHeader(content);
    buildColumns(content);
    buildBottomStrip(content);
    buildBreadCrumb(content);
    buildSavingWindow();
    // Built: the column takes the width the user left it at and keeps every new width from now on.
    leftColumn->awakeFromNib();
}

MainWindow::~MainWindow() = default;

GridPlaces MainWindow::gridPlaces() const
{
    GridPlaces places;
    places.window = const_cast<MainWindow *>(this);
    places.photoScrollView = photoScrollView;
    places.photoView = photoView;
    places.boxScrollView = boxScrollView;
    places.boxView = boxView;
    places.trashScrollView = trashScrollView;
    places.trashView = trashView;
    places.tagScrollView = tagScrollView;
    places.tagView = tagView;
    places.photoSinglePhotoView = photoSinglePhotoView;
    places.boxSinglePhotoView = boxSinglePhotoView;
    places.photoFilmstrip = photoFilmstrip;
    places.boxFilmstrip = boxFilmstrip;
    places.photoFilmstripBackground = photoFilmstripBackground;
    places.boxFilmstripBackground = boxFilmstripBackground;
    places.breadCrumbView = breadCrumbView;
    places.vSearchView = vSearchView;
    places.librarySetupBackground = librarySetupBackground;
    return places;
}

void MainWindow::buildHeader(View *content)
{
    const QSizeF size = content->frame().size();
    const double top = size.height() - KXHeaderSize;
    // Where a control of the given height sits, centred in the header under the menu bar.
    const auto centred = [top](double height) { return top + std::floor((KXHeaderSize - MenuBarHeight - height) / 2); };
    switchBackground = new KXBackgroundView(QRectF(20, centred(32), 150, 32));
    switchBackground->setLeftImage(art("background_switch_left"));
    switchBackground->setBackgroundImage(art("background_switch_middle"));
    switchBackground->setRightImage(art("background_switch_right"));
    switchBackground->setAutoresizingMask(View::ViewMinYMargin);
    photoModeImage = new platform::ImageView(QRectF(8, 4, 60, 24));
    photoModeImage->setImage(art("rocker_photos_on").toQImage());
    faceModeImage = new platform::ImageView(QRectF(82, 4, 60, 24));
    faceModeImage->setImage(art("rocker_faces_off_pulse_0").toQImage());
    viewModeButton = imageButton("rocker_button", QRectF(0, 0, 150, 32), platform::PushOnPushOffButton);
    for (View *v : std::initializer_list<View *> {photoModeImage, faceModeImage, viewModeButton})
        switchBackground->addSubview(v);
    content->addSubview(switchBackground);

    sliderTabView = new View(QRectF(200, centred(22), 160, 22));
    sliderTabView->setAutoresizingMask(View::ViewMinYMargin);
    photoSlider = new KXSlider(QRectF(0, 0, 160, 22));
    photoSlider->setMinImage(art("zoom_photo_sm"));
    photoSlider->setMaxImage(art("zoom_photo_lg"));
    faceSlider = new KXSlider(QRectF(0, 0, 160, 22));
    faceSlider->setMinImage(art("zoom_faces_sm"));
    faceSlider->setMaxImage(art("zoom_faces_lg"));
    faceSlider->setHidden(true);
    sliderTabView->addSubview(photoSlider);
    sliderTabView->addSubview(faceSlider);
    content->addSubview(sliderTabView);

    searchField = new platform::TextField(QRectF(size.width() - 240, centred(22), 220, 22));
    searchField->setAutoresizingMask(View::ViewMinXMargin | View::ViewMinYMargin);
    content->addSubview(searchField);

    constexpr double ShadowHeight = 6, TinyShadowWidth = 12;
    const auto placeholder = [&](double x, double width, unsigned mask) {
        auto *strip = new View(QRectF(x, top, width, ShadowHeight));
        strip->setAutoresizingMask(mask | View::ViewMinYMargin);
        content->addSubview(strip);
        return strip;
    };
    headerTinyLeftShadowPlaceholder = placeholder(0, TinyShadowWidth, 0);
    headerLeftShadowPlaceholder = placeholder(TinyShadowWidth, m_split - TinyShadowWidth, View::ViewWidthSizable);
    headerRightShadowPlaceholder
        = placeholder(m_split, size.width() - m_split - TinyShadowWidth, View::ViewWidthSizable | View::ViewMinXMargin);
    headerTinyRightShadowPlaceholder
        = placeholder(size.width() - TinyShadowWidth, TinyShadowWidth, View::ViewMinXMargin);
}

void MainWindow::buildColumns(View *content)
{
    // Both columns fill the height between the header and the bottom strips; the breadcrumb bar floats over
    // the top of the left column's grids, which leave room for it.
    const QSizeF size = content->frame().size();
    const double height = size.height() - KXHeaderSize - BottomStripHeight;
    leftColumn = new KXLeftColumn(QRectF(0, BottomStripHeight, m_split, height));
    leftColumn->setAutoresizingMask(View::ViewWidthSizable | View::ViewHeightSizable);
    mainTabView = new MainTabView(QRectF(0, 0, m_split, height));
    mainTabView->setAutoresizingMask(View::ViewWidthSizable | View::ViewHeightSizable);
    leftColumn->addSubview(mainTabView);
    buildTabs();

    // The left column lays out the right column, the handle and the bottom strips whenever its frame is set,
    // also when the window resizes it; resizing them on their own as well would move them twice.
    rightColumn = new KXRightColumn(QRectF(m_split, BottomStripHeight, size.width() - m_split, height));
    buildRightColumn();

    resizeStripes = new KXResizeStripes(QRectF(m_split - 5, BottomStripHeight, 10, height));
    resizeStripes->setImage(art("column_resize_stripes").toQImage());
    resizeStripes->setImageScaling(platform::ImageView::ScaleNone);
    for (View *v : std::initializer_list<View *> {leftColumn, rightColumn, resizeStripes})
        content->addSubview(v);
    resizeStripes->setLeftColumnView(leftColumn);
    resizeStripes->setRightColumnView(rightColumn);
    rightColumn->setResizeStripes(resizeStripes);
}

void MainWindow::buildTabs()
{
    // In the order of the tab numbers.
    View *photoTab = gridTab(&photoScrollView, makePhotoView(QRectF(0, 0, m_split, 600)));
    mainTabView->addTabViewItem(photoTab);
    photoView = photoScrollView->documentView();
    buildShareTray(photoTab);
    mainTabView->addTabViewItem(gridTab(&boxScrollView, makeBoxView(QRectF(0, 0, m_split, 600))));
    boxView = boxScrollView->documentView();
    mainTabView->addTabViewItem(loadingTab());
    mainTabView->addTabViewItem(singlePhotoTab(false));
    mainTabView->addTabViewItem(singlePhotoTab(true));
    mainTabView->addTabViewItem(gridTab(&trashScrollView, makeTrashView(QRectF(0, 0, m_split, 600))));
    trashView = trashScrollView->documentView();
    mainTabView->addTabViewItem(librarySetupTab());
}

View *MainWindow::gridTab(KXScrollView **scrollView, View *grid)
{
    const QRectF area = mainTabView->bounds();
    auto *item = new View(area);
    *scrollView = gridScrollView(area);
    grid->setAutoresizingMask(View::ViewWidthSizable);
    grid->setFrameSize(area.size());
    if (auto *photoGrid = qobject_cast<MUPhotoView *>(grid))
        photoGrid->placeInScrollView(*scrollView);
    else
        (*scrollView)->setDocumentView(grid);
    item->addSubview(*scrollView);
    return item;
}

View *MainWindow::singlePhotoTab(bool tagger)
{
    const QRectF area = mainTabView->bounds();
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
    const double ratingWidth = rating->frame().width();
    rating->setFrameOrigin(
        QPointF(area.width() - ratingWidth - RatingMargin, std::floor((FilmstripHeight - RatingControlHeight) / 2)));
    rating->setAutoresizingMask(View::ViewMinXMargin);
    auto *clip
        = new View(QRectF(FilmstripArrowRoom, 0, area.width() - 2 * FilmstripArrowRoom - ratingWidth - 2 * RatingMargin,
                          FilmstripHeight));
    clip->setAutoresizingMask(View::ViewWidthSizable);
    View *filmstrip = makeFilmstrip(QRectF(0, FilmstripMargin, clip->frame().width(), FilmstripCellSize));
    filmstrip->setAutoresizingMask(View::ViewWidthSizable);
    clip->addSubview(filmstrip);
    strip->addSubview(clip);
    strip->addSubview(rating);
    View *single = makeSinglePhotoView(QRectF(0, 0, area.width(), area.height() - FilmstripHeight), tagger);
    single->setAutoresizingMask(View::ViewWidthSizable | View::ViewHeightSizable);
    item->addSubview(single);
    item->addSubview(strip);
    (tagger ? boxFilmstripBackground : photoFilmstripBackground) = strip;
    (tagger ? boxFilmstrip : photoFilmstrip) = filmstrip;
    (tagger ? boxToolbarRating : photoToolbarRating) = rating;
    (tagger ? boxSinglePhotoView : photoSinglePhotoView) = single;
    return item;
}

View *MainWindow::loadingTab()
{
    const QRectF area = mainTabView->bounds();
    auto *item = new SolidBackgroundView(area, QColor(38, 38, 38));
    const double middle = area.height() / 2;
    libraryLoadText = label(QRectF(0, middle, area.width(), 24), tr("Loading Library ..."), 15, true);
    libraryLoadText->setAlignment(platform::TextAlignment::Center);
    libraryLoadText->setAutoresizingMask(View::ViewWidthSizable | View::ViewMinYMargin | View::ViewMaxYMargin);
    libraryProgress = new LibraryLoadingIndicator(QRectF(area.width() / 2 - 100, middle - 30, 200, 12));
    libraryProgress->setAutoresizingMask(View::ViewMinXMargin | View::ViewMaxXMargin | View::ViewMinYMargin
                                         | View::ViewMaxYMargin);
    item->addSubview(libraryLoadText);
    item->addSubview(libraryProgress);
    return item;
}

View *MainWindow::librarySetupTab()
{
    const QRectF area = mainTabView->bounds();
    librarySetupBackground = new LibrarySetupView(area);
    librarySetupBackground->setBackgroundImage(art("pattern_dot"));
    librarySetupBackground->setBackgroundColor(QColor(45, 45, 45));
    const double middle = area.height() / 2, centre = area.width() / 2;
    const unsigned floating = View::ViewMinXMargin | View::ViewMaxXMargin | View::ViewMinYMargin | View::ViewMaxYMargin;
    auto *title = label(QRectF(0, middle + 70, area.width(), 28), tr("Welcome to Corvane"), 20, true);
    title->setAlignment(platform::TextAlignment::Center);
    title->setAutoresizingMask(View::ViewWidthSizable | View::ViewMinYMargin | View::ViewMaxYMargin);
    auto *text = label(QRectF(0, middle + 30, area.width(), 36), tr("Where should Corvane find your photos?"), 13);
    text->setAlignment(platform::TextAlignment::Center);
    text->setAutoresizingMask(View::ViewWidthSizable | View::ViewMinYMargin | View::ViewMaxYMargin);
    managedLibraryButton
        = textButton(QRectF(centre - 170, middle - 20, 340, 32), tr("Import photos into a Corvane library"), 0);
    iPhotoLibraryButton
        = textButton(QRectF(centre - 170, middle - 64, 340, 32), tr("Synchronize with an iPhoto library"), 1);
    for (View *v : std::initializer_list<View *> {title, text, managedLibraryButton, iPhotoLibraryButton}) {
        if (v != title && v != text)
            v->setAutoresizingMask(floating);
        librarySetupBackground->addSubview(v);
    }
    return librarySetupBackground;
}

void MainWindow::buildRightColumn()
{
    const QRectF area = rightColumn->bounds();
    auto *tray = new View(QRectF(0, 0, area.width(), SearchTrayHeight));
    tray->setAutoresizingMask(View::ViewWidthSizable);
    vSearchBackground = new KXBackgroundView(tray->bounds());
    vSearchBackground->setBackgroundImage(art("pattern_dot"));
    vSearchBackground->setAutoresizingMask(View::ViewWidthSizable | View::ViewHeightSizable);
    // The tray's buttons sit in a strip along its foot, under the tags.
    vSearchView = makeSearchTray(tray->bounds().adjusted(8, 34, -8, -8));
    vSearchView->setAutoresizingMask(View::ViewWidthSizable | View::ViewHeightSizable);
    finderAndOrButton = new KXButton(QRectF(8, 6, 64, 22));
    finderAndOrButton->setImage(trayButtonStrip(tr("Any"), tr("All"), finderAndOrButton->frame().size()));
    finderAndOrButton->setButtonType(platform::PushOnPushOffButton);
    finderClearButton = new KXButton(QRectF(area.width() - 72, 6, 64, 22));
    finderClearButton->setImage(trayButtonStrip(tr("Clear"), tr("Clear"), finderClearButton->frame().size()));
    finderClearButton->setButtonType(platform::MomentaryChangeButton);
    finderClearButton->setAutoresizingMask(View::ViewMinXMargin);
    // Open: just above the tray, out of sight (the tray clips it).
    garageDoorBackground = new KXGarageDoorBackgroundView(tray->bounds().translated(0, GarageDoorTravel));
    garageDoorBackground->setBackgroundImage(art("garage_door"));
    garageDoorBackground->setAutoresizingMask(View::ViewWidthSizable);
    for (View *v : std::initializer_list<View *> {vSearchBackground, vSearchView, finderAndOrButton, finderClearButton,
                                                  garageDoorBackground})
        tray->addSubview(v);

    const QRectF gridArea(0, SearchTrayHeight, area.width(), area.height() - SearchTrayHeight);
    tagScrollView = gridScrollView(gridArea);
    tagView = makeTagView(QRectF(QPointF(), gridArea.size()));
    tagView->setAutoresizingMask(View::ViewWidthSizable);
    static_cast<TagView *>(tagView)->placeInScrollView(tagScrollView);
    rightColumn->addSubview(tagScrollView);
    rightColumn->addSubview(tray);
}

void MainWindow::buildShareTray(View *photoTab)
{
    // Closed: just below the tab, out of sight (the tab clips it). Laid out from its foot up: the problem line,
    // the e-mail field, the people and their buttons, the title bar.
    const double width = photoTab->bounds().width();
    shareReveal = new KXBackgroundView(QRectF(0, -ShareTrayHeight, width, ShareTrayHeight));
    shareReveal->setBackgroundImage(art("bg_share"));
    shareReveal->setAutoresizingMask(View::ViewWidthSizable | View::ViewMaxYMargin);

    shareTitleBarText = new EtchedText(QRectF(100, 174, width - 200, 18), tr("Share Selected Photos"));
    shareTitleBarText->setEditable(false);
    shareTitleBarText->setSelectable(false);
    shareTitleBarText->setBezeled(false);
    shareTitleBarText->setDrawsBackground(false);
    shareTitleBarText->setAlignment(platform::TextAlignment::Center);
    shareTitleBarText->setTextColor(QColor(230, 230, 230));
    shareTitleBarText->setFont(platform::Font::boldSystemFontOfSize(13));
    shareTitleBarText->setShadowColor(Qt::black);
    shareTitleBarText->setAutoresizingMask(View::ViewWidthSizable);
    shareCancelButton = textButton(QRectF(10, 170, 80, 24), tr("Cancel"), ShareCancelTag);
    shareSendButton = textButton(QRectF(width - 90, 170, 80, 24), tr("Share"), ShareSendTag);
    shareSendButton->setAutoresizingMask(View::ViewMinXMargin);

    const QRectF people(10, 98, width - 110, 64);
    shareTagBackground = new KXBackgroundView(people);
    shareTagBackground->setBackgroundImage(art("pattern_dot"));
    shareTagBackground->setBackgroundColor(QColor(45, 45, 45));
    shareTagBackground->setAutoresizingMask(View::ViewWidthSizable);
    shareTagTray = makeShareTray(people.adjusted(2, 2, -2, -2));
    shareTagTray->setAutoresizingMask(View::ViewWidthSizable);
    shareTagShadowOverlay = new KXBackgroundView(people);
    shareTagShadowOverlay->setLeftImage(art("overlay_tag_tray_left"));
    shareTagShadowOverlay->setBackgroundImage(art("overlay_tag_tray_repeat"));
    shareTagShadowOverlay->setRightImage(art("overlay_tag_tray_right"));
    shareTagShadowOverlay->setIgnoreClicks(true);
    shareTagShadowOverlay->setAutoresizingMask(View::ViewWidthSizable);
    shareQuickAddButton = new KXPopUpButton(QRectF(width - 90, 140, 34, 22));
    shareQuickAddButton->setButtonImage(art("button_share_dropdown"));
    shareQuickAddButton->setAutoresizingMask(View::ViewMinXMargin);
    shareClearButton = new KXButton(QRectF(width - 90, 106, 64, 22));
    shareClearButton->setImage(trayButtonStrip(tr("Clear"), tr("Clear"), shareClearButton->frame().size()));
    shareClearButton->setButtonType(platform::MomentaryChangeButton);
    shareClearButton->setAutoresizingMask(View::ViewMinXMargin);

    auto *emailLabel = label(QRectF(12, 70, width - 24, 16), tr("Also share with these e-mail addresses:"), 11);
    emailLabel->setAutoresizingMask(View::ViewWidthSizable);
    shareEmailBackground = new KXBackgroundView(QRectF(10, 40, width - 20, 24));
    shareEmailBackground->setLeftImage(art("background_sharing_email_left"));
    shareEmailBackground->setBackgroundImage(art("background_sharing_email_middle"));
    shareEmailBackground->setRightImage(art("background_sharing_email_right"));
    shareEmailBackground->setAutoresizingMask(View::ViewWidthSizable);
    shareEmailAddresses = new platform::TokenField(QRectF(10, 2, width - 40, 20));
    shareEmailAddresses->setTag(ShareEmailFieldTag);
    shareEmailAddresses->setBezeled(false);
    shareEmailAddresses->setDrawsBackground(false);
    shareEmailAddresses->setTextColor(QColor(20, 20, 20));
    shareEmailAddresses->setPlaceholderString(tr("name@example.org, another@example.org"));
    shareEmailAddresses->setAutoresizingMask(View::ViewWidthSizable);
    shareEmailBackground->addSubview(shareEmailAddresses);
    shareProblemText = label(QRectF(12, 12, width - 24, 16), QString(), 11, true);
    shareProblemText->setTextColor(QColor(255, 150, 120));
    shareProblemText->setAutoresizingMask(View::ViewWidthSizable);

    for (View *v :
         std::initializer_list<View *> {shareTitleBarText, shareCancelButton, shareSendButton, shareTagBackground,
                                        shareTagTray, shareTagShadowOverlay, shareQuickAddButton, shareClearButton,
                                        emailLabel, shareEmailBackground, shareProblemText})
        shareReveal->addSubview(v);
    photoTab->addSubview(shareReveal);
}

void MainWindow::buildBottomStrip(View *content)
{
    const double width = content->frame().width();
    bottomButtonView = new View(QRectF(0, 0, m_split, BottomStripHeight));
    photoStatusText = label(QRectF(0, 8, m_split, 16), QString(), 11);
    photoStatusText->setAlignment(platform::TextAlignment::Center);
    photoStatusText->setAutoresizingMask(View::ViewWidthSizable);
    bottomButtonView->addSubview(photoStatusText);

    trashButton = glyphButton("button_trash_template", QRectF(8, 4, 30, 24), platform::MomentaryChangeButton);
    bottomButtonView->addSubview(trashButton);

    // The preview button sits at the window's right edge; the strip of the right column ends at it.
    previewButton
        = glyphButton("button_preview_template", QRectF(width - 42, 4, 30, 24), platform::PushOnPushOffButton);
    previewButton->setAutoresizingMask(View::ViewMinXMargin);
    const double right = previewButton->frame().x() - m_split;
    bottomRightButtonView = new View(QRectF(m_split, 0, right, BottomStripHeight));
    shareButton = glyphButton("button_share_template", QRectF(right - 36, 4, 30, 24), platform::MomentaryChangeButton);
    shareButton->setAutoresizingMask(View::ViewMinXMargin);
    // The tag grid's switch at the strip's left end; the autosharing line, centred, keeps clear of it.
    tagTextButtons = stripSegments({"button_tag_text_left", "button_tag_text_right"}, 0, TagTextButtonsHeight);
    tagTextButtons->setFrameOrigin(QPointF(8, std::floor((BottomStripHeight - TagTextButtonsHeight) / 2)));
    const double sharingWidth = right - 60 - 2 * (tagTextButtons->frame().width() + 8);
    autosharingPhotosView = new View(QRectF(8, 4, sharingWidth, 24));
    autosharingPhotosView->setHidden(true);
    autosharingTextField = label(QRectF(0, 4, sharingWidth, 16), QString(), 11);
    autosharingPhotosView->addSubview(autosharingTextField);
    bottomRightButtonView->addSubview(tagTextButtons);
    bottomRightButtonView->addSubview(shareButton);
    bottomRightButtonView->addSubview(autosharingPhotosView);
    content->addSubview(bottomButtonView);
    content->addSubview(bottomRightButtonView);
    // The strip of the right column ends at the preview button: the button follows the window's edge before
    // the left column lays the strip out.
    content->addSubviewPositioned(previewButton, platform::View::Below, leftColumn);
    leftColumn->setOutlets({resizeStripes, rightColumn, bottomButtonView, bottomRightButtonView, previewButton,
                            autosharingPhotosView, autosharingTextField});
}

void MainWindow::buildBreadCrumb(View *content)
{
    const double top = content->frame().height() - KXHeaderSize;
    // Until the shell places them for the shown view: over the top of the left column.
    const BreadCrumbPlacement::Frames place = BreadCrumbPlacement::overGrid(top, m_split, BreadCrumbHeight);
    breadCrumbView = new KXBreadCrumbView(place.breadCrumb);
    breadCrumbView->setAutoresizingMask(View::ViewWidthSizable | View::ViewMinYMargin);
    KXBreadCrumbView::Controls c;
    const auto button
        = [](const char *image) { return imageButton(image, QRectF(0, 0, 28, 22), platform::MomentaryChangeButton); };
    // Slideshow and full screen stay pressed while they run.
    c.playSlideShowButton = imageButton("button_slideshow", QRectF(0, 0, 28, 22), platform::PushOnPushOffButton);
    c.fullScreenButton = imageButton("button_fullscreen", QRectF(0, 0, 28, 22), platform::PushOnPushOffButton);
    c.showFacesButton = button("button_show_faces");
    c.separator = new KXRulerView(QRectF(0, 0, 1, BreadCrumbHeight));
    auto *rating = new KXRatingView(QRectF(0, 0, 3 * 17, 16));
    platform::Button *stars[3];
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
    for (View *control :
         {c.playSlideShowButton, c.fullScreenButton, c.showFacesButton, c.separator, c.ratingView, c.rotateButton,
          c.trashButton, c.taggingProgressBar, c.leftButton, c.rightButton, c.emptyTrashButton, c.editButton})
        breadCrumbView->addSubview(control);
    breadCrumbView->setControls(c);
    playButton = static_cast<KXButton *>(c.playSlideShowButton);
    fullscreenButton = static_cast<KXButton *>(c.fullScreenButton);
    facesButton = static_cast<KXButton *>(c.showFacesButton);
    rotateButton = static_cast<KXButton *>(c.rotateButton);
    trashDeleteButton = static_cast<KXButton *>(c.trashButton);
    rulerView = new KXRulerView(place.ruler);
    rulerView->setAutoresizingMask(View::ViewWidthSizable | View::ViewMinYMargin);
    // The window's content view carries both, above the columns.
    content->addSubview(rulerView);
    content->addSubview(breadCrumbView);
    breadCrumbView->awakeFromNib();
    breadCrumbView->setFrameOrigin(place.breadCrumb.topLeft());
}

void MainWindow::buildSavingWindow()
{
    savingWindow = new KXPopupWindow(QRectF(0, 0, 300, 90));
    auto *panel = new SolidBackgroundView(QRectF(0, 0, 300, 90), QColor(20, 20, 22, 235));
    auto *text = label(QRectF(0, 50, 300, 22), tr("Saving Library..."), 14, true);
    text->setAlignment(platform::TextAlignment::Center);
    autosavingLibraryProgressIndicator = label(QRectF(0, 22, 300, 18), tr("Please wait"), 11);
    autosavingLibraryProgressIndicator->setAlignment(platform::TextAlignment::Center);
    panel->addSubview(text);
    panel->addSubview(autosavingLibraryProgressIndicator);
    savingWindow->setContentView(panel);
}

// --- The views later work builds. Each is made here and nowhere else.

template<class Grid> static Grid *makeGrid(const QRectF &frame)
{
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
    return makeGrid<BoxView>(frame);
}

View *MainWindow::makeTagView(const QRectF &frame)
{
    return new TagView(frame);
}

View *MainWindow::makeTrashView(const QRectF &frame)
{
    return makeGrid<TrashView>(frame);
}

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

View *MainWindow::makeShareTray(const QRectF &frame)
{
    auto *tray = new EzView(frame);
    tray->setEmptyTagString(tr("Drag people here to share photos with them"));
    tray->registerForDraggedTypes({platform::Pasteboard::tagType});
    return tray;
}

View *MainWindow::makeSearchTray(const QRectF &frame)
{
    auto *tray = new EzView(frame);
    tray->setEmptyTagString(tr("Drag tags here to search"));
    // Tags dragged from the tag grid are dropped here.
    tray->registerForDraggedTypes({platform::Pasteboard::tagType});
    return tray;
}

NamedControls MainWindow::controls() const
{
    NamedControls controls;
    const auto add = [&controls](QWidget *control, const QString &name) {
        if (control)
            controls.append({name, control});
    };
    const std::pair<QWidget *, const char *> outlets[]
        = {{viewModeButton, "viewModeButton"},
           {previewButton, "previewButton"},
           {shareButton, "shareButton"},
           {trashButton, "trashButton"},
           {finderAndOrButton, "finderAndOrButton"},
           {finderClearButton, "finderClearButton"},
           {managedLibraryButton, "managedLibraryButton"},
           {iPhotoLibraryButton, "iPhotoLibraryButton"},
           {tagTextButtons, "tagTextButtons"},
           {photoToolbarRating, "photoToolbarRating"},
           {boxToolbarRating, "boxToolbarRating"}};
    for (const auto &[control, name] : outlets)
        add(control, QLatin1String(name));
    if (breadCrumbView) {
        const KXBreadCrumbView::Controls &bar = breadCrumbView->controls();
        const std::pair<QWidget *, const char *> crumbs[] = {{bar.playSlideShowButton, "play"},
                                                             {bar.fullScreenButton, "fullScreen"},
                                                             {bar.showFacesButton, "showFaces"},
                                                             {bar.rotateButton, "rotate"},
                                                             {bar.trashButton, "trash"},
                                                             {bar.leftButton, "left"},
                                                             {bar.rightButton, "right"},
                                                             {bar.emptyTrashButton, "emptyTrash"},
                                                             {bar.editButton, "edit"}};
        for (const auto &[control, name] : crumbs)
            add(control, QStringLiteral("breadCrumb.") + QLatin1String(name));
        if (bar.ratingView) {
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
    } singles[] = {{"photo", photoFilmstripBackground, photoSinglePhotoView},
                   {"tagger", boxFilmstripBackground, boxSinglePhotoView}};
    for (const auto &[prefix, background, single] : singles) {
        // The filmstrip's arrows, left to right.
        QList<platform::Button *> arrows = background
            ? background->findChildren<platform::Button *>(Qt::FindDirectChildrenOnly)
            : QList<platform::Button *>();
        std::sort(arrows.begin(), arrows.end(), [](auto *a, auto *b) { return a->frame().x() < b->frame().x(); });
        const QString name = QLatin1String(prefix);
        for (int i = 0; i < arrows.size(); ++i)
            add(arrows[i], name + (i == 0 ? QStringLiteral(".previous") : QStringLiteral(".next")));
        if (auto *view = qobject_cast<KXSinglePhotoView *>(single)) {
            add(view->locatePhotoButton(), name + QStringLiteral(".locate"));
            add(view->ignorePhotoButton(), name + QStringLiteral(".ignore"));
        }
    }
    return controls;
}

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

void MainWindow::setSwitchSteps(SwitchSteps steps)
{
    m_steps = std::move(steps);
}

std::optional<SwitchView> MainWindow::shownTab() const
{
    const int tab = mainTabView->indexOfSelectedTabViewItem();
    for (const auto &[view, index] : TabOfView)
        if (index == tab)
            return view;
    return std::nullopt;
}

void MainWindow::reloadGrids()
{
    if (m_steps.reloadGrids)
        m_steps.reloadGrids();
}

void MainWindow::clearSelection(SwitchView view, bool tabChanges)
{
    // The tagger opens on the face the grid had selected, and leaves the grid without a selection.
    if (view == SwitchView::FaceSingle)
        if (auto *grid = qobject_cast<MUPhotoView *>(boxView))
            grid->setSelectionIndexes({});
    if (!tabChanges || view == SwitchView::Loading || view == SwitchView::Setup)
        return;
    if (view == SwitchView::FaceGrid) {
        if (auto *grid = qobject_cast<MUPhotoView *>(boxView))
            grid->selectNone();
    } else {
        ObjectManager::sharedManager().clearSelectedBoxes();
    }
}

void MainWindow::selectTab(SwitchView view)
{
    for (const auto &[shown, index] : TabOfView)
        if (shown == view)
            mainTabView->selectTabViewItemAtIndex(index);
}

void MainWindow::placeBreadCrumb()
{
    if (m_steps.placeBreadCrumb)
        m_steps.placeBreadCrumb();
}

void MainWindow::makeFirstResponder(SwitchView view)
{
    if (platform::View *responder = viewObject(view))
        makeFirstResponder(responder);
}

void MainWindow::followView(SwitchView view)
{
    if (m_steps.followView)
        m_steps.followView(view);
}

void MainWindow::showButtons(const MainViewSwitch::Buttons &buttons)
{
    sliderTabView->setHidden(!buttons.sliders);
    if (!buttons.sliders)
        return;
    photoSlider->setHidden(!buttons.photoSlider);
    faceSlider->setHidden(!buttons.faceSlider);
}

void MainWindow::preloadThumbnails(SwitchView grid)
{
    if (m_steps.preloadThumbnails)
        m_steps.preloadThumbnails(grid);
}

void MainWindow::updateStatusLine()
{
    libraryProgress->stopAnimation();
    if (m_steps.updateStatusLine)
        m_steps.updateStatusLine();
}

void MainWindow::showGuideFor(SwitchView view)
{
    if (m_steps.showGuideFor)
        m_steps.showGuideFor(view);
}

View *MainWindow::viewObject(SwitchView view) const
{
    switch (view) {
    case SwitchView::PhotoGrid:
        return photoView;
    case SwitchView::FaceGrid:
        return boxView;
    case SwitchView::PhotoSingle:
        return photoSinglePhotoView;
    case SwitchView::FaceSingle:
        return boxSinglePhotoView;
    case SwitchView::Trash:
        return trashView;
    default:
        return nullptr;
    }
}
