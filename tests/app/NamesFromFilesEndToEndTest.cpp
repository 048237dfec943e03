// Names other organisers wrote, imported by the real program through its window: the people are in the library
// and their photos are found by search, without naming anything.
#include "EndToEndFixture.h"

#include <AliasFile.h>
#include <KXStringAdditions.h>
#include <ObjectManager.h>
#include <Photo.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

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

// File > Import by its keys: a folder of pictures whose people another organiser named (in the pictures, in a
// sidecar, in both forms) comes in with the people as tags on their faces, the ratings set, and a note for the
// region that lies outside its picture; search finds each person's photos. The pictures are not written.
TEST_F(EndToEndTest, ImportedPicturesBringThePeopleOtherOrganisersNamed)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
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
    ASSERT_NO_FATAL_FAILURE(exiftool(folder + QStringLiteral("/party2.xmp"),
                                     {"-RegionInfo={RegionList=[{Area={X=0.5,Y=0.5,W=0.2,H=0.2,Unit=normalized},"
                                      "Name=Bob,Type=Face},{Area={X=3,Y=3,W=0.2,H=0.2,Unit=normalized},"
                                      "Name=Nobody,Type=Face}]}"}));
    QList<QByteArray> before;
    for (const QString &path : pictures)
        before.append(checksum(path));

    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Grid")), QStringLiteral("Photo Grid"));
    auto send = [&](const QStringList &arguments) { return keyboard->send(arguments); };
    auto key = [&](const QString &name) { send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name}); };
    const QStringList windowsBefore = keyboard->visibleWindowsOf(program.processId());
    key(QStringLiteral("ctrl+shift+i"));
    ASSERT_FALSE(keyboard->newWindowWithKeyboard(program.processId(), windowsBefore).isEmpty())
        << "no import panel came";
    send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), folder});
    key(QStringLiteral("Return"));

    // The import and its face detection end with a bar.
    const QString shot = qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS", root) + QStringLiteral("/names-imported.png");
    EXPECT_TRUE(Keyboard::waitFor([&] { return showsFailureBar(grabScreen(shot)); }))
        << "no bar of the import's notes showed; see " << qPrintable(shot);
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);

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
        const QString found = qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS", root) + "/names-search-" + name + ".png";
        ASSERT_EQ(run({QStringLiteral("--type-search"), name, QStringLiteral("--screenshot"), found}), 0);
        EXPECT_TRUE(output.contains(QStringLiteral("search \"%1\": 2 of 6 photos").arg(name))) << qPrintable(output);
    }
}

} // namespace namese2e
