// The library file through the kxlibrary tool, each step in a fresh process as the program runs it: import,
// face results, the iPhoto merge, saving and reopening; old and newer archives; a save killed half-way.
#include "ImageSource.h"
#include "KeyedArchiver.h"
#include "PropertyList.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <unistd.h>

namespace library_archive_test {

// The tool is looked up relative to the test program's own folder, so the working directory does
// not matter.
QString toolPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../bin/kxlibrary"));
}

struct ToolRun
{
    int status;
    QString out;
    QString err;
};

// Runs the tool to its end and returns its exit code and both outputs. A tool that does not start,
// crashes or runs over two minutes gives -1, which a check for status 0 or 1 cannot mistake for an
// orderly end.
ToolRun kxlibrary(const QStringList &args)
{
    QProcess process;
    process.start(toolPath(), args);
    const bool finished = process.waitForFinished(120000);
    if (!finished) {
        // The second wait lets the killed process end before its output is read and the QProcess
        // goes away.
        process.kill();
        process.waitForFinished();
    }
    return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Writes a 64 by 48 JPEG of one colour. An empty date leaves the Exif entry out altogether, which
// makes the picture undated. The file closes when the function returns, so the bytes are written
// out before a tool process reads them.
void writePicture(const QString &path, const QColor &color, const QString &dateTimeOriginal)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    QVariantMap properties;
    if (!dateTimeOriginal.isEmpty())
        properties.insert(QStringLiteral("{Exif}"),
                          QVariantMap {{QStringLiteral("DateTimeOriginal"), dateTimeOriginal}});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(platform::ImageDestination::jpegData(image, 0.8, properties));
}

// Returns the first whole line with the prefix, label included. A missing line gives a null
// string, which differs from a line whose list is empty.
QString fieldOfLine(const QString &dump, const QString &prefix)
{
    for (const QString &line : dump.split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            return line;
    return {};
}

// The identifier is the second field of a photo line. It stays text, so it can be given back to
// the tool or searched for in the archive exactly as printed.
QStringList photoIds(const QString &dump)
{
    QStringList ids;
    for (const QString &line : dump.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("photo|")))
            ids << line.section(QLatin1Char('|'), 1, 1);
    return ids;
}

class LibraryArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(toolPath()))
            GTEST_SKIP() << "kxlibrary is built once the records are in";
    }
};

// One library goes through create, import, faces, merge and save. Each step loads what the step
// before stored, so the order matters.
TEST_F(LibraryArchiveTest, ALibraryKeepsItsContentAcrossProcesses)
{
    const QString root = testsupport::makeTempDir();
    const QString lib = root + QStringLiteral("/Test.vrklib");
    const QString pictures = root + QStringLiteral("/pictures");
    QDir().mkpath(pictures + QStringLiteral("/day2"));
    writePicture(pictures + "/a.jpg", Qt::red, "2007:06:30 10:00:00");
    writePicture(pictures + "/b.jpg", Qt::green, "2007:06:30 10:05:00");
    writePicture(pictures + "/c.jpg", Qt::blue, "2007:06:30 10:06:00");
    writePicture(pictures + "/day2/d.jpg", Qt::yellow, "");
    QFile junk(pictures + "/notes.txt");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    QFile fake(pictures + "/broken.jpg");
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("no jpeg here");
    fake.close();

    ASSERT_EQ(kxlibrary({"create", lib}).status, 0);
    EXPECT_NE(kxlibrary({"create", lib}).status, 0); // never over an existing library
    // Two of the files are not pictures, yet only one is counted as skipped; neither becomes a
    // photo.
    const ToolRun imported = kxlibrary({"import", lib, pictures});
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.out.contains(QLatin1String("imported 4 photos, skipped 1 files")))
        << imported.out.toStdString();

    const QString afterImport = kxlibrary({"dump", lib}).out;
    const QStringList ids = photoIds(afterImport);
    ASSERT_EQ(ids.size(), 4) << afterImport.toStdString();
    // 10:00 alone, then 10:05 and 10:06; the undated picture in "Need Dates".
    EXPECT_TRUE(afterImport.contains(QLatin1String("|Need Dates|"))) << afterImport.toStdString();
    int events = 0;
    for (const QString &line : afterImport.split(QLatin1Char('\n')))
        events += line.startsWith(QLatin1String("event|"));
    EXPECT_EQ(events, 3) << afterImport.toStdString();
    EXPECT_EQ(fieldOfLine(afterImport, "fastPhotoGrid ").section(' ', 1).split(',').size(), 4);

    ASSERT_EQ(kxlibrary({"faces", lib, ids[0], "0.1,0.1,0.3,0.4", "0.5,0.2,0.2,0.3"}).status, 0);
    ASSERT_EQ(kxlibrary({"faces", lib, ids[1], "0.2,0.2,0.5,0.5"}).status, 0);
    const QString afterFaces = kxlibrary({"dump", lib}).out;
    // The label with nothing after it means that no box is left waiting: two rectangles on the
    // first photo and one on the second have become three boxes.
    EXPECT_EQ(fieldOfLine(afterFaces, "boxesToCreate "), QStringLiteral("boxesToCreate "));
    EXPECT_EQ(fieldOfLine(afterFaces, "fastBoxGrid ").section(' ', 1).split(',').size(), 3) << afterFaces.toStdString();

    // An iPhoto library with one picture that exists, one that does not and a movie, in one roll. Merging
    // it adds the picture and the roll's event and, as the library now follows iPhoto, trashes the photos
    // that iPhoto does not have.
    writePicture(pictures + "/iphoto-e.jpg", Qt::cyan, "2009:01:01 12:00:00");
    const QString album = root + QStringLiteral("/AlbumData.xml");
    QFile albumFile(album);
    ASSERT_TRUE(albumFile.open(QIODevice::WriteOnly));
    // arg replaces every %1 with the pictures folder: in the image path, the thumbnail path and
    // the path of the missing picture.
    albumFile.write(
        QStringLiteral(
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
            "<key>Application Version</key><string>6.0.6</string><key>Master Image List</key><dict>"
            "<key>201</key><dict><key>MediaType</key><string>Image</string><key>GUID</key><string>G1</string>"
            "<key>ImagePath</key><string>%1/iphoto-e.jpg</string><key>ThumbPath</key><string>%1/iphoto-e.jpg</string>"
            "<key>Caption</key><string>from iPhoto</string></dict>"
            "<key>202</key><dict><key>MediaType</key><string>Image</string><key>GUID</key><string>G2</string>"
            "<key>ImagePath</key><string>%1/missing.jpg</string></dict>"
            "<key>203</key><dict><key>MediaType</key><string>Movie</string><key>GUID</key><string>G3</string></dict>"
            "</dict><key>List of Rolls</key><array><dict><key>RollID</key><integer>7</integer>"
            "<key>RollName</key><string>Roll Seven</string><key>KeyList</key><array><string>201</string>"
            "<string>202</string><string>203</string></array></dict></array></dict></plist>")
            .arg(pictures)
            .toUtf8());
    albumFile.close();
    const ToolRun merged = kxlibrary({"iphoto", lib, album});
    ASSERT_EQ(merged.status, 0) << merged.err.toStdString();
    const QString before = kxlibrary({"dump", lib}).out;
    EXPECT_TRUE(before.contains(QLatin1String("iPhoto G1 -> "))) << before.toStdString();
    EXPECT_FALSE(before.contains(QLatin1String("iPhoto G2")));
    EXPECT_TRUE(before.contains(QLatin1String("|Roll Seven|"))) << before.toStdString();
    EXPECT_EQ(before.count(QLatin1String("\ntrash ")), 7) << before.toStdString(); // 4 photos, their 3 boxes
    // save loads the library and writes it again, so equal dumps before and after show that the
    // content survives the way in and out.
    ASSERT_EQ(kxlibrary({"save", lib}).status, 0);
    const QString after = kxlibrary({"dump", lib}).out;
    EXPECT_EQ(after, before);
}

TEST_F(LibraryArchiveTest, DamagedOrNewerLibrariesAreRefusedAndKept)
{
    const QString root = testsupport::makeTempDir();
    const QString lib = root + QStringLiteral("/Test.vrklib");
    ASSERT_EQ(kxlibrary({"create", lib}).status, 0);
    QFile file(lib + QStringLiteral("/Corvane.data"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();

    // Three kinds of bad library: half the bytes, a well-formed property list whose root is an
    // array, and a version one above the 1700 that create wrote.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"truncated", good.left(good.size() / 2)},
        {"not an archive", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
        {"newer version", QByteArray(good).replace("<integer>1700</integer>", "<integer>1701</integer>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        // save is the telling command here, because it would write the library back if a failed
        // load went on with an empty one.
        const ToolRun run = kxlibrary({"save", lib});
        EXPECT_EQ(run.status, 1);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.bytes); // the library file is never replaced by an empty one
        file.close();
    }
    // One version older opens.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 1699 is below the current version and must load; among version numbers, the higher one is
    // refused.
    file.write(QByteArray(good).replace("<integer>1700</integer>", "<integer>1699</integer>"));
    file.close();
    EXPECT_EQ(kxlibrary({"save", lib}).status, 0);
}

TEST_F(LibraryArchiveTest, AKillDuringASaveLeavesThePreviousLibrary)
{
    const QString root = testsupport::makeTempDir();
    const QString lib = root + QStringLiteral("/Test.vrklib");
    const QString pictures = root + QStringLiteral("/pictures");
    QDir().mkpath(pictures);
    // i runs to 39: it fits as a minute, and i * 6 ends at 234, within the range of a colour
    // value.
    for (int i = 0; i < 40; ++i)
        writePicture(pictures + QStringLiteral("/p%1.jpg").arg(i, 3, 10, QLatin1Char('0')), QColor(i * 6, 0, 0),
                     QStringLiteral("2008:01:01 10:%1:00").arg(i, 2, 10, QLatin1Char('0')));
    ASSERT_EQ(kxlibrary({"create", lib}).status, 0);
    ASSERT_EQ(kxlibrary({"import", lib, pictures}).status, 0);
    const QString before = kxlibrary({"dump", lib}).out;

    // Kill saving processes at spread-out moments; whatever moment it hits, the library opens intact.
    for (int delay = 5; delay <= 80; delay += 15) {
        QProcess process;
        process.start(toolPath(), {"save", lib});
        // The process must have started before its identifier can be used for the signal. The six
        // delays then run from 5 to 80 milliseconds.
        ASSERT_TRUE(process.waitForStarted());
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ::kill(pid_t(process.processId()), SIGKILL);
        // The save may have finished before the signal came, so how it ended is not checked.
        process.waitForFinished();
        const ToolRun run = kxlibrary({"dump", lib});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        // save changes no content, so the dump must be the same whether the old file or the new
        // one is in place.
        EXPECT_EQ(run.out, before);
    }
}

// The first import brings only a dated picture: no "Need Dates" event until an undated picture comes.
TEST_F(LibraryArchiveTest, UndatedPhotosOfEveryImportShareOneNeedDatesEvent)
{
    const QString root = testsupport::makeTempDir();
    const QString lib = root + QStringLiteral("/Test.vrklib");
    ASSERT_EQ(kxlibrary({"create", lib}).status, 0);
    // Run 0 imports a dated picture alone; runs 1 to 3 each add an undated one, so the single
    // event must list three photos in the end.
    for (int run = 0; run < 4; ++run) {
        const QString pictures = root + QStringLiteral("/import%1").arg(run);
        QDir().mkpath(pictures);
        if (run > 0)
            writePicture(pictures + "/undated.jpg", QColor(run * 60, 0, 0), "");
        writePicture(pictures + "/dated.jpg", Qt::green, QStringLiteral("2007:06:2%1 10:00:00").arg(run));
        ASSERT_EQ(kxlibrary({"import", lib, pictures}).status, 0); // each import in a process of its own
        if (run == 0) {
            EXPECT_FALSE(kxlibrary({"dump", lib}).out.contains(QLatin1String("|Need Dates|")));
        }
    }
    const QString dump = kxlibrary({"dump", lib}).out;
    EXPECT_EQ(dump.count(QLatin1String("|Need Dates|")), 1) << dump.toStdString();
    for (const QString &line : dump.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("|Need Dates|"))) {
            EXPECT_EQ(line.section(QLatin1String("photos="), 1).split(QLatin1Char(',')).size(), 3)
                << line.toStdString();
        }
    }
}

// The face-image thread of a loaded library must end before the application object: dumping the library,
// whose box 3 still waits for its face image, ends cleanly every time.
TEST_F(LibraryArchiveTest, ToolsEndCleanlyWhileFaceImagesAreStillBeingMade)
{
    const QString lib = testsupport::makeTempDir() + QStringLiteral("/Test.vrklib");
    // QFile::copy makes no folders, so the package folder must be there first.
    QDir().mkpath(lib);
    ASSERT_TRUE(QFile::copy(testsupport::fixturePath("library/CurrentLayout.xml"), lib + "/Corvane.data"));
    // Whether the thread is still busy at exit depends on timing, hence the repeats; a crash shows
    // as status -1.
    for (int run = 0; run < 5; ++run) {
        const ToolRun dump = kxlibrary({"dump", lib});
        ASSERT_EQ(dump.status, 0) << dump.err.toStdString();
    }
}

TEST_F(LibraryArchiveTest, APackageWhoseFoldersAreLinksIsRefusedAndNothingOutsideChanges)
{
    const QString root = testsupport::makeTempDir();
    const QString other = root + QStringLiteral("/Other.vrklib");
    ASSERT_EQ(kxlibrary({"create", other}).status, 0);
    QFile otherFile(other + "/Corvane.data");
    ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
    const QByteArray otherLibrary = otherFile.readAll();
    otherFile.close();
    const QString pictures = root + QStringLiteral("/pictures");
    QDir().mkpath(pictures);
    writePicture(pictures + "/a.jpg", Qt::red, "2007:06:30 10:00:00");

    for (const char *folder : {"Backup", "Photo/Thumb", "Photo/Original", "Tag"}) {
        SCOPED_TRACE(folder);
        // The slash becomes a dash so that Photo/Thumb gives one package name,
        // Test-Photo-Thumb.vrklib, and not a folder within a folder.
        const QString lib = root + QStringLiteral("/Test-%1.vrklib").arg(QString::fromLatin1(folder).replace('/', '-'));
        ASSERT_EQ(kxlibrary({"create", lib}).status, 0);
        const QString link = lib + u'/' + QLatin1String(folder);
        // QFile::link does not replace what is there, so the real folder goes first. The link
        // leads to a complete second library, where a write that followed it would show.
        QDir(link).removeRecursively();
        ASSERT_TRUE(QFile::link(other, link));
        // Both save and import must refuse, and the message must name the linked folder.
        for (const QStringList &command : {QStringList {"save", lib}, QStringList {"import", lib, pictures}}) {
            const ToolRun run = kxlibrary(command);
            EXPECT_EQ(run.status, 1) << command.join(' ').toStdString();
            EXPECT_TRUE(run.err.contains(QLatin1String(folder))) << run.err.toStdString();
        }
        // A stray file in the other library would show in this listing, and a changed Corvane.data
        // in the comparison of bytes below.
        EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList {"Corvane.data"});
        ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(otherFile.readAll(), otherLibrary);
        otherFile.close();
    }
}

// Libraries whose archive nests entries without end: refused with an error, the file left as it was.
TEST_F(LibraryArchiveTest, ALibraryWhoseEntriesNestWithoutEndIsRefused)
{
    QFile fixture(testsupport::fixturePath("library/CurrentLayout.xml"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray good = fixture.readAll();
    // The entries are numbered from 0, so their count is also the number of the first entry added
    // after them.
    const int count = int(platform::PropertyList::fromData(good).toMap().value("$objects").toList().size());
    const auto uid = [](int n) {
        return QByteArray("<dict><key>CF$UID</key><integer>%1</integer></dict>").replace("%1", QByteArray::number(n));
    };
    // In the fixture the photos are entry 29. Pointing this key at an added entry puts the nesting
    // where loading the photos has to follow it.
    const QByteArray photos = "<key>Photos</key>" + uid(29);
    ASSERT_TRUE(good.contains(photos));
    QByteArray chain;
    const int links = 50000;
    // Entry count + i refers to the one after it: with a count of 100, entry 100 points to 101,
    // and so on up to 50100, the empty array that ends the chain.
    for (int i = 0; i < links; ++i)
        chain += "<array>" + uid(count + i + 1) + "</array>\n";
    chain += "<array/>\n";
    const struct
    {
        const char *name;
        QByteArray entries;
    } cases[] = {
        {"array holding itself", "<array>" + uid(count) + "</array>\n"},
        {"long chain of arrays", chain},
    };
    // This must be the closing tag of $objects, since the new entries have to come after all the
    // present ones to get the numbers worked out above.
    const int closing = int(good.lastIndexOf("\t</array>"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString lib = testsupport::makeTempDir() + QStringLiteral("/Test.vrklib");
        QDir().mkpath(lib);
        // The insertion comes before the replacement because closing was measured in the unchanged
        // text, and a reference of another length would shift it.
        const QByteArray hostile
            = QByteArray(good).insert(closing, c.entries).replace(photos, "<key>Photos</key>" + uid(count));
        QFile file(lib + "/Corvane.data");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(hostile);
        file.close();
        for (const char *command : {"dump", "save"}) {
            const ToolRun run = kxlibrary({command, lib});
            // Status 1 is an orderly refusal; running out of stack would end the process by a
            // signal and give -1.
            EXPECT_EQ(run.status, 1) << command << run.err.toStdString();
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), hostile);
    }
}

// Every file and folder of the package with what it holds.
QMap<QString, QByteArray> packageFiles(const QString &lib)
{
    // Keys are paths relative to the package, so two results can be compared as maps. Hidden and
    // system entries are included, so leftover temporary files would show; a folder counts as
    // "folder" and a file that cannot be opened as "?".
    QMap<QString, QByteArray> files;
    QDirIterator it(lib, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(QDir(lib).relativeFilePath(path),
                     it.fileInfo().isDir() ? QByteArray("folder")
                                           : (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?")));
    }
    return files;
}

// dump only reads: a library it would have to repair (two photos of one identifier), one of a newer version and
// one on a read-only disk are left byte for byte as they were, and where it stops it says why.
TEST_F(LibraryArchiveTest, DumpLeavesADamagedLibraryAsItWasAndSaysWhyItStops)
{
    const QString root = testsupport::makeTempDir();
    const QString lib = root + QStringLiteral("/Test.vrklib");
    const QString pictures = root + QStringLiteral("/pictures");
    QDir().mkpath(pictures);
    writePicture(pictures + "/a.jpg", Qt::red, "2007:06:30 10:00:00");
    writePicture(pictures + "/b.jpg", Qt::green, "2007:06:30 10:05:00");
    ASSERT_EQ(kxlibrary({"create", lib}).status, 0);
    ASSERT_EQ(kxlibrary({"import", lib, pictures}).status, 0);
    const QStringList ids = photoIds(kxlibrary({"dump", lib}).out);
    ASSERT_EQ(ids.size(), 2);
    ASSERT_EQ(kxlibrary({"faces", lib, ids[1], "0.1,0.1,0.3,0.4"}).status, 0);
    const QString data = lib + QStringLiteral("/Corvane.data");
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    // The newline and tabs are those of the written property list, and the check below makes sure
    // they match: a replace that finds nothing would leave the library whole and the case without
    // meaning.
    const QByteArray second = "<key>PhotoId</key>\n\t\t\t<real>" + ids[1].toUtf8() + "</real>";
    ASSERT_TRUE(good.contains(second)) << good.toStdString();

    // The commands that need more than the library say what before they read anything.
    for (const QStringList &args : {QStringList {"faces"}, QStringList {"faces", lib}, QStringList {"iphoto", lib}}) {
        const ToolRun run = kxlibrary(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(QLatin1String("usage: kxlibrary ") + args[0] + " DIR ")) << run.err.toStdString();
    }

    // The read-only case must stay last: GTEST_SKIP returns from the whole test and would drop the
    // cases after it.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool readOnly;
        int status;
        const char *said;
    } cases[] = {
        {"two photos of one identifier",
         QByteArray(good).replace(second, "<key>PhotoId</key>\n\t\t\t<real>" + ids[0].toUtf8() + "</real>"), false, 0,
         ""},
        {"a newer version", QByteArray(good).replace("<integer>1700</integer>", "<integer>999999</integer>"), false, 1,
         "written by a newer version (its version 999999"},
        {"a read-only disk", good, true, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const QMap<QString, QByteArray> before = packageFiles(lib);
        ToolRun run;
        if (c.readOnly) {
            QProcess process;
            // unshare gives the shell a mount namespace of its own, with -r added to act as root
            // when the user is not. There the package is bound onto itself and made read-only, and
            // the mount ends with the process. The touch has to fail: if it works, the disk is not
            // read-only and the shell leaves with 99. Otherwise exec runs the dump, with $1 as the
            // package and $2 as the tool.
            process.start(QStringLiteral("unshare"),
                          {::geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-rm"), QStringLiteral("sh"),
                           QStringLiteral("-c"),
                           QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" \"$1\" && "
                                          "touch \"$1/probe\" 2>/dev/null && exit 99; exec \"$2\" dump \"$1\""),
                           QStringLiteral("sh"), lib, toolPath()});
            // A shell that did not finish, a mount that complained or a probe that could be
            // written says nothing about dump, so the test is skipped, not failed.
            if (!process.waitForFinished(120000) || process.exitCode() == 99
                || process.readAllStandardError().contains("mount"))
                GTEST_SKIP() << "needs to mount the library read-only (unshare -m)";
            run = {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError())};
        } else {
            run = kxlibrary({"dump", lib});
        }
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.said))) << run.err.toStdString();
        if (c.status == 0) {
            // Both photos are listed even where they share an identifier.
            EXPECT_EQ(photoIds(run.out).size(), 2) << run.out.toStdString();
        }
        // The whole package is compared, not the library file alone, so a new backup or temporary
        // file would count as a change too.
        EXPECT_EQ(packageFiles(lib), before);
    }
}

} // namespace library_archive_test
