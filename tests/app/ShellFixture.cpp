#include "ShellFixture.h"

#include "TestSupport.h"

#include <LaunchSteps.h>

#include <AlertPanel.h>
#include <AnimationPacing.h>
#include <Button.h>
#include <ContactsManager.h>
#include <CorvaneManager.h>
#include <KXPopupWindow.h>
#include <LibraryArchive.h>
#include <LibraryFolders.h>
#include <SlideshowManager.h>
#include <UserDefaults.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <memory>

#include <utility>

namespace {

// Notes which step opening the library started, instead of starting it.
class RecordedLaunchSteps : public LaunchSteps
{
public:
    explicit RecordedLaunchSteps(QStringList &started)
        : m_started(started)
    { }
    void openImportPanel() override { m_started << QStringLiteral("import panel"); }
    void startFaceDetection() override { m_started << QStringLiteral("detection"); }
    void startIPhotoSynchronisation() override { m_started << QStringLiteral("synchronisation"); }

private:
    QStringList &m_started;
};

} // namespace

void ShellFixture::SetUp()
{
    libraryDir = testsupport::makeTempDir(QStringLiteral("pictures")) + QStringLiteral("/Corvane Library.vrklib");
    LibraryFolders::setLibraryDir(libraryDir);
    ObjectManager::resetSharedManager();
    platform::Clock::setCurrentForTesting(&clock);
    platform::AnimationPacing::setSleeperForTesting([this](double seconds) { clock.advance(seconds); });
    // The saving panel's fade runs on the clock: each step moves the manual clock on.
    KXPopupWindow::setFadeStepHookForTesting([this] { clock.advance(0.05); });
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    panelMessages.clear();
    panelDetails.clear();
    answerButton.clear();
    started.clear();
    for (const char *key : {"KXManaged", "KXCurrentActiveView", "updated_now", "KXSavedLeftColumnWidth"})
        defaults.removeObjectForKey(QString::fromLatin1(key));
    // A new user has the getting-started guide on; the tests that are about it switch it on themselves.
    defaults.setBool(false, QStringLiteral("EnableHandHolding"));
    panels.answer = [this](platform::RunnablePanel &panel) {
        auto *alert = dynamic_cast<platform::AlertPanel *>(&panel);
        if (!alert)
            return 0;
        panelMessages << alert->messageText();
        panelDetails << alert->informativeText();
        const int index = int(alert->buttonTitles().indexOf(answerButton));
        return platform::AlertPanel::FirstButtonReturn + std::max(index, 0);
    };
}

void ShellFixture::TearDown()
{
    controller.reset();
    window.reset();
    m_replacedPresentation.reset();
    // The managers live for the process: each test starts on empty ones.
    CorvaneManager::resetSharedManagerForTesting();
    SlideshowManager::resetSharedManager();
    ContactsManager::sharedManager().resetForTesting();
    ObjectManager::resetSharedManager();
    platform::Clock::setCurrentForTesting(nullptr);
    platform::AnimationPacing::setSleeperForTesting(nullptr);
    KXPopupWindow::setFadeStepHookForTesting(nullptr);
    LibraryFolders::setLibraryDir(QString());
}

void ShellFixture::start()
{
    controller = std::make_unique<AppController>();
    controller->setLaunchSteps(std::make_unique<RecordedLaunchSteps>(started));
    window = std::make_unique<MainWindow>(QRectF(0, 0, 1100, 700));
    controller->awakeFromNib(window.get());
    // The library opens on the next turn of the event loop.
    QCoreApplication::processEvents();
}

void ShellFixture::replacePresentation(std::unique_ptr<PresentationService> standIn)
{
    m_replacedPresentation = std::exchange(controller->services().presentation, std::move(standIn));
}

PhotoPtr ShellFixture::addPhoto(const QString &name)
{
    // The library takes only photos whose picture file is there: a small one beside the package.
    const QString folder = QFileInfo(libraryDir).path() + QStringLiteral("/Photos");
    const QString picture = folder + u'/' + name + QStringLiteral(".jpg");
    if (!QFileInfo::exists(picture)) {
        QDir().mkpath(folder);
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(picture, "JPEG")) << qPrintable(picture);
    }
    PhotoPtr photo = Photo::createWithPath(picture);
    photo->setCaption(name);
    ObjectManager::sharedManager().addPhotoToLibrary(photo);
    return photo;
}

void ShellFixture::writeLibrary(int photos, int boxesPerPhoto, bool tagFirstFace)
{
    QDir().mkpath(libraryDir + QStringLiteral("/Photo/Original")); // where the photos' aliases go
    for (int i = 0; i < photos; ++i) {
        PhotoPtr photo = addPhoto(QStringLiteral("p%1").arg(i));
        for (int b = 0; b < boxesPerPhoto; ++b)
            ObjectManager::sharedManager().addBoxToPhoto(
                Box::createWithFaceScaleRect(QRectF(0.1 + 0.2 * b, 0.2, 0.1, 0.1), photo), photo);
    }
    if (tagFirstFace && !ObjectManager::sharedManager().boxes().isEmpty()) {
        TagPtr tag = Tag::createWithBoxes({*ObjectManager::sharedManager().boxes().begin()});
        tag->setName(QStringLiteral("Anna"));
        ObjectManager::sharedManager().addTagToLibrary(tag);
    }
    QString error;
    ASSERT_TRUE(LibraryArchive::save(libraryDir, &error)) << qPrintable(error);
    ObjectManager::resetSharedManager();
}

platform::Button *ShellFixture::button(const QString &name) const
{
    return qobject_cast<platform::Button *>(window->control(name));
}

QByteArray ShellFixture::readPackageFile(const QString &name) const
{
    QFile file(packageFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ShellFixture::setDefault(const QString &key, const QVariant &value)
{
    platform::UserDefaults::standardUserDefaults().setObject(value, key);
}
