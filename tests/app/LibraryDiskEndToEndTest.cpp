// The library package on a disk of its own, full or read-only, with the real program importing into it: the
// program says why files did not come in or were not kept, its bars fit the window, and a logout (SIGTERM) while
// the quit's failed-save panel waits ends it with the library as it was last saved.
#include "EndToEndFixture.h"

#include <AliasFile.h>
#include <KXStringAdditions.h>
#include <PropertyList.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace librarydiske2e {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows of the screen that show a failure bar (its red across most of the width) with text on it, each as
// the bar's red run and whether white text stands within a few pixels of either of its ends: cut text does.
struct BarRows
{
    int withText = 0;
    int textAtAnEnd = 0;
};

BarRows failureBarRows(const QImage &screen)
{
    BarRows rows;
    const auto red = [&](int x, int y) {
        const QColor c = QColor::fromRgb(screen.pixel(x, y));
        return std::abs(c.red() - 185) < 45 && c.green() < 90 && c.blue() < 90;
    };
    const auto white = [&](int x, int y) {
        const QColor c = QColor::fromRgb(screen.pixel(x, y));
        return std::min({c.red(), c.green(), c.blue()}) > 215;
    };
    for (int y = 0; y < screen.height(); ++y) {
        int first = -1, last = -1, count = 0;
        for (int x = 0; x < screen.width(); ++x)
            if (red(x, y)) {
                first = first < 0 ? x : first;
                last = x;
                ++count;
            }
        if (count < screen.width() / 3)
            continue;
        bool text = false, atEnd = false;
        for (int x = first; x <= last; ++x)
            if (white(x, y)) {
                text = true;
                atEnd = atEnd || x - first < 6 || last - x < 6;
            }
        rows.withText += text ? 1 : 0;
        rows.textAtAnEnd += atEnd ? 1 : 0;
    }
    return rows;
}

class LibraryDiskTest : public e2e::EndToEndTest
{
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        if (IsSkipped())
            return;
        // A mount namespace of the test's own, where the disk is mounted: as root a plain one, otherwise one with
        // a user namespace that maps the user to root.
        namespaceCommand = {QStandardPaths::findExecutable(QStringLiteral("unshare")),
                            ::geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-rm")};
        QProcess probe;
        if (!namespaceCommand.first().isEmpty())
            probe.start(namespaceCommand.first(),
                        namespaceCommand.mid(1)
                            + QStringList {QStringLiteral("sh"), QStringLiteral("-c"),
                                           QStringLiteral("mount -t tmpfs -o size=1m probe \"$1\""),
                                           QStringLiteral("sh"), root});
        if (namespaceCommand.first().isEmpty() || !probe.waitForFinished(30000) || probe.exitCode() != 0) {
            const QString why = QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
            if (failWhenRefused)
                FAIL() << "needs to mount a small disk: neither root nor \"unshare -rm\" could (" << qPrintable(why)
                       << ")";
            GTEST_SKIP() << "needs to mount a small disk: neither root nor \"unshare -rm\" could (" << qPrintable(why)
                         << ")";
        }
    }

    // A test that is about the small disk itself fails, rather than skips, where none can be mounted.
    bool failWhenRefused = false;

    // Three pictures under long names, in the Pictures folder.
    QString writePictures()
    {
        const QString folder = root + QStringLiteral("/home/Pictures/Summer");
        QDir().mkpath(folder);
        const QColor colours[] = {Qt::darkYellow, Qt::darkBlue, Qt::darkRed};
        for (int i = 0; i < 3; ++i) {
            QImage picture(320, 240, QImage::Format_RGB32);
            picture.fill(colours[i]);
            EXPECT_TRUE(picture.save(
                folder + QStringLiteral("/A long afternoon on the beach at Scheveningen, picture %1.jpg").arg(i + 1),
                "JPEG"));
        }
        return folder;
    }

    struct Outcome
    {
        int status = -1;
        QString output, errors;
        bool signalled = false;
    };

    // Runs the program with the arguments, the library package on an 8 MB disk of its own that holds what the
    // package held before; `prepare` (shell commands, the package's folder in $PKG) readies the disk before the
    // program starts. Once the screenshot is written the program quits, and its panel on the failed save waits:
    // the program gets SIGTERM then, every few seconds until it ends. The package is copied to `after` as the
    // program left it (the disk goes with the namespace).
    //
    // `size` is the disk's (tmpfs's) size; without `signalAtPanel` no signal is sent: the program must end by
    // itself, and a quit that waits on a panel fails the test at the deadline.
    Outcome runOnDisk(const QString &prepare, const QStringList &arguments, const QString &shot,
                      const QString &size = QStringLiteral("8m"), bool signalAtPanel = true)
    {
        const QString saved = root + QStringLiteral("/saved");
        const QString pidFile = root + QStringLiteral("/program.pid");
        EXPECT_TRUE(QDir().rename(package, saved));
        EXPECT_TRUE(QDir().mkpath(package));
        const QString script = QStringLiteral(R"(set -e
PKG="$1"; SAVED="$2"; AFTER="$3"; PIDFILE="$4"; shift 4
mount -t tmpfs -o size=%2 corvane-library "$PKG"
cp -a "$SAVED"/. "$PKG"/
%1
set +e
"$@" &
echo $! > "$PIDFILE"
wait $!
status=$?
mkdir -p "$AFTER"
cp -a "$PKG"/. "$AFTER"/
rm -f "$AFTER/filler"
exit $status
)")
                                   .arg(prepare, size);
        QProcess program;
        program.setProcessEnvironment(environment());
        program.start(namespaceCommand.first(),
                      namespaceCommand.mid(1)
                          + QStringList {QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                                         package, saved, after(), pidFile, QStringLiteral(CORVANE_PROGRAM)}
                          + arguments);
        Outcome outcome;
        QElapsedTimer elapsed, sinceSignal;
        elapsed.start();
        while (!program.waitForFinished(200) && elapsed.elapsed() < 240000) {
            outcome.output += QString::fromLocal8Bit(program.readAllStandardOutput());
            outcome.errors += QString::fromLocal8Bit(program.readAllStandardError());
            // Only the quit's panel keeps the program from ending by itself once the screenshot is written; a
            // signal that comes before the panel (the quit's save still running) is sent again.
            if (!signalAtPanel || !QFile::exists(shot) || (outcome.signalled && sinceSignal.elapsed() < 3000))
                continue;
            const qint64 pid = contents(pidFile).trimmed().toLongLong();
            if (pid > 0 && ::kill(pid_t(pid), SIGTERM) == 0) {
                outcome.signalled = true;
                sinceSignal.start();
            }
        }
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
            ADD_FAILURE() << "the program did not end";
            return outcome;
        }
        outcome.output += QString::fromLocal8Bit(program.readAllStandardOutput());
        outcome.errors += QString::fromLocal8Bit(program.readAllStandardError());
        std::fwrite(outcome.errors.toLocal8Bit().constData(), 1, size_t(outcome.errors.toLocal8Bit().size()), stderr);
        outcome.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        return outcome;
    }

    QString after() const { return root + QStringLiteral("/after"); }

    QStringList namespaceCommand;
};

// A disk with no room left, one with room for the photos' small files but not for the library file, and a
// read-only one: each import says why its files did not come in or were not kept, in its line and in a bar that
// fits the window; the program is ended by a signal at the quit's panel, and the library file is as it was.
TEST_F(LibraryDiskTest, AnImportIntoALibraryThatCannotKeepItSaysWhyAndASignalEndsTheQuitsPanel)
{
    // The names hold ", ", which separates the line's names: they stand quoted.
    const QString names = QStringLiteral("\"A long afternoon on the beach at Scheveningen, picture %1.jpg\" (%2)");
    const auto line = [&](const QString &reason) {
        return QStringLiteral("import: 0 photos imported; 3 files not imported: ") + names.arg(1).arg(reason)
            + QStringLiteral(", ") + names.arg(2).arg(reason) + QStringLiteral(", ") + names.arg(3).arg(reason) + u'\n';
    };
    const struct
    {
        const char *disk;
        QString prepare;
        QString line;
        bool toldAtOpen;
        bool barNamesTheFiles;
    } rows[] = {
        {"full", QStringLiteral("cat /dev/zero > \"$PKG/filler\" 2>/dev/null || true"),
         line(QStringLiteral("the library's disk is full")), true, true},
        // A large library file: the photos' alias files and thumbnails still fit, its new copy no longer does.
        {"nearly full",
         QStringLiteral("head -c $(( $(stat -f -c '%a * %S' \"$PKG\") - 1600000 )) /dev/zero > \"$PKG/filler\""),
         line(QStringLiteral("not kept: the library's disk is full")), false, false},
        {"read-only", QStringLiteral("mount -o remount,ro \"$PKG\""),
         line(QStringLiteral("the library's disk is read-only")), true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.disk);
        QDir(root + QStringLiteral("/saved")).removeRecursively();
        QDir(after()).removeRecursively();
        QDir(package).removeRecursively();
        ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
        ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
            library.photos().allObjects().first()->setComment(QString(2'400'000, u'x'));
        }));
        const QByteArray library = contents(LibraryArchive::libraryFilePath(package));
        ASSERT_GT(library.size(), 2'400'000);
        const QString folder = writePictures();
        const QString shot = root + QStringLiteral("/%1.png").arg(QString::fromLatin1(row.disk).replace(u' ', u'-'));

        const Outcome outcome
            = runOnDisk(row.prepare, {QStringLiteral("--import"), folder, QStringLiteral("--screenshot"), shot}, shot);

        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.errors.contains(QLatin1String("could not save the library")))
            << "the quit's save did not fail";
        EXPECT_TRUE(outcome.output.contains(row.line)) << qPrintable(outcome.output);
        const qsizetype told = outcome.errors.indexOf(QLatin1String("Changes to this library cannot be kept"));
        EXPECT_EQ(told >= 0, row.toldAtOpen);
        EXPECT_EQ(contents(LibraryArchive::libraryFilePath(after())), library) << "the library file changed";

        const BarRows bar = failureBarRows(QImage(shot).convertToFormat(QImage::Format_RGB32));
        if (row.barNamesTheFiles) {
            EXPECT_GT(bar.withText, 5) << "no bar named the files; see " << qPrintable(shot);
        }
        EXPECT_EQ(bar.textAtAnEnd, 0) << "a bar's text is wider than the window; see " << qPrintable(shot);
    }
}

// A library on a read-only disk opened and quit with nothing changed: the quit has nothing to write and ends at
// once, with no panel asking to try again.
TEST_F(LibraryDiskTest, AReadOnlyLibraryOpenedAndQuitUnchangedEndsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
        for (const PhotoPtr &photo : library.photos())
            photo->setFaceDetected(true);
        library.faceDetectQueue().clear();
    }));
    const QByteArray library = contents(LibraryArchive::libraryFilePath(package));
    const QString shot = root + QStringLiteral("/unchanged.png");
    const Outcome outcome = runOnDisk(QStringLiteral("mount -o remount,ro \"$PKG\""),
                                      {QStringLiteral("--screenshot"), shot}, shot, QStringLiteral("8m"), false);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_FALSE(outcome.signalled);
    EXPECT_FALSE(outcome.errors.contains(QLatin1String("could not save the library"))) << qPrintable(outcome.errors);
    EXPECT_EQ(contents(LibraryArchive::libraryFilePath(after())), library);
}

// Which file is the library's already, told by what it is rather than by its path: the package reached through a
// link or a bind mount (at the root of the import or in a folder walked) is refused, and a new picture that took
// a deleted photo's inode under the same name is imported; the old photo does not take its picture.
TEST_F(LibraryDiskTest, FilesAreToldApartByWhatTheyAre)
{
    const QString home = root + QStringLiteral("/home");
    const struct
    {
        const char *name;
        QString prepare; // the package's folder in $PKG
        QString imported; // below the home folder
        QString line;
        QStringList newPictures; // the photos the library holds after it, beside the three it had
    } rows[] = {
        {"the package through a link",
         QStringLiteral("ln -s \"$PKG\" \"$HOME/mylib\""),
         QStringLiteral("mylib"),
         QStringLiteral("import: 0 photos imported; 1 file not imported: mylib (the Corvane library itself)\n"),
         {}},
        {"the package through a bind mount",
         QStringLiteral("mkdir -p \"$HOME/bound\" && mount --bind \"$PKG\" \"$HOME/bound\""),
         QStringLiteral("bound"),
         QStringLiteral("import: 0 photos imported; 1 file not imported: bound (the Corvane library itself)\n"),
         {}},
        {"a folder holding a bind mount of the package",
         QStringLiteral("mkdir -p \"$HOME/Trip/library\" && mount --bind \"$PKG\" \"$HOME/Trip/library\""),
         QStringLiteral("Trip"),
         QStringLiteral("import: 1 photo imported; 0 files not imported\n"),
         {QStringLiteral("Trip/beach.jpg")}},
        {"a new picture that took a deleted photo's inode, under its name",
         QString(),
         QStringLiteral("Camera"),
         QStringLiteral("import: 1 photo imported; 0 files not imported\n"),
         {QStringLiteral("Camera/Harbour.jpg")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        for (const QString &gone : {root + QStringLiteral("/saved"), after(), package, home + QStringLiteral("/Trip"),
                                    home + QStringLiteral("/Camera"), home + QStringLiteral("/bound")})
            QDir(gone).removeRecursively();
        QFile::remove(home + QStringLiteral("/mylib"));
        ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(Qt::darkMagenta);
        QDir().mkpath(home + QStringLiteral("/Trip"));
        ASSERT_TRUE(picture.save(home + QStringLiteral("/Trip/beach.jpg"), "JPEG"));
        // The camera's new Harbour.jpg: the file system gave it the inode of the deleted one (its alias says so).
        const QString harbour = home + QStringLiteral("/Pictures/Harbour.jpg");
        const QString camera = home + QStringLiteral("/Camera/Harbour.jpg");
        QDir().mkpath(home + QStringLiteral("/Camera"));
        ASSERT_TRUE(picture.save(camera, "JPEG"));
        ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
            for (const PhotoPtr &photo : library.photos()) {
                photo->setFaceDetected(true);
                const QString picturePath = resolveAlias(photo->aliasImagePath());
                ASSERT_TRUE(AliasFile::write(photo->aliasImagePath(), picturePath));
                if (picturePath != harbour)
                    continue;
                QFile aliasFile(photo->aliasImagePath());
                ASSERT_TRUE(aliasFile.open(QIODevice::ReadOnly));
                QVariantMap record = platform::PropertyList::fromData(aliasFile.readAll()).toMap();
                aliasFile.close();
                struct stat st;
                ASSERT_EQ(::stat(QFile::encodeName(camera).constData(), &st), 0);
                record.insert(QStringLiteral("Device"), qint64(st.st_dev));
                record.insert(QStringLiteral("Inode"), qint64(st.st_ino));
                ASSERT_TRUE(aliasFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
                aliasFile.write(platform::PropertyList::toXml(record));
            }
            library.faceDetectQueue().clear();
        }));
        ASSERT_TRUE(QFile::remove(harbour));
        const QString shot = root + QStringLiteral("/identity.png");
        QFile::remove(shot);

        const Outcome outcome = runOnDisk(
            row.prepare, {QStringLiteral("--import"), home + u'/' + row.imported, QStringLiteral("--screenshot"), shot},
            shot, QStringLiteral("8m"), false);

        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.output.contains(row.line)) << qPrintable(outcome.output);
        LibraryFolders::setLibraryDir(after());
        ObjectManager::resetSharedManager();
        ASSERT_EQ(LibraryArchive::load(after()), LibraryArchive::LoadResult::Loaded);
        QStringList pictures;
        for (const PhotoPtr &photo : ObjectManager::sharedManager().photos())
            pictures << QDir(home).relativeFilePath(resolveAlias(photo->aliasImagePath()));
        ObjectManager::resetSharedManager();
        LibraryFolders::setLibraryDir(QString());
        // The deleted photo stays missing (its alias is all it resolves to); none takes the new picture.
        pictures.sort();
        QStringList expected
            = QStringList {QStringLiteral("Pictures/Dunes.jpg"), QStringLiteral("Pictures/Lighthouse.jpg")}
            + row.newPictures;
        expected.sort();
        pictures.removeIf([](const QString &path) { return path.contains(QLatin1String("Photo/Original")); });
        EXPECT_EQ(pictures, expected);
    }
}

class TinyDiskTest : public LibraryDiskTest
{
protected:
    TinyDiskTest() { failWhenRefused = true; }
};

// A first start that imports onto a disk of 400 KB, too small for all of it: the photos the window shows once
// the import is over are those the next start finds, and faces are looked for only in those.
TEST_F(TinyDiskTest, TheGridShowsOnlyThePhotosKept)
{
    QDir(package).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(package));
    const QString folder = writePictures();
    for (int i = 0; i < 22; ++i)
        ASSERT_TRUE(QFile::copy(testsupport::fixturePath(QStringLiteral("faces/astronaut.png")),
                                folder + QStringLiteral("/astronaut %1.png").arg(i)));
    const QString shot = root + QStringLiteral("/tiny.png");
    const Outcome outcome
        = runOnDisk(QString(), {QStringLiteral("--import"), folder, QStringLiteral("--screenshot"), shot}, shot,
                    QStringLiteral("400k"));
    EXPECT_EQ(outcome.status, 0);
    const QRegularExpressionMatch imported
        = QRegularExpression(QStringLiteral("import: (\\d+) photo")).match(outcome.output);
    const QRegularExpressionMatch shown
        = QRegularExpression(QStringLiteral("shown: (\\d+) photos? in the photo grid")).match(outcome.output);
    ASSERT_TRUE(imported.hasMatch() && shown.hasMatch()) << qPrintable(outcome.output);
    std::printf("%s", qPrintable(outcome.output));
    int kept = 0;
    QString error;
    LibraryFolders::setLibraryDir(after());
    ObjectManager::resetSharedManager();
    if (QFile::exists(LibraryArchive::libraryFilePath(after()))) {
        ASSERT_EQ(LibraryArchive::load(after(), &error), LibraryArchive::LoadResult::Loaded) << qPrintable(error);
        kept = int(ObjectManager::sharedManager().photos().count());
    }
    ObjectManager::resetSharedManager();
    LibraryFolders::setLibraryDir(QString());
    EXPECT_EQ(shown.captured(1).toInt(), kept) << qPrintable(outcome.output);
    EXPECT_EQ(imported.captured(1).toInt(), kept) << qPrintable(outcome.output);
    EXPECT_LT(kept, 25) << "the disk was meant to be too small for all of them";
}

// A library on a read-only disk says so as it opens, in the window: what the user does will not be kept, and why.
TEST_F(LibraryDiskTest, AReadOnlyLibrarySaysAsItOpensThatChangesCannotBeKept)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    // Its faces looked for already: no detection's bar stands in front of the one the open shows.
    ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
        for (const PhotoPtr &photo : library.photos())
            photo->setFaceDetected(true);
        library.faceDetectQueue().clear();
    }));
    const QString shot = root + QStringLiteral("/opened.png");
    const Outcome outcome
        = runOnDisk(QStringLiteral("mount -o remount,ro \"$PKG\""), {QStringLiteral("--screenshot"), shot}, shot);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.errors.contains(
        QStringLiteral("Changes to this library cannot be kept: the library's disk is read-only.")));
    EXPECT_GT(failureBarRows(QImage(shot).convertToFormat(QImage::Format_RGB32)).withText, 5)
        << "no bar said it; see " << qPrintable(shot);
}

} // namespace librarydiske2e
