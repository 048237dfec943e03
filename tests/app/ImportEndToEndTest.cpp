// Folders as phones and cameras write them, imported by the real program: every file comes in or is named with
// the reason, and a camera's RAW photo gets its faces as a JPEG does.
#include "CommandListing.h"
#include "DngFixtures.h"
#include "EndToEndFixture.h"

#include <AliasFile.h>
#include <KXStringAdditions.h>
#include <LibraryArchive.h>
#include <LibraryFolders.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <PropertyList.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

// A namespace of its own: the test files are compiled together.
namespace importe2e {

using e2e::EndToEndTest;
using e2e::Keyboard;
using e2e::showsFailureBar;

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

QImage filled(const QColor &colour)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A phone's and a camera's folder, with what else ends up in one.
QString writeCameraFolder(const QString &folder)
{
    const QImage astronaut(testsupport::fixturePath(QStringLiteral("faces/astronaut.png")));
    dngfixture::Dng dng;
    dng.picture = astronaut;
    const QByteArray jpeg = encoded(filled(Qt::darkYellow), "JPEG");
    testsupport::writeFile(folder + "/IMG_0001.jpg", jpeg);
    testsupport::writeFile(folder + "/IMG_0002.Jpg", encoded(filled(Qt::darkCyan), "JPEG"));
    testsupport::writeFile(folder + "/ASTRONAUT.DNG", dngfixture::write(dng));
    testsupport::writeFile(folder + "/IMG_0004.jpg",
                           jpeg.left(jpeg.size() / 2)); // the card was pulled while it was written
    testsupport::writeFile(folder + "/IMG_0005.HEIC",
                           QByteArray("\0\0\0\x18"
                                      "ftypheic\0\0\0\0mif1heic",
                                      24)
                               + QByteArray(500, 'x'));
    testsupport::writeFile(folder + "/IMG_0006.jpg.txt", "a caption, not a picture");
    testsupport::writeFile(folder + "/notes.txt", "shopping list");
    testsupport::writeFile(folder + "/scan0042", encoded(filled(Qt::darkMagenta), "PNG"));
    testsupport::writeFile(folder + "/Trip.jpg/inner.png", encoded(filled(Qt::darkGreen), "PNG"));
    // Neither is ever opened: a read of either would never end.
    EXPECT_EQ(::symlink("/dev/zero", QFile::encodeName(folder + "/camera.jpg").constData()), 0);
    EXPECT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe.jpg").constData(), 0600), 0);
    return folder;
}

// The Locate Photo... button of the missing-photo message on the screen; a null point when none shows.
// The message's two light buttons side by side, Remove Photo on the left, are the only pair of light runs of
// equal width on one line (the search field is a single one).
QPoint locateButton(const QImage &screen)
{
    const auto light = [&](int x, int y) {
        const QColor c = QColor::fromRgb(screen.pixel(x, y));
        return std::min({c.red(), c.green(), c.blue()}) >= 200;
    };
    for (int y = 0; y < screen.height(); ++y) {
        QList<std::pair<int, int>> runs; // start, length
        for (int x = 0; x < screen.width();) {
            int end = x;
            while (end < screen.width() && light(end, y))
                ++end;
            if (end - x >= 100 && end - x <= 300)
                runs.append({x, end - x});
            x = end + 1;
        }
        if (runs.size() == 2 && std::abs(runs[0].second - runs[1].second) <= 4
            && runs[1].first - (runs[0].first + runs[0].second) < 60)
            return QPoint(runs[1].first + runs[1].second / 2, y + 3);
    }
    return {};
}

TEST_F(EndToEndTest, AnImportNamesTheFilesItDidNotTakeAndFindsFacesInRawPhotos)
{
    const QString folder = writeCameraFolder(root + QStringLiteral("/DCIM"));
    const QString shot = root + QStringLiteral("/imported.png");
    ASSERT_EQ(run({QStringLiteral("--import"), folder, QStringLiteral("--screenshot"), shot}), 0);

    EXPECT_TRUE(output.contains(QStringLiteral(
        "import: 5 photos imported; 6 files not imported: IMG_0004.jpg (JPEG cut short), IMG_0005.HEIC (HEIF, not "
        "supported), IMG_0006.jpg.txt (not a picture), camera.jpg (not a regular file), notes.txt (not a picture), "
        "pipe.jpg (not a regular file)\n")))
        << qPrintable(output);
    const QImage screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(showsFailureBar(screen)) << "no bar names the files; see " << qPrintable(shot);

    // Every picture whatever its name; the astronaut's face in the camera's RAW photo.
    readLibrary([&](ObjectManager &library) {
        QMap<QString, qsizetype> faces;
        for (const PhotoPtr &photo : library.photos()) {
            faces.insert(QDir(folder).relativeFilePath(resolveAlias(photo->aliasImagePath())), photo->boxes().count());
            EXPECT_TRUE(photo->faceDetected());
        }
        EXPECT_EQ(faces,
                  (QMap<QString, qsizetype> {{"ASTRONAUT.DNG", 1},
                                             {"IMG_0001.jpg", 0},
                                             {"IMG_0002.Jpg", 0},
                                             {"Trip.jpg/inner.png", 0},
                                             {"scan0042", 0}}));
    });
}

// The file system gave the inode of a deleted photo to a text file. The photo shows as missing, with its message;
// Locate Photo... refuses a text file named like a picture, chosen in the real panel, and takes the picture.
TEST_F(EndToEndTest, AFileThatTookADeletedPhotosInodeLeavesItMissingAndLocatePhotoTakesOnlyAPicture)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    QString alias;
    ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
        const QList<PhotoPtr> photos = library.photos().allObjects();
        for (const PhotoPtr &photo : photos.mid(1))
            library.deletePhotoFromLibrary(photo);
        alias = photos.first()->aliasImagePath();
    }));
    const QString pictures = root + QStringLiteral("/home/Pictures/");
    const QString harbour = pictures + QStringLiteral("Harbour.jpg");
    ASSERT_TRUE(QFile::exists(harbour));
    // The program's own alias file, as its import writes it (the test's model makes links).
    ASSERT_TRUE(AliasFile::write(alias, harbour));
    const QByteArray harbourBytes = [&] {
        QFile file(harbour);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_TRUE(QFile::remove(harbour));
    const QString list = pictures + QStringLiteral("Shopping list.txt");
    testsupport::writeFile(list, "bread, milk, film");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(list).constData(), &st), 0);
    QFile aliasFile(alias);
    ASSERT_TRUE(aliasFile.open(QIODevice::ReadOnly));
    QVariantMap record = platform::PropertyList::fromData(aliasFile.readAll()).toMap();
    aliasFile.close();
    ASSERT_TRUE(record.contains(QStringLiteral("Inode")));
    record.insert(QStringLiteral("Device"), qint64(st.st_dev));
    record.insert(QStringLiteral("Inode"), qint64(st.st_ino));
    testsupport::writeFile(alias, platform::PropertyList::toXml(record));
    const QString text = pictures + QStringLiteral("text.jpg");
    testsupport::writeFile(text, "Dear reader,\nthis is no picture.\n");
    const QString found = pictures + QStringLiteral("Found/Harbour again.jpg");
    testsupport::writeFile(found, harbourBytes);

    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    auto send = [&](const QStringList &arguments) { return keyboard->send(arguments); };
    auto key = [&](const QString &name) { send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name}); };
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Grid")), QStringLiteral("Photo Grid"));
    key(QStringLiteral("Right"));
    key(QStringLiteral("space"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Single")), QStringLiteral("Photo Single"));

    // The missing photo's message, with its two buttons; Locate Photo... is the right-hand one.
    QPoint locate;
    ASSERT_TRUE(Keyboard::waitFor([&] {
        locate = locateButton(grabScreen());
        return !locate.isNull();
    })) << "no missing-photo message; see "
        << qPrintable(root + QStringLiteral("/screen.png"));

    // Chooses the file in the panel the button opens, by typing its path; answers the windows then shown.
    const auto choose = [&](const QString &path) {
        const QStringList before = keyboard->visibleWindowsOf(program.processId());
        QElapsedTimer sinceClick;
        const auto click = [&] {
            keyboard->movePointer(locate.x() - 4, locate.y());
            keyboard->movePointer(locate.x(), locate.y());
            send({QStringLiteral("click"), QStringLiteral("1")});
            sinceClick.start();
        };
        click();
        QString panel;
        EXPECT_TRUE(Keyboard::waitFor([&] {
            for (const QString &shown : keyboard->visibleWindowsOf(program.processId()))
                if (!before.contains(shown))
                    panel = shown;
            // Under a heavy load a click can go astray; a second one only when no window came at all.
            if (panel.isEmpty() && sinceClick.elapsed() > 20000)
                click();
            if (panel.isEmpty())
                return false;
            if (send({QStringLiteral("getwindowfocus")}) == panel)
                return true;
            if (sinceClick.elapsed() > 3000)
                send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), panel});
            return false;
        })) << "no panel came";
        send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), path});
        key(QStringLiteral("Return"));
        return panel;
    };

    // A text file named like a picture: refused with a message, and the photo stays missing.
    const QString panel = choose(text);
    QString message;
    ASSERT_TRUE(Keyboard::waitFor([&] {
        const QString focused = send({QStringLiteral("getwindowfocus")});
        if (focused != window && focused != panel && keyboard->visibleWindowsOf(program.processId()).contains(focused))
            message = focused;
        return !message.isEmpty();
    })) << "no message refused the text file";
    key(QStringLiteral("Return"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(message); }));
    EXPECT_FALSE(locateButton(grabScreen()).isNull()) << "the photo no longer shows as missing";

    // The picture: taken, and the message goes.
    choose(found);
    EXPECT_TRUE(Keyboard::waitFor([&] { return locateButton(grabScreen()).isNull(); }))
        << "the located photo still shows as missing";
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);

    readLibrary([&](ObjectManager &library) {
        const QList<PhotoPtr> photos = library.photos().allObjects();
        ASSERT_EQ(photos.size(), 1);
        EXPECT_EQ(resolveAlias(photos.first()->aliasImagePath()), found);
    });
}

// File > Import to Library... by its keys once the library exists: a folder's path typed into the panel and
// Return bring the folder's pictures in; the import's bar names the file it did not take; the photos are in the
// library saved at Quit.
TEST_F(EndToEndTest, ImportToLibraryFromTheFileMenuBringsTheFoldersPicturesIn)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    const QString folder = root + QStringLiteral("/home/Holiday");
    const QColor colours[] = {Qt::darkYellow, Qt::darkBlue, Qt::darkRed};
    for (int i = 0; i < 3; ++i)
        testsupport::writeFile(folder + QStringLiteral("/beach%1.jpg").arg(i), encoded(filled(colours[i]), "JPEG"));
    testsupport::writeFile(folder + QStringLiteral("/notes.txt"), "sun cream, towels");

    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Grid")), QStringLiteral("Photo Grid"));
    auto send = [&](const QStringList &arguments) { return keyboard->send(arguments); };
    auto key = [&](const QString &name) { send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name}); };
    const QStringList before = keyboard->visibleWindowsOf(program.processId());
    key(QStringLiteral("ctrl+shift+i"));
    ASSERT_FALSE(keyboard->newWindowWithKeyboard(program.processId(), before).isEmpty()) << "no import panel came";
    send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), folder});
    key(QStringLiteral("Return"));

    // The import's bar, once it and its face detection are over, names the file it did not take.
    const QString shot = root + QStringLiteral("/imported.png");
    EXPECT_TRUE(Keyboard::waitFor([&] { return showsFailureBar(grabScreen(shot)); }))
        << "no bar of the import showed; see " << qPrintable(shot);
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);

    readLibrary([&](ObjectManager &library) {
        QStringList imported;
        for (const PhotoPtr &photo : library.photos()) {
            const QString path = resolveAlias(photo->aliasImagePath());
            if (path.startsWith(folder))
                imported << QFileInfo(path).fileName();
        }
        imported.sort();
        EXPECT_EQ(imported, (QStringList {"beach0.jpg", "beach1.jpg", "beach2.jpg"}));
        EXPECT_EQ(library.photos().count(), 6);
    });
}

// A file imported on its own, then its folder: the file is one photo, and the folder's import says it was there.
TEST_F(EndToEndTest, AFileImportedThenItsFolderIsOnePhoto)
{
    const QString folder = root + QStringLiteral("/home/Pictures/New");
    for (const char *name : {"moto.jpg", "beach.jpg", "dune.jpg"})
        ASSERT_NO_FATAL_FAILURE(
            testsupport::writeFile(folder + u'/' + QLatin1String(name), encoded(filled(Qt::darkGreen), "JPEG")));
    ASSERT_EQ(run({QStringLiteral("--import"), folder + QStringLiteral("/moto.jpg"), QStringLiteral("--screenshot"),
                   root + QStringLiteral("/file.png")}),
              0);
    EXPECT_TRUE(output.startsWith(QStringLiteral("import: 1 photo"))) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("\nshown: 1 photo in the photo grid\n"))) << qPrintable(output);
    ASSERT_EQ(
        run({QStringLiteral("--import"), folder, QStringLiteral("--screenshot"), root + QStringLiteral("/folder.png")}),
        0);
    EXPECT_TRUE(output.startsWith(QStringLiteral("import: 2 photos imported; 1 "))) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral(" not imported: moto.jpg (already in the library)\n")))
        << qPrintable(output);
    readLibrary([](ObjectManager &library) {
        EXPECT_EQ(library.photos().count(), 3);
        QStringList names;
        for (const PhotoPtr &photo : library.photos())
            names << photo->lastKnownImageFileName();
        names.sort();
        EXPECT_EQ(names,
                  (QStringList {QStringLiteral("beach.jpg"), QStringLiteral("dune.jpg"), QStringLiteral("moto.jpg")}));
    });
}

// A folder imported again while one of its photos is in the Trash, from File > Import to Library... by its keys: a
// bar, no failure, says which file is a photo in the Trash, and its Put Back brings the photo back into the library;
// the files in the library already are said to be there, not as a failure either.
TEST_F(EndToEndTest, AFileWhosePhotoIsInTheTrashIsSaidAndItsPhotoPutBack)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
    const QString folder = root + QStringLiteral("/home/Pictures/Again");
    const QColor colours[] = {Qt::darkYellow, Qt::darkBlue, Qt::darkRed};
    const char *names[] = {"beach.jpg", "dune.jpg", "moto.jpg"};
    for (int i = 0; i < 3; ++i)
        testsupport::writeFile(folder + u'/' + QLatin1String(names[i]), encoded(filled(colours[i]), "JPEG"));
    ASSERT_NO_FATAL_FAILURE(importFolderLibrary(folder));
    changeLibrary([](ObjectManager &library) {
        for (const PhotoPtr &photo : library.photos().allObjects())
            if (photo->lastKnownImageFileName() == QLatin1String("moto.jpg"))
                library.movePhotoToTrash(photo);
        ASSERT_EQ(library.photos().count(), 2);
    });

    // The program lists its places, then each bar that opens with a button, with its text and the button's place.
    QProcess program;
    ASSERT_FALSE(startListingPlaces(program).isEmpty()) << "the program listed no places";
    const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(window.isEmpty());
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    auto key = [&](const QString &name) {
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
    };
    const QStringList before = keyboard->visibleWindowsOf(program.processId());
    key(QStringLiteral("ctrl+shift+i"));
    ASSERT_FALSE(keyboard->newWindowWithKeyboard(program.processId(), before).isEmpty()) << "no import panel came";
    keyboard->send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), folder});
    key(QStringLiteral("Return"));

    QByteArray output;
    QStringList bar;
    ASSERT_TRUE(Keyboard::waitFor([&] {
        program.waitForReadyRead(100);
        output += program.readAllStandardOutput();
        for (const QByteArray &line : output.split('\n'))
            if (const QStringList f = QString::fromUtf8(line).split(u'\t');
                f.value(0) == QLatin1String("bar") && f.value(2) == QLatin1String("Put Back") && f.size() == 4)
                bar = f;
        return !bar.isEmpty();
    })) << "no bar offered to put the photo back:\n"
        << output.constData();
    EXPECT_EQ(bar.value(1), QStringLiteral("moto.jpg is a photo in the Trash."));
    const QImage shot = grabScreen(root + QStringLiteral("/in-trash.png"));
    e2e::keepShot(shot, QStringLiteral("import-photo-in-trash"));
    EXPECT_FALSE(showsFailureBar(shot)) << "a photo in the Trash is said as a failure";

    const QStringList n = bar.value(3).split(u' ');
    ASSERT_EQ(n.size(), 4);
    const QRect button(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
    keyboard->movePointer(button.center().x(), button.center().y());
    keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    // The photo is back in the grid: its dark red shows.
    const auto showsMoto = [](const QImage &screen) {
        int red = 0;
        for (int y = 0; y < screen.height(); y += 2)
            for (int x = 0; x < screen.width(); x += 2) {
                const QColor c = QColor::fromRgb(screen.pixel(x, y));
                red += std::abs(c.red() - 128) < 16 && c.green() < 16 && c.blue() < 16 ? 1 : 0;
            }
        return red > 200;
    };
    EXPECT_FALSE(showsMoto(shot));
    QImage back;
    EXPECT_TRUE(Keyboard::waitFor([&] { return showsMoto(back = grabScreen()); })) << "Put Back showed no photo";
    e2e::keepShot(back, QStringLiteral("import-photo-put-back"));
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);

    readLibrary([](ObjectManager &library) {
        EXPECT_EQ(library.photos().count(), 3);
        EXPECT_TRUE(library.trash().isEmpty());
    });
}

// The texts a new user meets on a first walk, one row each, on the real program with a fresh home and a new
// library: a picture imported alone is one photo; imported again it is said to be in the library in a bar that is no
// failure; its folder imported again, with six more files of long names, gives a bar wider than the window that gives
// up the middle of its text and keeps its end (how many more, what was in the library); a long new name typed on the
// face shows whole in the type-to-name popup, its closing quote inside; a search that finds nothing still says how
// many photos it looked through. Each row is read where it shows (the launch's own lines, the program's census of
// its bars, popup and status line) and its screen is kept.
TEST_F(EndToEndTest, TheTextsOfANewUsersFirstWalkReadWhole)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
    const QString folder = root + QStringLiteral("/home/Pictures/Again");
    const QString picture = folder + QStringLiteral("/astronaut.png");
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(testsupport::fixturePath(QStringLiteral("faces/astronaut.png")), picture));
    for (int i = 1; i <= 6; ++i)
        testsupport::writeFile(folder + QStringLiteral("/notes-from-the-summer-holiday-%1.txt").arg(i),
                               "not a picture");

    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM),
                  {QStringLiteral("--import"), picture, QStringLiteral("--show"), QStringLiteral("commands:photos")});
    ASSERT_TRUE(program.waitForStarted());
    e2e::CommandListing listing;
    ASSERT_TRUE(listing.readToEnd(program, 120000)) << "the program listed nothing";
    const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(window.isEmpty());
    const auto key = [&](const QString &name) {
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
    };
    const auto type = [&](const QString &text) {
        keyboard->send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    };
    // File > Import to Library... by its keys, the path typed into the panel.
    const auto importByKeys = [&](const QString &path) {
        const QStringList before = keyboard->visibleWindowsOf(program.processId());
        key(QStringLiteral("ctrl+shift+i"));
        ASSERT_FALSE(keyboard->newWindowWithKeyboard(program.processId(), before).isEmpty()) << "no import panel came";
        type(path);
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
    };
    // The bar whose whole text passes `wanted`, once it shows.
    const auto barShowing = [&](const std::function<bool(const QString &)> &wanted) {
        e2e::CommandListing::Message found;
        listing.readUntil(program, [&] {
            for (const e2e::CommandListing::Message &message : listing.messages)
                if (wanted(message.text))
                    found = message;
            return !found.text.isEmpty();
        });
        return found;
    };
    // The share of the place's pixels that differ between two screens.
    const auto changedShare = [](const QImage &a, const QImage &b, const QRect &place) {
        int changed = 0, all = 0;
        for (int y = place.top(); y <= place.bottom(); y += 2)
            for (int x = place.left(); x <= place.right(); x += 2, ++all)
                changed += a.pixel(x, y) == b.pixel(x, y) ? 0 : 1;
        return all == 0 ? 0.0 : double(changed) / all;
    };
    const QString longName = QStringLiteral("Maximiliana Castellanos");

    struct Row
    {
        const char *name;
        std::function<void()> act; // what the user does
        std::function<QString()> read; // the text as it shows, once it does (empty when it never came)
        QString expected;
        std::function<void(const QImage &before, const QImage &after)> alsoOnScreen;
    };
    e2e::CommandListing::Message bar;
    const Row rows[] = {
        {"the picture imported alone at launch", [] {},
         [&] {
             QString shown;
             listing.readUntil(
                 program,
                 [&] {
                     for (const QString &line : listing.lines)
                         if (line.startsWith(QLatin1String("shown: ")))
                             shown = line;
                     return !shown.isEmpty();
                 },
                 180000);
             return shown;
         },
         QStringLiteral("shown: 1 photo in the photo grid"), nullptr},
        {"the picture imported again", [&] { importByKeys(picture); },
         [&] {
             bar = barShowing([](const QString &text) { return text.contains(QLatin1String("already")); });
             return bar.shown;
         },
         QStringLiteral("1 file was already in the library."),
         [&](const QImage &, const QImage &after) {
             EXPECT_EQ(bar.text, bar.shown) << "the bar does not show its whole text";
             EXPECT_FALSE(e2e::showsFailureBar(after)) << "a file in the library already is said as a failure";
         }},
        {"its folder imported again, its bar wider than the window", [&] { importByKeys(folder); },
         [&] {
             bar = barShowing([](const QString &text) { return text.startsWith(QLatin1String("Not imported: ")); });
             // What shows after the last file named: how many more, and what was in the library already.
             return bar.shown.mid(bar.shown.lastIndexOf(QLatin1String(") ")) + 2);
         },
         QStringLiteral("and 3 more. 1 file was already in the library."),
         [&](const QImage &before, const QImage &after) {
             EXPECT_NE(bar.shown, bar.text) << "the text fits the window: the row shows nothing";
             EXPECT_TRUE(bar.shown.startsWith(QStringLiteral("Not imported: "))) << qPrintable(bar.shown);
             EXPECT_TRUE(bar.text.endsWith(
                 QStringLiteral("-3.txt (not a picture) and 3 more. 1 file was already in the library.")))
                 << qPrintable(bar.text);
             EXPECT_GT(changedShare(before, after, bar.place), 0.05) << "the bar's text is not on the screen";
         }},
        {"a long new name typed on the face",
         [&] {
             key(QStringLiteral("ctrl+t"));
             ASSERT_TRUE(listing.readUntil(program, [&] {
                 return listing.cells.contains(QStringLiteral("face-grid"));
             })) << "the face grid did not show";
             key(QStringLiteral("ctrl+a"));
             type(longName);
         },
         [&] {
             const QString whole = QStringLiteral("New Tag \"%1\"").arg(longName);
             listing.readUntil(program,
                               [&] { return !listing.popups.isEmpty() && listing.popups.last().shown == whole; });
             return listing.popups.isEmpty() ? QString() : listing.popups.last().shown;
         },
         QStringLiteral("New Tag \"%1\"").arg(longName),
         [&](const QImage &before, const QImage &after) {
             const QRect popup = listing.popups.last().place;
             EXPECT_GT(popup.width(), 320) << "the popup did not grow for the name";
             // Inside the face grid, which shows it whole: the grid's first cell is in the same column.
             EXPECT_LE(popup.right(), listing.cells.value(QStringLiteral("face-grid")).left() + 560)
                 << "the popup reaches past the grid";
             EXPECT_GT(changedShare(before, after, popup), 0.3) << "the popup is not on the screen";
         }},
        {"a search that finds nothing",
         [&] {
             key(QStringLiteral("Escape"));
             key(QStringLiteral("ctrl+t"));
             ASSERT_TRUE(
                 listing.readUntil(program, [&] { return listing.cells.contains(QStringLiteral("search-field")); }));
             const QPoint field = listing.cells.value(QStringLiteral("search-field")).center();
             keyboard->movePointer(field.x(), field.y());
             keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
             type(QStringLiteral("zzz"));
         },
         [&] {
             listing.readUntil(program, [&] {
                 return !listing.statusLines.isEmpty() && listing.statusLines.last().startsWith(u'0');
             });
             return listing.statusLines.value(listing.statusLines.size() - 1);
         },
         QStringLiteral("0 of 1 photo, 1 unidentified face"), nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QImage before = grabScreen();
        ASSERT_NO_FATAL_FAILURE(row.act());
        EXPECT_EQ(row.read(), row.expected);
        const QImage after = grabScreen(root + QStringLiteral("/row.png"));
        e2e::keepShot(after, QStringLiteral("new-user-texts-") + QString::fromLatin1(row.name).replace(u' ', u'-'));
        if (row.alsoOnScreen)
            row.alsoOnScreen(before, after);
    }
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace importe2e
