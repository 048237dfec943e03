// Names other organisers wrote, imported by the real program through its window into a new library: the people are
// in the library and their photos are found by search, without naming anything; the names go back out to sidecars.
#include "EndToEndFixture.h"

#include <AliasFile.h>
#include <KXStringAdditions.h>
#include <ObjectManager.h>
#include <Photo.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

// A namespace of its own: the test files are compiled together.
namespace namese2e {

using e2e::EndToEndTest;
using e2e::Keyboard;
using e2e::showsFailureBar;

void exiftool(const QString &file, const QStringList &arguments)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        << "exiftool is a test dependency (scripts/setup test)";
    QProcess tool;
    tool.start(QStringLiteral("exiftool"),
               QStringList {QStringLiteral("-q"), QStringLiteral("-overwrite_original")} + arguments
                   + QStringList {file});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

QString regions(const QStringList &names)
{
    QStringList list;
    for (qsizetype i = 0; i < names.size(); ++i)
        list.append(QStringLiteral("{Area={X=%1,Y=0.5,W=0.2,H=0.3,Unit=normalized},Name=%2,Type=Face}")
                        .arg(0.2 + 0.4 * double(i))
                        .arg(names[i]));
    return QStringLiteral("-RegionInfo={AppliedToDimensions={W=320,H=240,Unit=pixel},RegionList=[%1]}")
        .arg(list.join(u','));
}

QByteArray checksum(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// exiftool's reading of one tag of a file ("-s3 -TAG"), its lines joined by "|".
QString exiftoolReads(const QString &file, const QString &tag)
{
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-") + tag, file});
    if (!tool.waitForFinished(60000))
        return QStringLiteral("(exiftool did not finish)");
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed().replace(u'\n', u'|');
}

// A new user's first start: the welcome view's "Import photos into a Corvane library" and the import panel bring in
// a folder of pictures whose people another organiser named (in the pictures, in a sidecar, in both forms), with the
// people as tags on their faces, the ratings set, and a note for the region that lies outside its picture; search
// finds each person's photos. File > Export Names to Sidecar Files... then writes the names out, where exiftool reads
// them. The pictures are never written.
TEST_F(EndToEndTest, ANewLibraryTakesThePeopleOtherOrganisersNamedAndGivesThemBack)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        GTEST_SKIP() << "needs exiftool (scripts/setup test installs it)";
    const QString folder = root + QStringLiteral("/home/Named");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QColor colours[] = {Qt::darkYellow, Qt::darkBlue, Qt::darkRed};
    QStringList pictures;
    for (int i = 0; i < 3; ++i) {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(colours[i]);
        const QString path = folder + QStringLiteral("/party%1.jpg").arg(i);
        ASSERT_TRUE(image.save(path, "JPEG"));
        pictures.append(path);
    }
    ASSERT_NO_FATAL_FAILURE(exiftool(pictures[0], {regions({"Ann", "Bob"}), "-XMP-xmp:Rating=5"}));
    ASSERT_NO_FATAL_FAILURE(exiftool(
        pictures[1],
        {"-RegionInfoMP={Regions=[{PersonDisplayName=Ann,Rectangle=0.1|, 0.2|, 0.3|, 0.4}]}", "-XMP-xmp:Rating=-1"}));
    const QString otherSidecar = folder + QStringLiteral("/party2.xmp");
    ASSERT_NO_FATAL_FAILURE(exiftool(otherSidecar,
                                     {"-RegionInfo={RegionList=[{Area={X=0.5,Y=0.5,W=0.2,H=0.2,Unit=normalized},"
                                      "Name=Bob,Type=Face},{Area={X=3,Y=3,W=0.2,H=0.2,Unit=normalized},"
                                      "Name=Nobody,Type=Face}]}",
                                      "-XMP-dc:Title=Kept by the other organiser"}));
    QList<QByteArray> before;
    for (const QString &path : pictures)
        before.append(checksum(path));
    const QDateTime otherWritten = QFileInfo(otherSidecar).lastModified();

    // The first start lists where its buttons and the menu bar's titles are.
    QProcess program;
    program.setProcessEnvironment(environment());
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands")});
    ASSERT_TRUE(program.waitForStarted());
    const QHash<QString, QRect> places = e2e::readListedPlaces(program);
    ASSERT_FALSE(places.isEmpty()) << "the program listed no commands";
    const QRect setup = places.value(QStringLiteral("button managedLibraryButton"));
    const QRect fileMenu = places.value(QStringLiteral("title File"));
    ASSERT_FALSE(setup.isEmpty()) << "the welcome view's import button is not listed among:\n"
                                  << qPrintable(QStringList(places.keys()).join(u'\n'));
    ASSERT_FALSE(fileMenu.isEmpty()) << "the File menu is not listed";
    const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    auto send = [&](const QStringList &arguments) { return keyboard->send(arguments); };
    auto key = [&](const QString &name) { send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name}); };
    auto clickAt = [&](const QPoint &at) {
        keyboard->movePointer(at.x(), at.y());
        send({QStringLiteral("click"), QStringLiteral("1")});
    };
    send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});

    QStringList windowsBefore = keyboard->visibleWindowsOf(program.processId());
    clickAt(setup.center());
    ASSERT_FALSE(keyboard->newWindowWithKeyboard(program.processId(), windowsBefore).isEmpty())
        << "the welcome view's button opened no import panel";
    send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), folder});
    key(QStringLiteral("Return"));

    // The import and its face detection end with the bar of the import's notes.
    const QString shots = qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS", root);
    const QString shot = shots + QStringLiteral("/names-imported.png");
    EXPECT_TRUE(Keyboard::waitFor([&] { return showsFailureBar(grabScreen(shot)); }))
        << "no bar of the import's notes showed; see " << qPrintable(shot);

    // Every photo selected (a click on the photo grid where the welcome view's button was, then Select All), then
    // File > Export Names to Sidecar Files... (its third item that is on: the iPhoto one is off), and the panel's
    // default button.
    send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    clickAt(setup.center());
    key(QStringLiteral("ctrl+a"));
    clickAt(fileMenu.center());
    QThread::msleep(300);
    for (int i = 0; i < 3; ++i)
        key(QStringLiteral("Down"));
    windowsBefore = keyboard->visibleWindowsOf(program.processId());
    key(QStringLiteral("Return"));
    const QString panel = keyboard->newWindowWithKeyboard(program.processId(), windowsBefore);
    ASSERT_FALSE(panel.isEmpty()) << "File > Export Names to Sidecar Files... asked nothing";
    grabScreen(shots + QStringLiteral("/names-export-panel.png"));
    key(QStringLiteral("Return"));
    const QStringList sidecars {pictures[0] + QStringLiteral(".xmp"), pictures[1] + QStringLiteral(".xmp"),
                                otherSidecar};
    EXPECT_TRUE(Keyboard::waitFor([&] {
        return QFile::exists(sidecars[0]) && QFile::exists(sidecars[1])
            && QFileInfo(otherSidecar).lastModified() != otherWritten;
    })) << "the sidecars were not written";
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);

    // What exiftool reads back: each photo's people (both forms), the rating, the other organiser's title kept.
    EXPECT_EQ(exiftoolReads(sidecars[0], QStringLiteral("RegionName")), "Ann, Bob");
    EXPECT_EQ(exiftoolReads(sidecars[0], QStringLiteral("RegionPersonDisplayName")), "Ann, Bob");
    EXPECT_EQ(exiftoolReads(sidecars[0], QStringLiteral("XMP-xmp:Rating")), "5");
    EXPECT_EQ(exiftoolReads(sidecars[1], QStringLiteral("RegionName")), "Ann");
    EXPECT_TRUE(exiftoolReads(otherSidecar, QStringLiteral("RegionName")).contains(QStringLiteral("Bob")))
        << qPrintable(exiftoolReads(otherSidecar, QStringLiteral("RegionName")));
    EXPECT_EQ(exiftoolReads(otherSidecar, QStringLiteral("XMP-dc:Title")), "Kept by the other organiser");
    EXPECT_FALSE(QFile::exists(pictures[2] + QStringLiteral(".xmp"))) << "a second sidecar beside the one there";

    readLibrary([&](ObjectManager &library) {
        QStringList people;
        for (const TagPtr &tag : library.tags())
            people.append(QStringLiteral("%1=%2").arg(tag->name()).arg(tag->boxList().size()));
        people.sort();
        EXPECT_EQ(people.join(", ").toStdString(), "Ann=2, Bob=2");
        for (const PhotoPtr &photo : library.photos()) {
            const QString name = QFileInfo(resolveAlias(photo->aliasImagePath())).fileName();
            if (name == QLatin1String("party0.jpg")) {
                EXPECT_EQ(photo->rating(), 3);
            }
            for (const BoxPtr &box : photo->boxes())
                EXPECT_TRUE(box->isTagged()) << "a face of " << qPrintable(name) << " waits for a name";
        }
    });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(checksum(pictures[i]), before[i]) << "a picture was written: " << qPrintable(pictures[i]);

    // Search finds each person's photos.
    for (const char *person : {"Ann", "Bob"}) {
        const QString name = QLatin1String(person);
        const QString found = shots + "/names-search-" + name + ".png";
        ASSERT_EQ(run({QStringLiteral("--type-search"), name, QStringLiteral("--screenshot"), found}), 0);
        EXPECT_TRUE(output.contains(QStringLiteral("search \"%1\": 2 of 3 photos").arg(name))) << qPrintable(output);
    }
}

} // namespace namese2e
