// The real program under the X server of the test run, with a fresh home of its own.
#include "TestSupport.h"

#include <LibraryArchive.h>
#include <LibraryFolders.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <UserDefaults.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <csignal>

namespace {

const QStringList Archives = {QStringLiteral("Corvane.data"), QStringLiteral("Contacts.data"),
                              QStringLiteral("SlideshowManager.data"), QStringLiteral("CorvaneManager.data")};

class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (the test runner starts one)";
        root = testsupport::makeTempDir(QStringLiteral("e2e"));
        for (const char *sub : {"home", "config", "data", "state", "cache"})
            QDir().mkpath(root + u'/' + QLatin1String(sub));
        package = root + QStringLiteral("/home/Pictures/Corvane Library.vrklib");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // Runs the program to its end; answers its exit code (-1 when it crashed or did not finish).
    int run(const QStringList &arguments)
    {
        QProcess program;
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
        if (!program.waitForFinished(120000)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        output = QString::fromLocal8Bit(program.readAllStandardOutput());
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    QStringList backupFiles() const { return QDir(package + QStringLiteral("/Backup")).entryList(QDir::Files); }

    QString root;
    QString package;
    QString output;
};

int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace

TEST_F(EndToEndTest, FirstStartMakesTheLibraryAndShutdownWritesItsArchives)
{
    const QString shot = root + QStringLiteral("/first.png");
    ASSERT_EQ(run({QStringLiteral("--screenshot"), shot}), 0);
    for (const char *folder : {"Photo/Original", "Photo/Thumb", "Tag", "Backup"})
        EXPECT_TRUE(QFileInfo(package + u'/' + QLatin1String(folder)).isDir()) << folder;
    for (const QString &archive : Archives)
        EXPECT_TRUE(QFileInfo(package + u'/' + archive).isFile()) << qPrintable(archive);
    EXPECT_TRUE(backupFiles().isEmpty());
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 1000);
    EXPECT_GT(distinctColours(picture), 20) << "the screen shows the window, not an empty screen";
}

TEST_F(EndToEndTest, ASecondStartOpensTheLibraryOfTheFirst)
{
    // A library of three photos, managed by the program, left by an earlier run.
    LibraryFolders::setLibraryDir(package);
    ObjectManager::resetSharedManager();
    QDir().mkpath(package + QStringLiteral("/Photo/Original"));
    for (const char *name : {"Harbour", "Lighthouse", "Dunes"}) {
        const QString picture = root + QStringLiteral("/home/Pictures/") + QLatin1String(name) + QStringLiteral(".jpg");
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(picture, "JPEG"));
        PhotoPtr photo = Photo::createWithPath(picture);
        photo->setCaption(QLatin1String(name));
        ObjectManager::sharedManager().addPhotoToLibrary(photo);
    }
    ASSERT_TRUE(LibraryArchive::save(package));
    ObjectManager::resetSharedManager();
    LibraryFolders::setLibraryDir(QString());
    platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
    settings.setBool(true, QStringLiteral("KXManaged"));
    ASSERT_TRUE(settings.synchronize());

    ASSERT_EQ(run({QStringLiteral("--screenshot"), root + QStringLiteral("/second.png")}), 0);
    const QByteArray library = [&] {
        QFile file(package + QStringLiteral("/Corvane.data"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    for (const char *name : {"Harbour", "Lighthouse", "Dunes"})
        EXPECT_TRUE(library.contains(name)) << name;
    EXPECT_TRUE(backupFiles().isEmpty());
}

TEST_F(EndToEndTest, ACrashWritesACrashLog)
{
    QProcess program;
    program.setProcessEnvironment(environment());
    program.start(QStringLiteral(CORVANE_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForStarted());
    // The package's folders appear once the main window is wired.
    for (int i = 0; i < 1200 && !QFileInfo(package + QStringLiteral("/Backup")).isDir(); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo(package + QStringLiteral("/Backup")).isDir());
    ::kill(pid_t(program.processId()), SIGSEGV);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    const QDir logs(root + QStringLiteral("/state/Corvane/CrashReports"));
    const QStringList names = logs.entryList({QStringLiteral("Corvane_*.crash")});
    ASSERT_EQ(names.size(), 1);
    QFile log(logs.absoluteFilePath(names.first()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Signal: 11"));
}

TEST_F(EndToEndTest, BadOptionsAreRefused)
{
    EXPECT_EQ(run({QStringLiteral("--no-such-option")}), 2);
    EXPECT_EQ(run({QStringLiteral("--help")}), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("--screenshot")));
}
