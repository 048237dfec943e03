// control_gallery OUTDIR: draws the toolkit's own controls in each of their states, and the alert bar
// queue's changes frame by frame, into PNG files to look at.
#include "ToolUsage.h"

#include "GalleryPage.h"

#include <AnimationPacing.h>
#include <KXAlertBar.h>
#include <KXAlertBarController.h>
#include <KXAlertBarControllerDelegate.h>
#include <KXAlertBarView.h>
#include <ManualClock.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include <QApplication>
#include <QDir>
#include <QPainter>

#include <cstdio>

using namespace platform;

namespace {

// Set once in main before anything is drawn; saveGalleryImage builds each path from it.
QString outDir;
int failures = 0;

// The list is a local static so that it is built on first use. Pages register from constructors of
// static objects in other source files, whose order is not fixed, and a plain global list might
// not exist yet when the first one arrives.
std::vector<const GalleryPage *> &pages()
{
    static std::vector<const GalleryPage *> all;
    return all;
}

void save(const QImage &image, const QString &name)
{
    saveGalleryImage(image, name);
}

// The window's header: a dark strip along the top under which the bars hang.
class Header : public View
{
public:
    using View::View;

protected:
    void drawRect(const QRectF &) override { currentPainter()->fillRect(bounds(), QColor(60, 60, 60)); }
};

class Background : public View
{
public:
    using View::View;
    // This holds only as long as drawRect fills the whole bounds with a solid colour.
    bool isOpaque() const override { return true; }

protected:
    void drawRect(const QRectF &) override { currentPainter()->fillRect(bounds(), QColor(200, 200, 200)); }
};

// Places each bar under the header, across the whole window.
class Placer : public KXAlertBarControllerDelegate
{
public:
    // The numbers follow the window in barSequence, 480 by 200 with a header 40 high: 200 - 40 =
    // 160 is the header's lower edge, counted from the bottom. Change them together.
    void positionAlertBar(KXAlertBar *, QPointF *origin, float *width) override
    {
        *origin = QPointF(0, 200 - 40);
        *width = 480;
    }
};

// Draws single bars without a window or a queue: four kinds by three button sets give twelve
// pictures, and three more show progress. With no controller at work, the size is set and willOpen
// called by hand before each grab.
void barStates()
{
    struct Kind
    {
        int type;
        const char *name;
        const char *text;
    } kinds[] = {{KXAlertBarView::Success, "success", "Library saved"},
                 {KXAlertBarView::Failure, "failure", "The photo could not be read"},
                 {KXAlertBarView::Status, "status", "Finding faces"},
                 {KXAlertBarView::Undo, "undo", "3 photos moved to the trash"}};
    struct Buttons
    {
        const char *name;
        QString one, two;
    } buttons[]
        = {{"nobutton", QString(), QString()}, {"onebutton", "Undo", QString()}, {"twobuttons", "Undo", "Show"}};
    for (const Kind &k : kinds) {
        for (const Buttons &b : buttons) {
            const auto bar = KXAlertBar::create(k.type, k.text, b.one, b.two);
            bar->alertBarView()->setFrameSize(QSizeF(480, KXAlertBarView::kDefaultHeight));
            bar->alertBarView()->willOpen();
            save(bar->alertBarView()->grab().toImage(), QString("alertbar_%1_%2").arg(k.name, b.name));
        }
    }
    for (float progress : {0.0f, 0.5f, 1.0f}) {
        const auto bar = KXAlertBar::create(KXAlertBarView::Status, "Finding faces", "Stop", QString());
        bar->alertBarView()->setFrameSize(QSizeF(480, KXAlertBarView::kDefaultHeight));
        bar->alertBarView()->setProgress(progress);
        bar->alertBarView()->willOpen();
        // The percentage in the name is cut to a whole number, so 0.5 gives alertbar_progress_50.
        // Steps closer than one percent could overwrite each other's file.
        save(bar->alertBarView()->grab().toImage(), QString("alertbar_progress_%1").arg(int(progress * 100)));
    }
}

// Runs the queue through its changes and writes a frame at every pause of the animations.
void barSequence()
{
    Window window(QRectF(100, 100, 480, 200));
    window.setContentView(new Background(QRectF(0, 0, 480, 200)));
    window.contentView()->addSubview(new Header(QRectF(0, 160, 480, 40)));
    window.orderFront();
    QCoreApplication::processEvents();

    Placer placer;
    // Declared after the window and the placer it is given, so that it is destroyed before them.
    KXAlertBarController queue(&window, &placer);
    ManualClock clock;
    ManualClock::Installer installer(clock);
    QString step;
    int frame = 0;
    // Takes the place of the real sleep: each pause moves the manual clock by 0.06 seconds,
    // whatever length was asked for, and saves what the window shows. The clock must advance here,
    // as no real time drives it; a smaller step means more frames.
    AnimationPacing::setSleeperForTesting([&](double) {
        clock.advance(0.06);
        save(window.grab().toImage(), QString("sequence_%1_frame%2").arg(step).arg(frame++));
    });
    // The step name is set and the frame count reset before the change, because the sleeper reads
    // both while the change animates. Events are processed before the last picture so that work
    // left for the event loop is in it; frames saved during that still carry this step's name.
    auto run = [&](const QString &name, const std::function<void()> &change) {
        step = name;
        frame = 0;
        change();
        QCoreApplication::processEvents();
        save(window.grab().toImage(), QString("sequence_%1_end").arg(name));
    };

    // The bars are made up front because later steps refer to them again, such as the progress bar
    // that is updated in step 3 and removed in step 7.
    const auto progress = KXAlertBar::create(KXAlertBarView::Status, "Finding faces: 0 of 12", "Stop", QString());
    progress->alertBarView()->setProgress(0.0f);
    const auto waiting = KXAlertBar::create(KXAlertBarView::Success, "12 photos imported", QString(), QString());
    const auto undo = KXAlertBar::create(KXAlertBarView::Undo, "Tag removed", "Undo", QString());
    const auto failure
        = KXAlertBar::create(KXAlertBarView::Failure, "The library could not be saved", "Retry", "Details");

    run("1_add", [&] { queue.addAlertBarToQueue(progress); });
    run("2_queue", [&] { queue.addAlertBarToQueue(waiting); });
    // This step changes the bar's view and leaves the queue alone. For 0.5 the text reads "6 of
    // 12" and the pictures are named after 3_progress50.
    for (float p : {0.5f, 1.0f}) {
        run(QString("3_progress%1").arg(int(p * 100)), [&] {
            progress->alertBarView()->setText(QString("Finding faces: %1 of 12").arg(int(p * 12)));
            progress->alertBarView()->setProgress(p);
            progress->alertBarView()->setNeedsDisplay(true);
        });
    }
    // The steps depend on their order: undo goes in ahead of the progress bar, failure takes its
    // place, and the removals then take out failure, progress and waiting, emptying the queue.
    run("4_insert", [&] { queue.insertAlertBarAsCurrentAlertBar(undo); });
    run("5_replace", [&] { queue.replaceCurrentAlertBarWithAlertBar(failure); });
    run("6_remove_shown", [&] { queue.removeAlertBarFromQueue(failure); });
    run("7_remove_shown", [&] { queue.removeAlertBarFromQueue(progress); });
    run("8_remove_last", [&] { queue.removeAlertBarFromQueue(waiting); });
    // The sleeper refers to local variables of this function, so it must be taken out before they
    // go.
    AnimationPacing::setSleeperForTesting(nullptr);
}

} // namespace

// Only the pointers are kept, so the name must outlive the page, as a string literal does. The
// list stores this object's address, so a page must not be a temporary or be moved afterwards.
GalleryPage::GalleryPage(const char *pageName, void (*drawPage)())
    : name(pageName)
    , draw(drawPage)
{
    pages().push_back(this);
}

const std::vector<const GalleryPage *> &galleryPages()
{
    return pages();
}

void saveGalleryImage(const QImage &image, const QString &name)
{
    const QString path = QDir(outDir).filePath(name + ".png");
    // The format follows from the .png ending. After a failure the drawing goes on, so one run
    // reports every picture that could not be written.
    if (!image.save(path)) {
        std::fprintf(stderr, "control_gallery: cannot write %s\n", qPrintable(path));
        ++failures;
    }
}

int main(int argc, char **argv)
{
    // A result of zero or more is the exit code of a call already answered; a negative one means
    // carry on.
    if (const int answered = answerUsage(argc, argv, "control_gallery OUTDIR"); answered >= 0)
        return answered;
    // Qt reads this while the application is constructed, so it comes first. It replaces any
    // platform the caller has set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after the application is made, because QApplication takes its own options out of
    // argc and argv: "-style fusion OUTDIR" leaves just the folder.
    if (argc != 2) {
        std::fprintf(stderr, "usage: control_gallery OUTDIR\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "control_gallery: cannot make %s\n", argv[1]);
        return 1;
    }
    barStates();
    barSequence();
    for (const GalleryPage *page : galleryPages())
        page->draw();
    return failures == 0 ? 0 : 1;
}
