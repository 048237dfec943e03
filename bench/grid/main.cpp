// The photo grid on a library of 100,000 photos and 300,000 face boxes, at 1440 x 900 with photo size 96:
// layout, one repaint of the visible rows while scrolling (the 48-pixel stored pictures), one full-quality
// pass of the visible rows, and a scroll through the whole grid one row at a time. The peer is a bare
// QPainter loop drawing the same 48-pixel QImages into the same picture rectangles, interpolation off.
//   bench_grid [--photos N]
//
// A scroll step is timed as the program makes it: the grid scrolled one row down, then the grid widget
// rendered for its visible rectangle on the main thread (the layout check, the background, every visible
// cell with its picture and outline, and asking for the pictures to read ahead). The pictures themselves
// are read and decoded on the grid's reader thread, which runs beside the steps; cells whose picture was
// not ready draw the loading mark, and their count is printed with the figures.
#include <BitmapFastArchive.h>
#include <KXDataDictionary.h>
#include <KXScrollView.h>
#include <LibraryFolders.h>
#include <ObjectManager.h>
#include <PhotoView.h>
#include <PictureServices.h>
#include <Window.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Width = 1440, Height = 900;
constexpr double PhotoSize = 96;

// Every picture file is there; thumbnails exist only where the benchmark wrote them.
struct BenchPictures : PictureServices
{
    bool isValidFileOrAlias(const QString &path) const override
    {
        return !path.contains(QStringLiteral("/Thumb/")) || QFile::exists(path);
    }
};

QImage fastPicture(int i)
{
    const QSize sizes[] = {QSize(48, 32), QSize(36, 48), QSize(48, 48), QSize(48, 27)};
    QImage image(sizes[i % 4], QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromHsv((i * 47) % 360, 140, 200));
    return image;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    file.open(QIODevice::ReadOnly);
    return file.readAll().split(' ').value(0).toDouble();
}

struct Stats
{
    double mean = 0, median = 0, max = 0;
};

Stats summarise(QList<double> ms)
{
    Stats s;
    for (double v : ms) {
        s.mean += v;
        s.max = std::max(s.max, v);
    }
    s.mean /= std::max<qsizetype>(1, ms.size());
    std::sort(ms.begin(), ms.end());
    s.median = ms.isEmpty() ? 0 : ms[ms.size() / 2];
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int photoCount = 100000;
    const QStringList args = app.arguments();
    if (args.size() > 2 && args[1] == QLatin1String("--photos"))
        photoCount = std::max(1, args[2].toInt());

    QTemporaryDir folder;
    LibraryFolders::setLibraryDir(folder.path());
    QDir().mkpath(LibraryFolders::thumbDir());
    QDir().mkpath(LibraryFolders::originalDir());
    BenchPictures pictures;
    PictureServices::install(&pictures);
    ObjectManager &library = ObjectManager::sharedManager();

    QElapsedTimer timer;
    timer.start();
    QList<QImage> pool;
    QList<QByteArray> archived;
    for (int i = 0; i < 64; ++i) {
        pool.append(fastPicture(i));
        archived.append(fastArchiveData(platform::BitmapImageRep(pool.last())));
    }
    MUPhotoView::Items items;
    items.reserve(photoCount);
    auto store = library.fastPhotoGridThumbnails();
    library.setSilentMode(true);
    for (int i = 0; i < photoCount; ++i) {
        PhotoPtr photo = Photo::create();
        photo->setPhotoId(library.nextObjectId());
        const QSize size = pool[i % 64].size();
        photo->setAspectRatio(float(size.width()) / float(size.height()));
        library.addPhotoToLibrary(photo);
        for (int b = 0; b < 3; ++b)
            library.addBoxToPhoto(Box::createWithFaceScaleRect(QRectF(0.1 + 0.3 * b, 0.2, 0.2, 0.2), photo), photo);
        photo->setFaceDetected(true);
        photo->imageExists();
        store->setData(archived[i % 64], photo->objectId());
        items.append(photo);
    }
    library.setSilentMode(false);
    // Full-size thumbnails for the first screens (the full-quality pass decodes them).
    for (int i = 0; i < std::min(400, photoCount); ++i) {
        auto photo = std::static_pointer_cast<Photo>(items[i]);
        pool[i % 64].scaled(pool[i % 64].size() * 4).save(photo->thumbPath(), "JPG");
        photo->thumbExists();
    }
    std::printf("library: %d photos, %d boxes, made in %.1f s\n", photoCount, 3 * photoCount, timer.elapsed() / 1000.0);

    platform::Window window(QRectF(0, 0, Width, Height));
    auto *scrollView = new KXScrollView(QRectF(0, 0, Width, Height));
    window.contentView()->addSubview(scrollView);
    auto *grid = new PhotoView(QRectF(0, 0, Width - 15, Height));
    grid->placeInScrollView(scrollView);
    grid->setPhotoSize(PhotoSize);
    grid->setBackgroundColor(QColor(38, 38, 38));
    window.orderFront();
    QCoreApplication::processEvents();

    // Layout of every item: content change and a width change.
    timer.restart();
    grid->setPhotosArray(items);
    const double firstLayout = timer.nsecsElapsed() / 1e6;
    QList<double> layouts;
    for (int i = 0; i < 50; ++i) {
        timer.restart();
        grid->updateGridAndFrame();
        layouts.append(timer.nsecsElapsed() / 1e6);
    }
    std::printf("layout: %lld columns x %lld rows, cell %.0f; first %.2f ms, again %.3f ms mean\n",
                qlonglong(grid->columns()), qlonglong(grid->rows()), grid->gridSize().width(), firstLayout,
                summarise(layouts).mean);

    QImage target(Width, Height, QImage::Format_ARGB32_Premultiplied);
    auto paintVisible = [&] {
        const QRectF visible = grid->visibleRect();
        target.fill(Qt::black);
        timer.restart();
        grid->render(&target, QPoint(), QRegion(grid->rectToQt(visible).toAlignedRect()), QWidget::DrawChildren);
        return timer.nsecsElapsed() / 1e6;
    };

    // The picture-size change settles 0.2 s after the last change; the full-quality pass comes after.
    QElapsedTimer settle;
    settle.start();
    while (!grid->isDonePhotoResizing() && settle.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    // One full-quality pass at the top.
    QList<double> full;
    for (int i = 0; i < 5; ++i)
        full.append(paintVisible());
    std::printf("full-quality pass of the visible rows: %.2f ms mean (%d full, %d fast)\n", summarise(full).mean,
                grid->lastPassStats().full, grid->lastPassStats().fast);

    // Scroll steps while scrolling, and the peer on the same rectangles.
    scrollView->verticalScroller()->setCurrentlyScrolling(true);
    const double row = grid->gridSize().height();
    QList<double> steps, peers;
    auto peerPaint = [&] {
        const GridGeometry::IndexRange range = grid->photoIndexRangeForRect(grid->visibleRect());
        QList<QRectF> rects;
        QList<int> images;
        const double top = grid->visibleRect().y();
        for (qsizetype i = range.location; i <= range.location + range.length; ++i) {
            rects.append(grid->photoRectForIndex(i).translated(0, -top));
            images.append(int(i % 64));
        }
        target.fill(Qt::black);
        timer.restart();
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        for (qsizetype k = 0; k < rects.size(); ++k)
            p.drawImage(rects[k], pool[images[k]]);
        p.end();
        return timer.nsecsElapsed() / 1e6;
    };
    // The grid has been on screen a moment before the scroll starts: what it read ahead is ready.
    grid->fastPictures().waitUntilIdle();
    int drawnFast = 0, drawnWaiting = 0;
    // A step a frame, as the screen shows them: 60 frames a second.
    QElapsedTimer frames;
    frames.start();
    for (int i = 1; i <= 200; ++i) {
        while (frames.nsecsElapsed() < qint64(i) * 1000000000 / 60)
            QThread::usleep(200);
        grid->scrollPoint(QPointF(0, i * row));
        steps.append(paintVisible());
        drawnFast += grid->lastPassStats().fast;
        drawnWaiting += grid->lastPassStats().waiting;
        peers.append(peerPaint());
    }
    if (grid->rows() < 1 || drawnFast + drawnWaiting == 0) {
        std::fprintf(stderr, "the grid drew no cell while scrolling\n");
        return 1;
    }
    const Stats step = summarise(steps), peer = summarise(peers);
    std::printf("scroll step (fast pictures): %.3f ms mean, %.3f ms max; bare QPainter %.3f ms mean; ratio %.2f "
                "(load average %.2f)\n",
                step.mean, step.max, peer.mean, step.mean / peer.mean, loadAverage());
    // A step that the system put aside for a moment weighs on the mean; the medians show the usual step.
    std::printf("  medians: scroll step %.3f ms, bare QPainter %.3f ms, ratio %.2f\n", step.median, peer.median,
                step.median / peer.median);
    std::printf("  cells drawn with their picture %d, waiting for it %d\n", drawnFast, drawnWaiting);

    // The whole grid, a row at a time.
    QList<double> all;
    timer.restart();
    QElapsedTimer total;
    total.start();
    drawnFast = drawnWaiting = 0;
    for (qsizetype r = 0; r < grid->rows(); ++r) {
        grid->scrollPoint(QPointF(0, double(r) * row));
        all.append(paintVisible());
        drawnFast += grid->lastPassStats().fast;
        drawnWaiting += grid->lastPassStats().waiting;
    }
    const Stats whole = summarise(all);
    std::printf("whole scroll: %lld steps in %.1f s, %.3f ms mean, %.3f ms max per step\n", qlonglong(all.size()),
                total.elapsed() / 1000.0, whole.mean, whole.max);
    std::printf("  cells drawn with their picture %d, waiting for it %d\n", drawnFast, drawnWaiting);
    std::printf("load average: %.2f\n", loadAverage());
    return 0;
}
