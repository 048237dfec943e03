// Photo Info and Print as a person uses them on the real program: the Photos menu opened with a click, photos chosen
// in the grid with clicks and keys, the info panel's text copied to the clipboard (read back with xclip, so that no
// font decides the test), and the desktop's print dialog driven by its keys to a PDF file that poppler reads back.
#include "EndToEndFixture.h"
#include "PictureFixtures.h"

#include <PhotoInfo.h>

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRect>
#include <QRegularExpression>

#include <csignal>

namespace photo_info_print_e2e {

using e2e::Keyboard;

class PhotoInfoAndPrintEndToEndTest : public e2e::ProgramTest
{
protected:
    // Photos > Photo Info, chosen with the mouse and the keyboard: a click on the menu's title, Down to its first
    // item, Return. Answers the panel's window.
    QString openPhotoInfo()
    {
        focus(mainWindow);
        clickAt(places.value(QStringLiteral("title Photos")).center());
        QThread::msleep(300);
        key(QStringLiteral("Down"));
        key(QStringLiteral("Return"));
        QString panel;
        EXPECT_TRUE(Keyboard::waitFor([&] {
            return !(panel = windowTitled(QStringLiteral("^Photo Info$"))).isEmpty();
        })) << "Photo Info opened no panel";
        return panel;
    }

    // What the panel says, as a person copies it: a click into its text, all of it selected and copied, then pasted
    // (by xclip).
    // Waits until the text holds every one of `wanted`; answers the last text read.
    QString panelTextOnceItHolds(const QString &panel, const QStringList &wanted)
    {
        QString text;
        const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
        Keyboard::waitFor([&] {
            // A click into the panel's text gives it the keys, as a person gives them.
            QHash<QString, int> geometry;
            for (const QString &line :
                 keyboard->send({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), panel}).split(u'\n'))
                geometry.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
            clickAt(QPoint(geometry.value(QStringLiteral("X")) + geometry.value(QStringLiteral("WIDTH")) / 2,
                           geometry.value(QStringLiteral("Y")) + geometry.value(QStringLiteral("HEIGHT")) / 2));
            focus(panel);
            key(QStringLiteral("ctrl+a"));
            key(QStringLiteral("ctrl+c"));
            QProcess paste;
            paste.setProcessEnvironment(environment());
            paste.start(xclip, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
            paste.waitForFinished(10000);
            text = QString::fromUtf8(paste.readAllStandardOutput());
            return std::all_of(wanted.cbegin(), wanted.cend(), [&](const QString &w) { return text.contains(w); });
        });
        return text;
    }

    void keepScreenshot(const QString &name) const
    {
        const QString shots = QDir::current().absoluteFilePath(QStringLiteral("photo-info-print-shots"));
        if (QDir().mkpath(shots) && grabScreen(shots + u'/' + name + QStringLiteral(".png")).isNull() == false)
            std::printf("screenshot kept: %s/%s.png\n", qPrintable(shots), qPrintable(name));
    }
};

// Photo Info with no window manager and under one.
class PhotoInfoUnderWindowManagersTest : public PhotoInfoAndPrintEndToEndTest,
                                         public ::testing::WithParamInterface<const char *>
{
};

INSTANTIATE_TEST_SUITE_P(PhotoInfoAndPrintEndToEndTest, PhotoInfoUnderWindowManagersTest,
                         ::testing::Values("none", "openbox"), [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param) == "none" ? std::string("NoWindowManager")
                                                                      : std::string(info.param);
                         });

} // namespace photo_info_print_e2e

using namespace photo_info_print_e2e;

#ifdef KXLIBRARY_PROGRAM

// A scan without a date of its own and a camera's JPEG: the panel shows the selected one's details and goes with the
// selection from one to the other; Escape and Close Window put it away.
TEST_P(PhotoInfoUnderWindowManagersTest, PhotoInfoShowsTheSelectedJpegsCameraDateAndSizeAndFollowsTheSelection)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "needs xclip (scripts/setup installs it)";
    if (std::string(GetParam()) != "none"
        && !startWindowManager(windowManager, QLatin1String(GetParam()), {QStringLiteral("--sm-disable")}))
        GTEST_SKIP() << GetParam() << " is not installed (scripts/setup installs it)";
    const QString folder = root + QStringLiteral("/home/Pictures/Shots");
    QDir().mkpath(folder);
    graphicstest::writeFile(folder, QStringLiteral("camera.jpg"),
                            graphicstest::withMetadata(graphicstest::encode(graphicstest::quadrants(120, 80), "jpeg"),
                                                       [](Exiv2::ExifData &exif, Exiv2::IptcData &) {
                                                           exif["Exif.Image.Make"] = "Corvane";
                                                           exif["Exif.Image.Model"] = "Corvane X100";
                                                           exif["Exif.Photo.DateTimeOriginal"] = "2007:06:30 14:05:09";
                                                           exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
                                                           exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
                                                       }));
    QImage scan(64, 48, QImage::Format_RGB32);
    scan.fill(QColor(40, 160, 60));
    ASSERT_TRUE(scan.save(folder + QStringLiteral("/scan.png"), "PNG"));
    ASSERT_NO_FATAL_FAILURE(importFolderLibrary(folder));
    ASSERT_NO_FATAL_FAILURE(startListing());

    // The grid shows the photos by date: the scan, which has none of its own, first.
    focus(mainWindow);
    clickAt(places.value(QStringLiteral("cell photo-grid")).center());
    const QString panel = openPhotoInfo();
    ASSERT_FALSE(panel.isEmpty());
    // It opens over the main window's right-hand column, under the header: the photo grid stays in view beside it.
    {
        const e2e::XWindowProperties display(ownDisplay->name());
        const QRect main = display.geometry(e2e::XWindowProperties::window(mainWindow));
        QRect place;
        const bool beside = Keyboard::waitFor([&] {
            place = display.geometry(e2e::XWindowProperties::window(panel));
            return !place.isEmpty() && place.left() > main.center().x() && place.top() > main.top()
                && main.contains(place);
        });
        keepScreenshot(QStringLiteral("photo-info-placed"));
        EXPECT_TRUE(beside) << "the panel is at " << place.x() << "," << place.y() << " " << place.width() << "x"
                            << place.height() << ", over the photo grid or off the main window at " << main.x() << ","
                            << main.y() << " " << main.width() << "x" << main.height();
    }
    QString text = panelTextOnceItHolds(panel, {QStringLiteral("Name:\tscan.png")});
    EXPECT_TRUE(text.contains(QStringLiteral("Size:\t64 × 48 pixels"))) << qPrintable(text);
    // The file's time is no date of the photo's: the grid and the date search take it as undated too.
    EXPECT_TRUE(text.contains(QStringLiteral("Date taken:\tUnknown (the picture carries no date of its own)\n")))
        << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("Date from:"))) << qPrintable(text);
    keepScreenshot(QStringLiteral("photo-info-undated-") + QLatin1String(GetParam()));
    EXPECT_FALSE(text.contains(QStringLiteral("Camera:"))) << qPrintable(text);

    // The next photo, chosen in the grid with a click and the arrow key while the panel stays open: the click gives
    // the keys back to the grid.
    focus(mainWindow);
    clickAt(places.value(QStringLiteral("cell photo-grid")).center());
    key(QStringLiteral("Right"));
    text = panelTextOnceItHolds(panel, {QStringLiteral("Name:\tcamera.jpg")});
    for (const char *line : {"Size:\t120 × 80 pixels", "Camera:\tCorvane X100", "Exposure:\t1/250 s, f/2.8",
                             "Date from:\tthe picture's own data (EXIF)", "14:05:09"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << " not in:\n" << qPrintable(text);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Date taken:\t[^\n]*2007")).match(text).hasMatch())
        << qPrintable(text);
    keepScreenshot(QStringLiteral("photo-info-") + QLatin1String(GetParam()));
    // Turned a quarter with the photo chosen in the grid: the panel gives the size it now shows at.
    focus(mainWindow);
    key(QStringLiteral("ctrl+r"));
    text = panelTextOnceItHolds(panel, {QStringLiteral("Size:\t80 × 120 pixels")});
    EXPECT_TRUE(text.contains(QStringLiteral("Size:\t80 × 120 pixels"))) << qPrintable(text);

    focus(panel);
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(Keyboard::waitFor([&] { return windowTitled(QStringLiteral("^Photo Info$")).isEmpty(); }))
        << "Escape did not put the panel away";
    const QString again = openPhotoInfo();
    ASSERT_FALSE(again.isEmpty());
    focus(again);
    key(QStringLiteral("ctrl+w"));
    EXPECT_TRUE(Keyboard::waitFor([&] { return windowTitled(QStringLiteral("^Photo Info$")).isEmpty(); }))
        << "Close Window did not put the panel away";
    // From the main window too, once a click there has taken the keys.
    ASSERT_FALSE(openPhotoInfo().isEmpty());
    focus(mainWindow);
    clickAt(places.value(QStringLiteral("cell photo-grid")).center());
    key(QStringLiteral("ctrl+w"));
    EXPECT_TRUE(Keyboard::waitFor([&] { return windowTitled(QStringLiteral("^Photo Info$")).isEmpty(); }))
        << "Close Window in the main window did not put the panel away";
    ASSERT_NO_FATAL_FAILURE(quit());
}

// A picture whose camera name is a megabyte long: Photo Info shows at once, the name cut short on its one line, and a
// logout's SIGTERM ends the program within seconds. Before, the panel laid out the whole megabyte and the program
// stood still.
TEST_F(PhotoInfoAndPrintEndToEndTest, PhotoInfoOnAMegabyteCameraNameShowsAtOnceAndSigtermStillEndsTheProgram)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "needs xclip (scripts/setup installs it)";
    const QString folder = root + QStringLiteral("/home/Pictures/Long");
    QDir().mkpath(folder);
    // In a TIFF file: a JPEG's EXIF block holds no more than 64 KB.
    graphicstest::writeFile(folder, QStringLiteral("long.tiff"),
                            graphicstest::withMetadata(graphicstest::encode(graphicstest::quadrants(120, 80), "tiff"),
                                                       [](Exiv2::ExifData &exif, Exiv2::IptcData &) {
                                                           exif["Exif.Image.Make"] = std::string(1 << 20, 'M');
                                                           exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
                                                       }));
    ASSERT_NO_FATAL_FAILURE(importFolderLibrary(folder));
    ASSERT_NO_FATAL_FAILURE(startListing());
    // Bounds doubled on a loaded machine.
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    const int factor
        = loadavg.open(QIODevice::ReadOnly) && loadavg.readAll().split(' ').value(0).toDouble() > 8.0 ? 2 : 1;

    focus(mainWindow);
    clickAt(places.value(QStringLiteral("cell photo-grid")).center());
    clickAt(places.value(QStringLiteral("title Photos")).center());
    QThread::msleep(300);
    key(QStringLiteral("Down"));
    QElapsedTimer opening;
    opening.start();
    key(QStringLiteral("Return"));
    QString panel;
    ASSERT_TRUE(Keyboard::waitFor([&] { return !(panel = windowTitled(QStringLiteral("^Photo Info$"))).isEmpty(); }))
        << "Photo Info opened no panel";
    EXPECT_LT(opening.elapsed(), 1000 * factor) << "the panel showed after " << opening.elapsed() << " ms";
    const QString text = panelTextOnceItHolds(panel, {QStringLiteral("Name:\tlong.tiff")});
    keepScreenshot(QStringLiteral("photo-info-long-camera-name"));
    const QString camera
        = QStringLiteral("Camera:\t") + QString(PhotoInfo::MaxValueLength - 1, u'M') + QStringLiteral("…\n");
    EXPECT_TRUE(text.contains(camera)) << qPrintable(text.left(1000));
    EXPECT_TRUE(text.contains(QStringLiteral("Exposure:\tf/2.8"))) << qPrintable(text.left(1000));

    QElapsedTimer ending;
    ending.start();
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    const bool ended = program.waitForFinished(5000 * factor);
    EXPECT_TRUE(ended) << "the program was still running " << ending.elapsed() << " ms after SIGTERM";
    if (ended) {
        EXPECT_EQ(program.exitCode(), 0);
    }
}

// Two photos selected, one of them turned a quarter clockwise, printed through the print dialog to a PDF file: two
// pages, each with its photo, the turned one standing as the grid shows it (its left half, green, on top).
TEST_F(PhotoInfoAndPrintEndToEndTest, PrintOfTwoSelectedPhotosToAPdfFileGivesTwoPagesWithThePhotos)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftoppm.isEmpty() || pdfinfo.isEmpty())
        GTEST_SKIP() << "needs poppler-utils (scripts/setup installs it)";
    QImage red(320, 240, QImage::Format_RGB32);
    red.fill(QColor(220, 30, 30));
    QImage halves(320, 160, QImage::Format_RGB32);
    halves.fill(QColor(30, 60, 220));
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x)
            halves.setPixelColor(x, y, QColor(30, 190, 50));
    ASSERT_NO_FATAL_FAILURE(importPictureLibrary({red, halves}));
    ASSERT_NO_FATAL_FAILURE(startListing());

    focus(mainWindow);
    clickAt(places.value(QStringLiteral("cell photo-grid")).center());
    // Both photos turned a quarter clockwise (the red one looks the same either way), then printed.
    key(QStringLiteral("ctrl+a"));
    key(QStringLiteral("ctrl+r"));
    QStringList before = keyboard->visibleWindowsOf(program.processId());
    key(QStringLiteral("ctrl+p"));
    const QString dialog = keyboard->newWindowWithKeyboard(program.processId(), before);
    ASSERT_FALSE(dialog.isEmpty()) << "no print dialog took the keyboard";
    EXPECT_TRUE(keyboard->send({QStringLiteral("getwindowname"), dialog}).contains(QStringLiteral("Print")));
    // The dialog prints to a PDF file where no printer is set up: its output file's field (Alt+F) takes the path.
    const QString pdf = root + QStringLiteral("/printed.pdf");
    key(QStringLiteral("alt+f"));
    key(QStringLiteral("ctrl+a"));
    keyboard->send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), pdf});
    keepScreenshot(QStringLiteral("print-dialog"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return windowTitled(QStringLiteral("^Print$")).isEmpty(); }))
        << "the print dialog stayed";

    QString pages;
    ASSERT_TRUE(Keyboard::waitFor([&] {
        QProcess info;
        info.start(pdfinfo, {pdf});
        info.waitForFinished(10000);
        pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                    .match(QString::fromUtf8(info.readAllStandardOutput()))
                    .captured(1);
        return !pages.isEmpty();
    })) << "no PDF file was printed";
    EXPECT_EQ(pages, QStringLiteral("2"));

    const QString prefix = root + QStringLiteral("/page");
    QProcess render;
    render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), pdf, prefix});
    ASSERT_TRUE(render.waitForFinished(30000));
    QStringList seen;
    for (const QString &file : QDir(root).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name)) {
        const QImage page(root + u'/' + file);
        ASSERT_FALSE(page.isNull()) << qPrintable(file);
        const auto at = [&](double x, double y) {
            return QString::fromLatin1(graphicstest::colourName(page, int(page.width() * x), int(page.height() * y)));
        };
        // Fitted and centred: the middle of each page is the photo's; the turned photo stands upright on the page,
        // its green half above its blue one.
        seen << (at(0.5, 0.5) == QLatin1String("red") ? at(0.5, 0.5) : at(0.5, 0.3) + u'/' + at(0.5, 0.7));
    }
    seen.sort();
    EXPECT_EQ(seen, (QStringList {QStringLiteral("green/blue"), QStringLiteral("red")}));
    ASSERT_NO_FATAL_FAILURE(quit());
}

#endif
