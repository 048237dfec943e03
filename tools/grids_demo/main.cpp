// Builds a small library and saves what the grids show:
//     grids_demo OUTDIR
// the photo grid at three sizes, with a selection, with face boxes, under the "Event" sort, while scrolling
// and after the full-quality pass; the face grid with a selection; the trash; the type-to-tag popup under a
// clicked face; the speed dial with three filled slots.
#include "ToolUsage.h"

#include "FixtureDemo.h"

#include <BoxView.h>
#include <KXScrollView.h>
#include <KXTextTaggingView.h>
#include <ObjectManager.h>
#include <PhotoView.h>
#include <SpeedDialSlots.h>
#include <SpeedDialView.h>
#include <TrashView.h>
#include <UserDefaults.h>
#include <ViewsShellHooks.h>
#include <Window.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

constexpr double W = 900, H = 600;

struct DemoShell : NoViewsShellHooks
{
    platform::View *current = nullptr;
    platform::View *currentView() const override { return current; }
};

DemoShell shell;

// A grid in a scroll view in its own window, as the main window holds it.
template<class Grid> struct Shown
{
    platform::Window window {QRectF(0, 0, W, H)};
    KXScrollView *scrollView = new KXScrollView(QRectF(0, 0, W, H));
    Grid *grid = new Grid(QRectF(0, 0, W - 15, H));

    explicit Shown(const MUPhotoView::Items &items, double size)
    {
        window.contentView()->addSubview(scrollView);
        grid->placeInScrollView(scrollView);
        grid->setBackgroundColor(QColor(38, 38, 38));
        grid->setPhotoSize(size);
        grid->setPhotosArray(items);
        shell.current = grid;
        window.orderFront();
        settle();
    }
    ~Shown() { shell.current = nullptr; }
    // Runs the event loop until the grid's timers are done (the picture-size change settles after
    // 0.2 s, the full-quality pass follows 0.1 s after a fast one).
    static void settle() { FixtureDemo::settle(500); }
    // `settled`: after the grid's timers have run; otherwise at once, as the user sees it mid-scroll.
    void save(const QString &path, bool settled = true)
    {
        if (settled)
            settle();
        grid->display();
        window.contentView()->grab().save(path);
        std::printf("%s\n", qPrintable(path));
    }
};

template<class T> MUPhotoView::Items itemsOf(const QList<T> &records)
{
    MUPhotoView::Items items;
    for (const auto &record : records)
        items.append(record);
    return items;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int answered = answerUsage(argc, argv, "grids_demo OUTDIR"); answered >= 0)
        return answered;
    FixtureDemo demo(argc, argv, "grids_demo OUTDIR", QStringLiteral("CorvaneGridsDemo"));
    const QString out = demo.outputFolder();
    if (out.isEmpty())
        return 2;
    ViewsShellHooks::install(&shell);
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(false, QStringLiteral("KXCurrentShowFaces"));
    defaults.setObject(QStringLiteral("Date"), QStringLiteral("KXCurrentPhotoSort"));

    FixtureLibrary fixture = demo.buildLibrary();
    ObjectManager &library = ObjectManager::sharedManager();
    const MUPhotoView::Items photos = itemsOf(fixture.photos);

    for (double size : {64.0, 120.0, 200.0}) {
        Shown<PhotoView> shown(photos, size);
        shown.save(QStringLiteral("%1/photo_grid_%2.png").arg(out).arg(int(size)));
    }
    {
        Shown<PhotoView> shown(photos, 120);
        shown.grid->setSelectionIndexes({1, 2, 3, 9});
        shown.save(out + "/photo_grid_selection.png");
    }
    {
        defaults.setBool(true, QStringLiteral("KXCurrentShowFaces"));
        Shown<PhotoView> shown(photos, 200);
        BoxPtr box = *fixture.photos[4]->boxes().begin();
        library.selectBox(box);
        shown.save(out + "/photo_grid_boxes.png");
        // The popup under a clicked face.
        KXTextTaggingView *popup = new KXTextTaggingView();
        shown.grid->setTextTaggingView(popup);
        library.clearSelectedBoxes();
        const QRectF rect = shown.grid->photoRectForIndex(4);
        shown.grid->mouseDownAt(box->faceRectWithPhotoRect(rect).center(), 0, 1);
        shown.grid->keyDown(
            platform::Event::keyEvent(platform::Event::KeyDown, platform::keycode::A, QStringLiteral("a"), 0));
        shown.save(out + "/popup_under_face.png");
        library.clearSelectedBoxes();
        defaults.setBool(false, QStringLiteral("KXCurrentShowFaces"));
    }
    {
        defaults.setObject(QStringLiteral("Event"), QStringLiteral("KXCurrentPhotoSort"));
        Shown<PhotoView> shown(photos, 120);
        shown.save(out + "/photo_grid_events.png");
        defaults.setObject(QStringLiteral("Date"), QStringLiteral("KXCurrentPhotoSort"));
    }
    {
        Shown<PhotoView> shown(photos, 160);
        shown.scrollView->verticalScroller()->setCurrentlyScrolling(true);
        shown.grid->scrollPoint(QPointF(0, 420));
        shown.save(out + "/photo_grid_scrolling_fast.png", false);
        shown.scrollView->verticalScroller()->setCurrentlyScrolling(false);
        shown.grid->drawFullQualityThumbs();
        shown.save(out + "/photo_grid_full_quality.png");
    }
    {
        // What the face view lists: the faces waiting for a name, not in the trash.
        MUPhotoView::Items waiting;
        for (const BoxPtr &box : fixture.untaggedBoxes)
            if (!box->isTagged() && !box->trash())
                waiting.append(box);
        Shown<BoxView> shown(waiting, 120);
        shown.grid->mouseDownAt(shown.grid->photoRectForIndex(1).center(), 0, 1);
        shown.grid->mouseDownAt(shown.grid->photoRectForIndex(3).center(), platform::CommandKeyMask, 1);
        shown.save(out + "/face_grid_selection.png");
        library.clearSelectedBoxes();
    }
    {
        // What the trash view lists: the trashed photos, and the trashed tags that still have faces.
        MUPhotoView::Items trashed;
        for (const auto &record : library.trash().allObjects())
            if (std::dynamic_pointer_cast<Photo>(record)
                || (std::dynamic_pointer_cast<Tag>(record) && std::static_pointer_cast<Tag>(record)->boxCount() > 0))
                trashed.append(record);
        Shown<TrashView> shown(trashed, 140);
        shown.grid->setSelectionIndexes({0});
        shown.save(out + "/trash_grid.png");
    }
    {
        for (int slot : {0, 2, 4})
            SpeedDialSlots::setTagIdForSlot(slot, qint64(fixture.tags[slot / 2]->tagId()));
        platform::Window window(QRectF(0, 0, 360, 360));
        window.contentView()->setAutoresizesSubviews(false);
        auto *dial = new SpeedDialView(QRectF(20, 20, 320, 320));
        window.contentView()->addSubview(dial);
        window.orderFront();
        Shown<PhotoView>::settle();
        QImage image(360, 360, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(38, 38, 38));
        QPainter painter(&image);
        dial->render(&painter, QPoint(20, 20));
        painter.end();
        image.save(out + "/speed_dial.png");
        std::printf("%s\n", qPrintable(out + "/speed_dial.png"));
        defaults.removeObjectForKey(SpeedDialSlots::key());
    }
    defaults.removeObjectForKey(QStringLiteral("KXCurrentShowFaces"));
    defaults.removeObjectForKey(QStringLiteral("KXCurrentPhotoSort"));
    ViewsShellHooks::install(nullptr);
    ObjectManager::resetSharedManager();
    return 0;
}
