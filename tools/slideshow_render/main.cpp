// Renders frames of a slideshow on the headless GL host (no X server needed) and writes every K-th
// frame as a PNG, for a person to look at:
//   slideshow_render --display-type N --transition T --size WxH --frames F --every K --out DIR PHOTO...
// Frames are 1/30 s of show time apart; the other settings are the record's defaults.
#include <FilePictureSource.h>
#include <ImageSource.h>
#include <OffscreenSlideshowSurface.h>
#include <Slideshow.h>
#include <SlideshowController.h>
#include <SlideshowRecords.h>
#include <Timer.h>

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

// Sets up a show with one record, then steps it frame by frame on a clock driven by the frame
// number rather than by real time. Returns 2 for arguments it cannot use, 1 when the folder, the
// GL surface or a picture fails, and 0 otherwise.
int main(int argc, char **argv)
{
    // No window system is needed: the GL host is EGL without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin, so the variable has to be set before this line.
    QGuiApplication app(argc, argv);
    platform::initializeImageIO();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders slideshow frames to PNG files."));
    parser.addHelpOption();
    const QCommandLineOption typeOption(QStringLiteral("display-type"),
                                        QStringLiteral("0 single image, 1 multiple image, 2 cover flow, 3 mosaic."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption transitionOption(QStringLiteral("transition"), QStringLiteral("Transition code 0 to 8."),
                                              QStringLiteral("T"), QStringLiteral("1"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Frame size."), QStringLiteral("WxH"),
                                        QStringLiteral("1280x720"));
    const QCommandLineOption framesOption(QStringLiteral("frames"), QStringLiteral("Frames to render."),
                                          QStringLiteral("F"), QStringLiteral("300"));
    const QCommandLineOption everyOption(QStringLiteral("every"), QStringLiteral("Write every K-th frame."),
                                         QStringLiteral("K"), QStringLiteral("30"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the PNG files."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption panOption(QStringLiteral("pan-and-scan"), QStringLiteral("Pan and scan (with the fade)."));
    const QCommandLineOption directionOption(QStringLiteral("direction"),
                                             QStringLiteral("Multiple-image direction 0 to 3."), QStringLiteral("D"),
                                             QStringLiteral("0"));
    parser.addOptions(
        {typeOption, transitionOption, sizeOption, framesOption, everyOption, outOption, panOption, directionOption});
    parser.addPositionalArgument(QStringLiteral("photos"), QStringLiteral("Picture files."),
                                 QStringLiteral("PHOTO..."));
    // Ends the program itself on --help or an unknown option. Option values come through as plain
    // text and are checked below.
    parser.process(app);

    // "1280x720" gives 1280 and 720. With "1280" alone the second part is missing, value(1) is an
    // empty string and height becomes 0, which the test below refuses.
    const QStringList size = parser.value(sizeOption).split(QLatin1Char('x'));
    const int width = size.value(0).toInt();
    const int height = size.value(1).toInt();
    const int frames = parser.value(framesOption).toInt();
    // Used as a divisor in the frame loop, so 0, a negative number or text that is no number (read
    // as 0) becomes 1, which writes every frame.
    const int every = std::max(1, parser.value(everyOption).toInt());
    const QString out = parser.value(outOption);
    const QStringList photos = parser.positionalArguments();
    // toInt gives 0 for text it cannot read, so this test catches bad numbers as well as small
    // ones. The output folder has no default and must be given.
    if (width <= 0 || height <= 0 || frames <= 0 || out.isEmpty() || photos.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return 2;
    }
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out));
        return 1;
    }

    auto record = std::make_shared<Slideshow>();
    record->setSlideshowDisplayType(parser.value(typeOption).toInt());
    record->setTransitionType(parser.value(transitionOption).toInt());
    record->setPanAndScan(parser.isSet(panOption));
    record->setMultiImageDirection(parser.value(directionOption).toInt());
    auto records = std::make_shared<SlideshowRecordList>();
    records->append(record);

    // Shared by two users: the player gets it as its view, and the loop below renders it and reads
    // it back.
    auto surface = std::make_shared<OffscreenSlideshowSurface>(QSize(width, height));
    if (!surface->isValid()) {
        std::fprintf(stderr, "no headless GL: %s\n", qPrintable(surface->errorString()));
        return 1;
    }
    // The show's clock reads this variable by reference, so it must live outside the loop. Being
    // declared before the player, it also outlives it.
    int frame = 0;
    // Frame 45 is 1.5 s. Dividing by 30.0 rather than 30 keeps the fraction; whole-number division
    // would move the clock only once a second.
    Timer::setTimeSource([&frame] { return frame / 30.0; });

    SlideshowController player(records);
    player.setSlideshowPhotos(std::make_shared<FilePictureSource>(photos));
    player.resetSlideshowIndex();
    player.setSlideshowView(surface);
    // The frame number is still 0 here, so the show starts at time 0 and the first update comes at
    // 1/30 s.
    player.initSlideshowByType(0);
    // Raising the counter also moves the clock, so each update sees its new time. Counting from 1
    // makes 300 frames with every 30th written give ten files, 30 to 300; if K is larger than F,
    // none is written.
    for (frame = 1; frame <= frames; ++frame) {
        player.updateSlideshow();
        surface->renderFrame();
        if (frame % every == 0) {
            // Padded to five digits, as in frame-00030.png, so that sorting by name keeps the
            // frames in order.
            const QString path = QDir(out).filePath(QStringLiteral("frame-%1.png").arg(frame, 5, 10, QLatin1Char('0')));
            // The screen shows colour only: the framebuffer's alpha is not part of the picture.
            if (!surface->readFrame().convertToFormat(QImage::Format_RGBX8888).save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    player.stopSlideshow();
    return 0;
}
