// The real program opening a library large enough for the open to last a while: the window shows at once,
// answers while the library is read, shows how far the read has come, and then shows the library.
#include "EndToEndFixture.h"

#include <Box.h>
#include <LibraryArchive.h>
#include <LibraryFolders.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <Tag.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace {

using e2e::EndToEndTest;
using e2e::Keyboard;

// The loading bar's filled part (the share of the load done).
const QColor LoadingFill(0, 110, 28);

// A library of `photoCount` photos with two faces each, named by a few people, written straight into the
// package as the program saves it (the photos name no picture files: only the open is looked at here).
void writeLargeLibrary(const QString &package, int photoCount)
{
    LibraryFolders::setLibraryDir(package);
    ObjectManager::resetSharedManager();
    ObjectManager &library = ObjectManager::sharedManager();
    ObjectManager::TagList people;
    for (int i = 0; i < 20; ++i) {
        TagPtr tag = Tag::create();
        tag->setTagId(library.nextObjectId());
        tag->setName(QStringLiteral("Person %1").arg(i));
        people << tag;
    }
    ObjectManager::PhotoSet photos;
    ObjectManager::BoxSet boxes;
    for (int i = 0; i < photoCount; ++i) {
        PhotoPtr photo = Photo::create();
        photo->setPhotoId(library.nextObjectId());
        photo->setCaption(QStringLiteral("Photo %1").arg(i));
        photo->setDate(QDateTime::fromSecsSinceEpoch(1180000000 + qint64(i) * 60, Qt::UTC));
        for (int b = 0; b < 2; ++b) {
            BoxPtr box
                = Box::createWithFaceScaleRect(QRectF(0.1 + 0.4 * b, 0.2, 0.2, 0.25), photo, library.nextObjectId());
            const TagPtr &person = people[(2 * i + b) % people.size()];
            box->setTag(person);
            photo->addBox(box);
            photo->addTag(person);
            boxes.addObject(box);
        }
        photos.addObject(photo);
    }
    library.setPhotos(photos);
    library.setBoxes(boxes);
    library.setTags(people);
    library.rebuildAfterDecoding();
    QString error;
    ASSERT_TRUE(LibraryArchive::save(package, &error)) << qPrintable(error);
    ObjectManager::resetSharedManager();
    LibraryFolders::setLibraryDir(QString());
}

// The rows where the loading bar's filled part shows; empty when it does not show.
QPair<int, int> loadingBarRows(const QImage &screen)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); x += 2)
            if (screen.pixelColor(x, y) == LoadingFill) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
    return {top, bottom};
}

QImage rows(const QImage &screen, QPair<int, int> band)
{
    return screen.copy(0, band.first, screen.width(), band.second - band.first + 1);
}

} // namespace

// The window's place on the screen, as xdotool tells it.
QRect windowGeometry(const Keyboard &keyboard, const QString &window)
{
    const QString text = keyboard.send({QStringLiteral("getwindowgeometry"), window});
    const QRegularExpressionMatch position = QRegularExpression(QStringLiteral("Position: (\\d+),(\\d+)")).match(text);
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(text);
    if (!position.hasMatch() || !size.hasMatch())
        return {};
    return QRect(position.captured(1).toInt(), position.captured(2).toInt(), size.captured(1).toInt(),
                 size.captured(2).toInt());
}

// A strip just inside the window's right edge, half way down.
QImage rightEdge(const QImage &screen, const QRect &window)
{
    return screen.copy(window.right() - 12, window.center().y() - 20, 8, 40);
}

TEST_F(EndToEndTest, TheWindowAnswersAndShowsTheProgressWhileALargeLibraryOpens)
{
    const std::optional<Keyboard> keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and an X server of its own";
    ASSERT_NO_FATAL_FAILURE(writeLargeLibrary(package, 120000));
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setBool(true, QStringLiteral("KXManaged"));
        ASSERT_TRUE(settings.synchronize());
    }

    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString shown = root + QStringLiteral("/shown.png");
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--screenshot"), shown});
    ASSERT_TRUE(program.waitForStarted());
    const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(window.isEmpty()) << "the main window shows while the library is read";
    const QRect before = windowGeometry(*keyboard, window);
    ASSERT_FALSE(before.isEmpty());
    const QRect after(before.topLeft(), before.size() + QSize(40, 30));

    // The loading bar pictured twice as it moves on, then once more after the window has grown: the strip
    // along its right edge, which the window itself must draw, is there again at the new edge.
    QImage first, moved, grown;
    QPair<int, int> band {-1, -1};
    const auto loading = [&] { return program.state() == QProcess::Running && !QFileInfo::exists(shown); };
    while (grown.isNull() && loading()) {
        const QImage screen = grabScreen(root + QStringLiteral("/opening.png"));
        if (loadingBarRows(screen).first < 0)
            continue;
        if (first.isNull()) {
            first = screen;
            band = loadingBarRows(screen);
            first.save(root + QStringLiteral("/opening-first.png"));
        } else if (moved.isNull()) {
            if (rows(screen, band) == rows(first, band))
                continue;
            moved = screen;
            moved.save(root + QStringLiteral("/opening-moved.png"));
            keyboard->send({QStringLiteral("windowsize"), QStringLiteral("--sync"), window,
                            QString::number(after.width()), QString::number(after.height())});
        } else if (rightEdge(screen, after) == rightEdge(first, before)) {
            grown = screen;
            grown.save(root + QStringLiteral("/opening-grown.png"));
        }
    }
    EXPECT_FALSE(first.isNull()) << "the loading bar showed";
    EXPECT_FALSE(moved.isNull()) << "the loading bar moved on while the library was read";
    EXPECT_FALSE(grown.isNull()) << "the window drew itself at its new size while the library was read";

    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitCode(), 0);
    const QImage library(shown);
    ASSERT_FALSE(library.isNull());
    EXPECT_LT(loadingBarRows(library).first, 0) << "the library shows in place of the loading tab";
}

// Quitting while the library is read: the quit waits for the end of the read, then saves the library whole.
TEST_F(EndToEndTest, QuittingWhileALargeLibraryOpensWaitsForItAndSavesIt)
{
    const std::optional<Keyboard> keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and an X server of its own";
    constexpr int Photos = 120000;
    ASSERT_NO_FATAL_FAILURE(writeLargeLibrary(package, Photos));
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setBool(true, QStringLiteral("KXManaged"));
        ASSERT_TRUE(settings.synchronize());
    }

    const QString libraryFile = LibraryArchive::libraryFilePath(package);
    const QDateTime written = QFileInfo(libraryFile).lastModified();
    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty());
    bool loading = false;
    while (!loading && program.state() == QProcess::Running)
        loading = loadingBarRows(grabScreen()).first >= 0;
    ASSERT_TRUE(loading) << "the library was still being read";
    keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});

    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_GT(QFileInfo(libraryFile).lastModified(), written) << "the quit saved the library";
    EXPECT_TRUE(backupFiles().isEmpty());
    LibraryFolders::setLibraryDir(package);
    ObjectManager::resetSharedManager();
    QString error;
    ASSERT_EQ(LibraryArchive::load(package, &error), LibraryArchive::LoadResult::Loaded) << qPrintable(error);
    EXPECT_EQ(ObjectManager::sharedManager().photos().count(), Photos);
    EXPECT_EQ(ObjectManager::sharedManager().boxes().count(), 2 * Photos);
    ObjectManager::resetSharedManager();
    LibraryFolders::setLibraryDir(QString());
}

// A library whose every photo has an identifier that is no identifier (negative, too large to count on, not a
// number) opens with all of them, says so in an alert bar, keeps the file as it was beside the library, and the
// save at quit writes every photo under its new identifier, with the files it had.
TEST_F(EndToEndTest, ALibraryOfPhotosWithUnreadableIdentifiersOpensWholeAndIsSavedWhole)
{
    if (!hasOwnDisplay())
        GTEST_SKIP() << "needs an X server of its own";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    const QString libraryFile = LibraryArchive::libraryFilePath(package);
    QByteArray bytes;
    {
        QFile file(libraryFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    // Harbour, Lighthouse and Dunes were numbered 0, 1 and 2; their files move with the damaged numbers, as a
    // program that wrote them would have named them.
    const struct
    {
        const char *stored;
        double number;
    } damaged[] = {{"-5", -5}, {"1e300", 1e300}, {"nan", qQNaN()}};
    for (int i = 0; i < 3; ++i) {
        const QRegularExpression key(QStringLiteral("(<key>PhotoId</key>\\s*<real>)%1(</real>)").arg(i));
        QString text = QString::fromUtf8(bytes);
        ASSERT_EQ(text.count(key), 1) << i;
        text.replace(key, QStringLiteral("\\1") + QLatin1String(damaged[i].stored) + QStringLiteral("\\2"));
        bytes = text.toUtf8();
        for (const char *folder : {"/Photo/Original/", "/Photo/Thumb/"})
            QFile::rename(package + folder + QString::number(i) + QStringLiteral(".jpg"),
                          package + folder + LibraryFolders::identifierText(damaged[i].number)
                              + QStringLiteral(".jpg"));
    }
    {
        QFile file(libraryFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    const QString shot = root + QStringLiteral("/repaired.png");
    ASSERT_EQ(run({QStringLiteral("--screenshot"), shot}), 0);
    EXPECT_TRUE(errors.contains(QStringLiteral("could not be read as they were"))) << qPrintable(errors);
    const QImage screen(shot);
    ASSERT_FALSE(screen.isNull());
    // The alert bar's red band (drawn with a gradient).
    int red = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QColor colour = screen.pixelColor(x, y);
            red += colour.red() > 150 && colour.green() < 40 && colour.blue() < 40;
        }
    EXPECT_GT(red, 2000) << "the alert bar shows";

    QFile kept(LibraryArchive::unreadableCopyPath(package));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
    LibraryFolders::setLibraryDir(package);
    ObjectManager::resetSharedManager();
    QString error;
    ASSERT_EQ(LibraryArchive::load(package, &error), LibraryArchive::LoadResult::Loaded) << qPrintable(error);
    const ObjectManager &library = ObjectManager::sharedManager();
    EXPECT_EQ(library.readRepairs().renumbered, 0) << "the save wrote the new numbers";
    QStringList captions;
    for (const PhotoPtr &photo : library.photos()) {
        captions << photo->caption();
        // The alias of a photo whose number could be read as a number went with it.
        if (photo->caption() != QLatin1String("Dunes")) {
            EXPECT_TRUE(photo->imageExists()) << qPrintable(photo->caption());
        }
    }
    captions.sort();
    EXPECT_EQ(captions,
              QStringList({QStringLiteral("Dunes"), QStringLiteral("Harbour"), QStringLiteral("Lighthouse")}));
    ObjectManager::resetSharedManager();
    LibraryFolders::setLibraryDir(QString());
}
