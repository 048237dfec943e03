// Frame rates of the four display types on the headless GL host, and the time from "play" to the first
// frame, with twenty 12-megapixel photos; the peer is a hand-written loop that draws the cross-fade's
// layers (gradient background, two blended photo quads) in the same context and framebuffer, textures
// uploaded once, glFinish per frame.
//   slideshow_bench [--photos N] [FOLDER] [SECONDS]
// FOLDER keeps the generated photos between runs (default: a folder under the system's temporary folder).
// SECONDS is the show time per display type (default 10), N the number of photos (at least two, default 20).
#include <FilePictureSource.h>
#include <GradientPanel.h>
#include <ImageSource.h>
#include <OffscreenSlideshowSurface.h>
#include <QVTSprite.h>
#include <SceneGraph.h>
#include <SlideshowController.h>
#include <SlideshowRecords.h>
#include <Timer.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

namespace {

// Makes only the photos the folder lacks, but returns the paths of all `count` photos in index
// order. A failed write gives an empty list, on which main ends the run.
QStringList makePhotos(const QString &folder, int count)
{
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        paths.append(path);
        // A file is reused by its name alone, so after a change to the drawing below, the folder
        // has to be emptied before the new pictures appear.
        if (QFile::exists(path))
            continue;
        QImage picture(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 4000, 3000);
        // The remainder keeps the hue within 0 to 359: for i = 8 the two hues are 376 % 360 = 16
        // and 496 % 360 = 136.
        gradient.setColorAt(0, QColor::fromHsv((i * 47) % 360, 180, 230));
        gradient.setColorAt(1, QColor::fromHsv((i * 47 + 120) % 360, 200, 90));
        painter.fillRect(picture.rect(), gradient);
        // Seeding from the index gives photo i the same ellipses no matter which other photos were
        // already in the folder.
        QRandomGenerator random(quint32(i + 1));
        for (int s = 0; s < 400; ++s) {
            painter.setBrush(QColor::fromRgb(random.generate()));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(random.bounded(4000), random.bounded(3000)), random.bounded(20, 300),
                                random.bounded(20, 300));
        }
        painter.end();
        if (!picture.save(path, "JPEG", 90)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return {};
        }
    }
    return paths;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    // The first field is the one-minute average; -1 stands for a file that could not be opened.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readLine().split(' ').value(0).toDouble();
}

// The zeros double as the failure result: playShow returns them untouched when the surface is not
// valid, and main tests fps for it.
struct Figures
{
    double fps = 0;
    double firstFrameMs = 0;
    double worstFrameMs = 0;
    double medianFrameMs = 0;
};

// Plays a show in show time of 1/30 s per frame as fast as the renderer goes.
// No frames a second when it could not play.
Figures playShow(int displayType, QSize size, const QStringList &photos, double seconds)
{
    Figures figures;
    auto record = std::make_shared<Slideshow>();
    record->setSlideshowDisplayType(displayType);
    record->setTransitionType(1);
    record->setDisplayLength(2); // several slide changes within the run
    record->setTransitionLength(1);
    auto records = std::make_shared<SlideshowRecordList>();
    records->append(record);
    auto surface = std::make_shared<OffscreenSlideshowSurface>(size);
    if (!surface->isValid())
        return figures;
    int frame = 0;
    // The show's clock reads the frame counter, not real time: frame 45 is 1.5 s into the show
    // however long drawing took. The lambda holds a reference to the local `frame`, so it has to
    // be taken out again before this function returns.
    Timer::setTimeSource([&frame] { return frame / 30.0; });

    QElapsedTimer clock;
    // Started after the surface is made but before the controller, so the first-frame time covers
    // setting up the player and its photo source, not creating the surface.
    clock.start();
    SlideshowController player(records);
    player.setSlideshowPhotos(std::make_shared<FilePictureSource>(photos));
    player.setSlideshowView(surface);
    player.initSlideshowByType(0);
    player.updateSlideshow();
    surface->renderFrame();
    figures.firstFrameMs = clock.nsecsElapsed() / 1e6;

    std::vector<double> frameMs;
    QElapsedTimer run;
    run.start();
    // Ten seconds give 300 frames. At least one frame is played, so the median and the worst time
    // below always have an element to read.
    const int frames = std::max(1, int(seconds * 30));
    // The loop counter is the variable the time source reads, so each pass moves the show on by
    // 1/30 s. It starts at 1 because frame 0 was drawn above.
    for (frame = 1; frame <= frames; ++frame) {
        const qint64 before = run.nsecsElapsed();
        player.updateSlideshow();
        surface->renderFrame();
        frameMs.push_back((run.nsecsElapsed() - before) / 1e6);
    }
    // Taken before the sort, which would otherwise count as playing time.
    figures.fps = frames / (run.nsecsElapsed() / 1e9);
    std::sort(frameMs.begin(), frameMs.end());
    // With 300 times this is index 150, the upper of the two middle values.
    figures.medianFrameMs = frameMs[frameMs.size() / 2];
    figures.worstFrameMs = frameMs.back();
    player.stopSlideshow();
    // Comes after stopSlideshow, so the player still has the show's clock while it stops.
    Timer::setTimeSource(nullptr);
    return figures;
}

// The cross-fade's layers by hand: what this renderer can do at best for that scene. Zero when it cannot draw.
double peerLoop(QSize size, const QStringList &photos, double seconds)
{
    // Declared before the textures, so that it is destroyed after them; the GL calls below need
    // its context to be current.
    OffscreenSlideshowSurface surface(size);
    if (!surface.isValid() || !surface.makeContextCurrent())
        return 0;
    const int decode = std::max(size.width(), size.height());
    const QImage first = platform::ImageSource::createWithPath(photos[0]).createThumbnail(decode);
    const QImage second = platform::ImageSource::createWithPath(photos[1]).createThumbnail(decode);
    if (first.isNull() || second.isNull())
        return 0;
    const auto textureA = GLTexture::upload(first);
    const auto textureB = GLTexture::upload(second);
    const float w = size.width(), h = size.height();
    // The photo fills the height and its width follows, up to the surface's width: a 4:3 photo at
    // 1280 x 720 is 960 wide, so halfW is 480 and halfH 360. Both quads use the first photo's
    // proportions.
    const float halfW = std::min(w, h * float(first.width()) / first.height()) / 2, halfH = h / 2;
    auto quad = [&](quint32 texture, float alpha) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glBegin(GL_QUADS);
        glColor4f(1, 1, 1, alpha);
        // The second texture coordinate is 1 at the bottom edge and 0 at the top, which shows a
        // picture upright when its top row was uploaded first.
        glTexCoord2f(0, 1);
        glVertex3f(-halfW, -halfH, 0);
        glTexCoord2f(1, 1);
        glVertex3f(halfW, -halfH, 0);
        glTexCoord2f(1, 0);
        glVertex3f(halfW, halfH, 0);
        glTexCoord2f(0, 0);
        glVertex3f(-halfW, halfH, 0);
        glEnd();
    };
    const int frames = std::max(1, int(seconds * 30));
    QElapsedTimer run;
    run.start();
    for (int frame = 0; frame < frames; ++frame) {
        // One fade takes 30 frames and then starts over: frame 45 gives 0.5, and the largest value
        // is 29/30.
        const float t = float(frame % 30) / 30;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit is one pixel, and the translation puts the origin at the centre. Depths from 0
        // down to -500 are visible, which takes in the photos at 0 and the background at -1.
        glOrtho(0, w, 0, h, 0, 500);
        glTranslatef(w / 2, h / 2, 0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Without the depth test the background writes no depth either, so it leaves nothing for
        // the photos to be tested against.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glShadeModel(GL_SMOOTH);
        glBegin(GL_QUADS);
        glColor4f(0, 0, 0.15f, 1);
        glVertex3f(-w / 2, -h / 2, -1);
        glVertex3f(w / 2, -h / 2, -1);
        glColor4f(0, 0, 0, 1);
        glVertex3f(w / 2, h / 2, -1);
        glVertex3f(-w / 2, h / 2, -1);
        glEnd();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        quad(textureA->name(), 1 - t);
        quad(textureB->name(), t);
        glFlush();
        // Waits until the drawing is complete; without it the loop could measure little more than
        // the queueing of commands.
        glFinish();
    }
    return frames / (run.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QGuiApplication is constructed, which is when Qt chooses its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    platform::initializeImageIO();
    QStringList args = app.arguments();
    int photoCount = 20;
    if (const qsizetype at = args.indexOf(QStringLiteral("--photos")); at > 0 && at + 1 < args.size()) {
        // peerLoop reads photos[0] and photos[1], hence the minimum of two; text that is not a
        // number becomes 0 and so 2.
        photoCount = std::max(2, args[at + 1].toInt());
        // Removing the option and its value leaves FOLDER and SECONDS at positions 1 and 2,
        // wherever the option stood.
        args.remove(at, 2);
    }
    const QString folder = args.size() > 1 ? args[1] : QDir::temp().filePath(QStringLiteral("corvane-slideshow-bench"));
    // The lower limit is one frame of show time, which is also what text that is not a number
    // gives.
    const double seconds = args.size() > 2 ? std::max(1.0 / 30, args[2].toDouble()) : 10.0;
    std::printf("preparing %d 12-megapixel photos in %s ...\n", photoCount, qPrintable(folder));
    const QStringList photos = makePhotos(folder, photoCount);
    if (photos.isEmpty())
        return 1;
    std::printf("load average at start: %.2f\n\n", loadAverage());

    // The position in this array is the display type handed to playShow, so the order matters.
    const char *names[] = {"single image (fade)", "multiple image", "cover flow", "mosaic"};
    for (QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        // Measured first at each size because every show's rate is divided by it; a zero ends the
        // run before that division.
        const double peer = peerLoop(size, photos, seconds);
        if (peer <= 0) {
            std::fprintf(stderr, "the peer loop could not draw at %d x %d (no OpenGL context?)\n", size.width(),
                         size.height());
            return 1;
        }
        std::printf("%d x %d (show time %.0f s per type; peer loop %.1f fps)\n", size.width(), size.height(), seconds,
                    peer);
        std::printf("  %-22s %8s %10s %14s %12s %12s\n", "display type", "fps", "vs peer", "first frame ms",
                    "median ms", "worst ms");
        for (int type = 0; type < 4; ++type) {
            const Figures f = playShow(type, size, photos, seconds);
            if (f.fps <= 0) {
                std::fprintf(stderr, "the %s show could not play at %d x %d\n", names[type], size.width(),
                             size.height());
                return 1;
            }
            std::printf("  %-22s %8.1f %10.2f %14.1f %12.1f %12.1f\n", names[type], f.fps, f.fps / peer, f.firstFrameMs,
                        f.medianFrameMs, f.worstFrameMs);
        }
        std::printf("\n");
    }
    std::printf("load average at end: %.2f\n", loadAverage());
    return 0;
}
