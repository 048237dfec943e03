// The one main() of every test executable.
//
// Before Qt starts, the process gets a private home and XDG folders so that no test can touch the
// real user's files, the offscreen platform so that widget tests need no display, and the build
// tree's resources. After Qt starts, LC_NUMERIC goes back to "C" as the program itself does.
#include <gtest/gtest.h>

#include <OnScreenGLHost.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>

namespace {

void setEnv(const char *name, const QByteArray &value)
{
    ::setenv(name, value.constData(), 1);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir runDir(QDir::tempPath() + QStringLiteral("/corvane-test-XXXXXX"));
    if (!runDir.isValid())
        return 2;
    const QByteArray root = QFile::encodeName(runDir.path());
    for (const char *sub : {"/home", "/home/tmp", "/config", "/data", "/state", "/cache", "/runtime"})
        QDir().mkpath(QString::fromLocal8Bit(root + sub));
    QFile::setPermissions(QString::fromLocal8Bit(root + "/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("HOME", root + "/home");
    setEnv("XDG_CONFIG_HOME", root + "/config");
    setEnv("XDG_DATA_HOME", root + "/data");
    setEnv("XDG_STATE_HOME", root + "/state");
    setEnv("XDG_CACHE_HOME", root + "/cache");
    setEnv("XDG_RUNTIME_DIR", root + "/runtime");
    setEnv("TMPDIR", root + "/home/tmp");
    if (!::getenv("CORVANE_TEST_KEEP_PLATFORM"))
        setEnv("QT_QPA_PLATFORM", "offscreen");
    setEnv("CORVANE_RESOURCES", CORVANE_BUILD_RESOURCES);

    // OpenGL is set up as the program sets it up (before the application object).
    platform::OnScreenGLHost::prepareApplication();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
