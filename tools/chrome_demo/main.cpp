// Builds a skeleton of the main window (the polished frame, the breadcrumb bar with its buttons and rating
// stars, both columns with the handle between them, the bottom strips, an alert bar under the header) with a
// popup open over it, and saves what the screen shows:
//     chrome_demo OUTDIR
#include <Button.h>
#include <ButtonCell.h>
#include <Image.h>
#include <KXAlertBar.h>
#include <KXAlertBarController.h>
#include <KXAlertBarControllerDelegate.h>
#include <KXAlertBarView.h>
#include <KXBackgroundView.h>
#include <KXBreadCrumbView.h>
#include <KXButton.h>
#include <KXLeftColumn.h>
#include <KXPopupWindow.h>
#include <KXProgressView.h>
#include <KXRatingView.h>
#include <KXResizeStripes.h>
#include <KXRightColumn.h>
#include <KXRulerView.h>
#include <KXShellHooks.h>
#include <Photo.h>
#include <PolishedWindow.h>
#include <View.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPainter>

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
class DemoShell : public KXShellHooks
{
public:
    KXBreadCrumbView *breadCrumb = nullptr;
    std::shared_ptr<Photo> photo = Photo::create();

    bool isSingleImageView() const override { return true; }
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

bool saveScreen(platform::Window &window, KXPopupWindow &popup, const QString &path)
{
    // What the screen shows: the darkened window over its black window, the popup over both.
    QImage shot(int(W), int(H), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::black);
    {
        QPainter p(&shot);
        p.setOpacity(window.alphaValue());
        p.drawPixmap(0, 0, window.grab());
        p.setOpacity(popup.alphaValue());
        const QPointF offset = popup.frame().topLeft() - window.frame().topLeft();
        p.drawPixmap(QPointF(offset.x(), H - offset.y() - popup.frame().height()), popup.grab());
    }
    return shot.save(path);
}

} // namespace

int main(int argc, char **argv)
{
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
    KXShellHooks::setShared(&shell);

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
    const bool saved = saveScreen(window, popup, path);
    popup.closeWithAnimation(false);
    KXShellHooks::setShared(nullptr);
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
