// Builds a skeleton of the main window (the polished frame, the view switch and search field of its top bar,
// the breadcrumb bar with its buttons and rating stars, both columns with the handle between them, the bottom
// strips, an alert bar under the header) with a popup open over it, and saves what an X screen shows: the demo
// runs itself under Xvfb when there is no display. It also saves the breadcrumb bar in each of its states,
// the tagging progress bar, the garage door at three heights, and an overlay window and a HUD panel with
// controls as the screen shows them:
//     chrome_demo OUTDIR
#include "ToolUsage.h"

#include <Button.h>
#include <ButtonCell.h>
#include <HUDButton.h>
#include <HUDLabel.h>
#include <HUDPopUpButton.h>
#include <HUDTextField.h>
#include <Image.h>
#include <KXAlertBar.h>
#include <KXAlertBarController.h>
#include <KXAlertBarControllerDelegate.h>
#include <KXAlertBarView.h>
#include <KXBackgroundView.h>
#include <KXBreadCrumbView.h>
#include <KXButton.h>
#include <KXGarageDoorBackgroundView.h>
#include <KXHUDWindow.h>
#include <KXLeftColumn.h>
#include <KXOverlayWindow.h>
#include <KXPopupWindow.h>
#include <KXProgressView.h>
#include <KXRatingView.h>
#include <KXResizeStripes.h>
#include <KXRightColumn.h>
#include <KXRulerView.h>
#include <KXShellHooks.h>
#include <Photo.h>
#include <PolishedWindow.h>
#include <Screen.h>
#include <TextField.h>
#include <View.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QProcess>
#include <QScreen>

#include <cstdio>

namespace {

constexpr double W = 980, H = 640;
constexpr double TopBar = 56, CrumbHeight = 38, Header = TopBar + CrumbHeight, BottomStrip = 32;

// A flipped view that draws with a function in top-down coordinates.
class DrawnView : public platform::View
{
public:
    DrawnView(const QRectF &frame, std::function<void(QPainter &, const QRectF &)> draw)
        : View(frame)
        , m_draw(std::move(draw))
    { }
    bool isFlipped() const override { return true; }

protected:
    void drawRect(const QRectF &) override { m_draw(*currentPainter(), bounds()); }

private:
    std::function<void(QPainter &, const QRectF &)> m_draw;
};

platform::Image art(const char *name)
{
    return platform::Image::imageNamed(QString::fromLatin1(name));
}

void drawText(QPainter &p, const QRectF &r, const QString &text, int size, int flags = Qt::AlignCenter)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(size);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(r.translated(0, 1), flags, text);
    p.setPen(Qt::white);
    p.drawText(r, flags, text);
}

void drawGrid(QPainter &p, const QRectF &b)
{
    p.fillRect(b, QColor(38, 38, 38));
    const QColor tones[] = {QColor(120, 90, 60), QColor(70, 100, 130), QColor(110, 130, 80), QColor(150, 110, 120)};
    int i = 0;
    for (double y = 14; y + 90 < b.height(); y += 110)
        for (double x = 14; x + 120 < b.width(); x += 136, ++i) {
            p.fillRect(QRectF(x, y, 120, 90), tones[i % 4]);
            p.setPen(QColor(0, 0, 0, 120));
            p.drawRect(QRectF(x, y, 120, 90).adjusted(0.5, 0.5, -0.5, -0.5));
        }
}

void drawPopup(QPainter &p, const QRectF &b)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(20, 20, 22, 235));
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.drawRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    drawText(p, b.adjusted(0, 0, 0, -20), QObject::tr("Saving your library..."), 15);
    drawText(p, b.adjusted(0, 40, 0, 0), QObject::tr("This takes a moment."), 11);
}

// The shell as the chrome sees it: one photo, rated 2, open on its own from the photo grid.
class DemoShell : public NoKXShellHooks
{
public:
    KXBreadCrumbView *breadCrumb = nullptr;
    std::shared_ptr<Photo> photo = Photo::create();
    // 0 photo grid, 1 single photo, 2 face grid, 3 tagger, 4 trash
    int view = 1;

    bool isPhotoView() const override { return view == 0; }
    bool isSingleImageView() const override { return view == 1; }
    bool isBoxView() const override { return view == 2; }
    bool isTaggerView() const override { return view == 3; }
    bool isTrashView() const override { return view == 4; }
    bool activeViewHasContent() const override { return true; }
    bool trashButtonEnabled() const override { return true; }
    QString singlePhotoName() const override { return QStringLiteral("Harbour at dusk"); }
    QList<std::shared_ptr<Photo>> photosSelected() const override { return {photo}; }
    void orientBreadCrumbView() override
    {
        if (!breadCrumb)
            return;
        breadCrumb->setCurrentState(1);
        breadCrumb->orientButtons();
    }
};

// Each alert bar opens under the header, across the window.
class HeaderPlacer : public KXAlertBarControllerDelegate
{
public:
    void positionAlertBar(KXAlertBar *, QPointF *origin, float *width) override
    {
        *origin = QPointF(0, H - Header);
        *width = float(W);
    }
};

// An image button drawing one frame of its strip, as the main window's buttons do.
platform::Button *stripButton(const char *image, double width, double height, platform::ButtonType type)
{
    auto *button = new KXButton(QRectF(0, 0, width, height));
    button->setImage(art(image));
    button->setButtonType(type);
    return button;
}

KXRatingView *ratingView()
{
    auto *rating = new KXRatingView(QRectF(0, 0, 3 * 17, 16));
    platform::Button *stars[3];
    for (int i = 0; i < 3; ++i) {
        stars[i] = stripButton("button_rating_star", 16, 16, platform::PushOnPushOffButton);
        stars[i]->setFrameOrigin(QPointF(i * 17, 0));
        rating->addSubview(stars[i]);
    }
    rating->setRatingButtons(stars[0], stars[1], stars[2]);
    return rating;
}

KXBreadCrumbView *breadCrumb(platform::View *content)
{
    auto *bar = new KXBreadCrumbView(QRectF(0, 0, W, CrumbHeight));
    KXBreadCrumbView::Controls c;
    const auto button = [](const char *image) { return stripButton(image, 28, 22, platform::MomentaryChangeButton); };
    c.playSlideShowButton = button("button_slideshow");
    c.fullScreenButton = button("button_fullscreen");
    c.showFacesButton = button("button_show_faces");
    c.separator = new KXRulerView(QRectF(0, 0, 1, CrumbHeight));
    c.ratingView = ratingView();
    c.rotateButton = button("button_rotate");
    c.trashButton = button("button_trash");
    c.taggingProgressBar = new KXProgressView(QRectF(0, 0, 200, 18));
    c.leftButton = stripButton("button_previous", 22, 22, platform::MomentaryChangeButton);
    c.rightButton = stripButton("button_next", 22, 22, platform::MomentaryChangeButton);
    c.emptyTrashButton = button("button_empty_trash");
    c.editButton = button("button_edit");
    for (platform::View *control :
         {c.playSlideShowButton, c.fullScreenButton, c.showFacesButton, c.separator, c.ratingView, c.rotateButton,
          c.trashButton, c.taggingProgressBar, c.leftButton, c.rightButton, c.emptyTrashButton, c.editButton})
        bar->addSubview(control);
    bar->setControls(c);
    content->addSubview(bar);
    bar->awakeFromNib();
    // The shell places the bar under the window's top bar.
    bar->setFrameOrigin(QPointF(0, H - Header));
    return bar;
}

// The right column: the preview pane's title bar over a dotted tray, on image backgrounds.
KXRightColumn *rightColumn(double x, double height)
{
    auto *right = new KXRightColumn(QRectF(x, BottomStrip, W - x, height));
    auto *tray = new KXBackgroundView(QRectF(0, 0, W - x, height - 22));
    tray->setBackgroundImage(art("pattern_dot"));
    tray->setAutoresizingMask(platform::View::ViewWidthSizable);
    tray->addSubview(new DrawnView(QRectF(0, height - 60, W - x, 30),
                                   [](QPainter &p, const QRectF &b) { drawText(p, b, QObject::tr("Tags"), 13); }));
    auto *title = new KXBackgroundView(QRectF(0, height - 22, W - x, 22));
    title->setBackgroundImage(art("background_preview_titlebar"));
    title->setBackgroundColor(QColor(60, 60, 62, 120));
    title->setAutoresizingMask(platform::View::ViewWidthSizable);
    right->addSubview(tray);
    right->addSubview(title);
    return right;
}

// Lets the X server map and draw what was just shown (a tool, not a test: it may wait a little).
void settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 400)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// What the screen shows over a window's place, with a margin around it, whatever windows make it up.
bool saveScreen(const platform::Window &window, double margin, const QString &path)
{
    settle();
    const QRect area = QRectF(platform::Screen::toQtGlobal(window.frame()))
                           .adjusted(-margin, -margin, margin, margin)
                           .toAlignedRect();
    const QPixmap shot
        = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return !shot.isNull() && shot.save(path);
}

// Views drawn one under another on a dark sheet, each with its caption.
bool saveSheet(const QList<std::pair<QString, QImage>> &rows, const QString &path)
{
    int width = 0, height = 8;
    for (const auto &row : rows) {
        width = std::max(width, row.second.width() + 16);
        height += row.second.height() + 26;
    }
    QImage sheet(std::max(width, 200), height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(70, 70, 72));
    QPainter p(&sheet);
    int y = 8;
    for (const auto &row : rows) {
        drawText(p, QRectF(8, y, width - 16, 16), row.first, 11, Qt::AlignLeft | Qt::AlignVCenter);
        p.drawImage(8, y + 18, row.second);
        y += row.second.height() + 26;
    }
    p.end();
    return sheet.save(path);
}

QImage picture(platform::View *view)
{
    return view->grab().toImage();
}

// The top bar: the view switch on its bed at the left, the view-mode menu and the search field at the right.
void topBar(platform::View *content)
{
    const double y = H - TopBar + (TopBar - 30) / 2;
    auto *bed = new KXBackgroundView(QRectF(12, y, 168, 30));
    bed->setLeftImage(art("background_switch_left"));
    bed->setBackgroundImage(art("background_switch_middle"));
    bed->setRightImage(art("background_switch_right"));
    bed->addSubview(new DrawnView(QRectF(14, 0, 70, 30), [](QPainter &p, const QRectF &b) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(255, 255, 255, 40));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(b.adjusted(0, 4, 0, -4), 6, 6);
        drawText(p, b, QObject::tr("Photos"), 12);
    }));
    bed->addSubview(new DrawnView(QRectF(84, 0, 70, 30),
                                  [](QPainter &p, const QRectF &b) { drawText(p, b, QObject::tr("Faces"), 12); }));
    content->addSubview(bed);
    auto *viewMode = new KXButton(QRectF(W - 260, H - TopBar + (TopBar - 22) / 2, 34, 22));
    viewMode->setImage(art("button_view_mode"));
    content->addSubview(viewMode);
    auto *search = new platform::TextField(QRectF(W - 214, H - TopBar + (TopBar - 22) / 2, 200, 22));
    search->setPlaceholderString(QObject::tr("Search"));
    content->addSubview(search);
}

// The breadcrumb bar in each of its states, with the view the shell would have active then.
QList<std::pair<QString, QImage>> breadCrumbStates(DemoShell &shell, KXBreadCrumbView *bar)
{
    static const int views[10] = {0, 1, 2, 3, 4, 1, 3, 0, 1, 1};
    static const char *names[10] = {"0 photo grid",
                                    "1 single photo",
                                    "2 face grid",
                                    "3 single photo in the tagger",
                                    "4 trash",
                                    "5 single photo, file missing",
                                    "6 tagger, file missing",
                                    "7 photo grid while searching",
                                    "8 single photo while searching",
                                    "9 file missing while searching"};
    QList<std::pair<QString, QImage>> rows;
    for (int s = 0; s < 10; ++s) {
        shell.view = views[s];
        bar->setCurrentState(s);
        bar->orientButtons();
        rows.append({QString::fromLatin1(names[s]), picture(bar)});
    }
    shell.view = 1;
    bar->setCurrentState(1);
    bar->orientButtons();
    return rows;
}

QList<std::pair<QString, QImage>> progressAndGarageDoor()
{
    QList<std::pair<QString, QImage>> rows;
    KXProgressView progress(QRectF(0, 0, 220, 18));
    QVariantList max, current;
    for (int i = 0; i < 10; ++i)
        max.append(i);
    for (int i = 0; i < 4; ++i)
        current.append(i);
    for (const auto &[label, untagged] :
         {std::pair {"tagging progress: 6 of 10", 4}, {"tagging progress: 0 of 0", -1}}) {
        progress.setMax(untagged < 0 ? QVariantList() : max);
        progress.setCurrent(untagged < 0 ? QVariantList() : current);
        rows.append({QString::fromLatin1(label), picture(&progress)});
    }
    for (double height : {44.0, 80.0, 130.0}) {
        KXGarageDoorBackgroundView door(QRectF(0, 0, 520, height));
        door.setBackgroundImage(art("garage_door"));
        rows.append({QStringLiteral("garage door, %1 points high").arg(height), picture(&door)});
    }
    return rows;
}

// An overlay window and a HUD panel with controls in it, shown on the screen.
bool saveFloatingWindows(const QString &outDir)
{
    KXOverlayWindow overlay(QRectF(80, 300, 300, 180));
    overlay.contentView()->addSubview(new DrawnView(QRectF(0, 0, 300, 180), [](QPainter &p, const QRectF &b) {
        drawText(p, b, QObject::tr("Drop photos here"), 14);
    }));
    overlay.orderFront();
    bool ok = saveScreen(overlay, 24, outDir + QStringLiteral("/chrome_overlay_window.png"));
    overlay.orderOut();

    KXHUDWindow hud(QRectF(80, 240, 300, 220));
    hud.setTitle(QObject::tr("Edit Tag"));
    hud.setDisplayTitle(true);
    hud.addCloseWidget();
    platform::View *c = hud.contentView();
    c->addSubview(new HUDLabel(QRectF(16, 150, 80, 18), QObject::tr("Name:")));
    auto *name = new HUDTextField(QRectF(100, 148, 180, 22));
    name->setStringValue(QStringLiteral("Anna Lindqvist"));
    c->addSubview(name);
    c->addSubview(new HUDLabel(QRectF(16, 112, 80, 18), QObject::tr("Group:")));
    auto *group = new HUDPopUpButton(QRectF(100, 108, 180, 22));
    group->addItemsWithTitles({QObject::tr("Family"), QObject::tr("Friends")});
    c->addSubview(group);
    auto *share = new HUDButton(QRectF(16, 70, 264, 22), QObject::tr("Share photos of this person"));
    share->setButtonType(platform::SwitchButton);
    share->setState(platform::OnState);
    c->addSubview(share);
    c->addSubview(new HUDButton(QRectF(180, 16, 100, 24), QObject::tr("Done")));
    hud.orderFront();
    ok = saveScreen(hud, 24, outDir + QStringLiteral("/chrome_hud_panel.png")) && ok;
    hud.orderOut();
    return ok;
}

// Without a display the demo runs itself again under a private X server of its own.
int runUnderXvfb(int argc, char **argv)
{
    QStringList args {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
                      QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    qputenv("CHROME_DEMO_UNDER_XVFB", "1");
    const int code = QProcess::execute(QStringLiteral("xvfb-run"), args);
    if (code < 0)
        std::fprintf(stderr, "chrome_demo needs a display or xvfb-run\n");
    return code < 0 ? 1 : code;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int answered = answerUsage(argc, argv, "chrome_demo OUTDIR"); answered >= 0)
        return answered;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qgetenv("CHROME_DEMO_UNDER_XVFB") != "1")
        return runUnderXvfb(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: chrome_demo OUTDIR\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }

    DemoShell shell;
    shell.photo->setRating(2);
    KXShellHooks::install(&shell);

    PolishedWindow window(QRectF(60, 60, W, H));
    auto *content = new platform::View(QRectF(0, 0, W, H));
    window.setContentView(content);

    // The columns stand under the alert bar, which has moved them down by its height.
    const double split = 600, columnHeight = H - Header - KXAlertBarView::kDefaultHeight - BottomStrip;
    auto *left = new KXLeftColumn(QRectF(0, BottomStrip, split, columnHeight));
    auto *grid = new DrawnView(QRectF(0, 0, split, columnHeight), drawGrid);
    grid->setAutoresizingMask(platform::View::ViewWidthSizable | platform::View::ViewHeightSizable);
    left->addSubview(grid);
    KXRightColumn *right = rightColumn(split, columnHeight);
    auto *stripes = new KXResizeStripes(QRectF(split - 5, BottomStrip, 10, columnHeight));
    stripes->setImage(art("column_resize_stripes").toQImage());
    stripes->setImageScaling(platform::ImageView::ScaleNone);
    auto *bottomStrip = new platform::View(QRectF(0, 0, split, BottomStrip));
    auto *bottomRight = new platform::View(QRectF(split, 0, W - split - 60, BottomStrip));
    auto *previewButton = new DrawnView(QRectF(W - 60, 4, 50, 24),
                                        [](QPainter &p, const QRectF &b) { drawText(p, b, QObject::tr("Info"), 11); });
    for (platform::View *v :
         std::initializer_list<platform::View *> {left, right, stripes, bottomStrip, bottomRight, previewButton})
        content->addSubview(v);
    stripes->setLeftColumnView(left);
    stripes->setRightColumnView(right);
    right->setResizeStripes(stripes);
    left->setOutlets({stripes, right, bottomStrip, bottomRight, previewButton, nullptr, nullptr});

    topBar(content);
    shell.breadCrumb = breadCrumb(content);
    // Dragging the handle 40 points to the right lays out the columns and re-orients the breadcrumb bar.
    stripes->updateFrameOriginWithDeltaX(40);

    window.orderFront();
    QApplication::processEvents();

    HeaderPlacer placer;
    KXAlertBarController alerts(&window, &placer);
    const auto bar = KXAlertBar::create(KXAlertBarView::Status, QObject::tr("Finding faces: 5 of 12"),
                                        QObject::tr("Stop"), QString());
    bar->alertBarView()->setFrameSize(QSizeF(W, KXAlertBarView::kDefaultHeight));
    bar->alertBarView()->setProgress(5.0f / 12.0f);
    alerts.addAlertBarToQueue(bar);

    KXPopupWindow popup(QRectF(0, 0, 360, 150));
    popup.setContentView(new DrawnView(QRectF(0, 0, 360, 150), drawPopup));
    popup.openWithParentWindow(&window, false);
    QApplication::processEvents();

    const QString path = outDir + QStringLiteral("/chrome_demo.png");
    bool saved = saveScreen(window, 0, path);
    popup.closeWithAnimation(false);
    saved
        = saveSheet(breadCrumbStates(shell, shell.breadCrumb), outDir + QStringLiteral("/chrome_breadcrumb_states.png"))
        && saved;
    saved
        = saveSheet(progressAndGarageDoor(), outDir + QStringLiteral("/chrome_progress_and_garage_door.png")) && saved;
    window.orderOut();
    saved = saveFloatingWindows(outDir) && saved;
    KXShellHooks::install(nullptr);
    if (!saved) {
        std::fprintf(stderr, "cannot write the pictures into %s\n", qPrintable(outDir));
        return 1;
    }
    std::printf("%s and the chrome_*.png beside it\n", qPrintable(path));
    return 0;
}
