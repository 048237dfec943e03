// The grids' commands that the program carries out, pressed in the real main window: the trash buttons, Show
// Related Photos, Locate Photo..., Show in File Manager and the undo bar after untagging.
#include "ShellFixture.h"

#include "MainViewSwitch.h"

#include "AlertRecord.h"
#include "LostPhotoLocator.h"
#include "MainGrids.h"

#include <AlertPanel.h>
#include <Button.h>
#include <GenericSinglePhotoDelegate.h>
#include <GenericTagDelegate.h>
#include <KXAlertBar.h>
#include <KXAlertBarController.h>
#include <KXBreadCrumbView.h>
#include <KXSinglePhotoView.h>
#include <OpenPanel.h>
#include <PhotoView.h>
#include <PhotoViewDelegate.h>
#include <SinglePhotoViews.h>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

namespace {

// The desktop's file manager on the session bus, as far as the program talks to it.
class FileManagerStandIn : public QDBusVirtualObject
{
public:
    // URIs from the handled calls, in order of arrival. The test compares the whole list, so a
    // repeated request would show up as an extra entry.
    QStringList shown;
    // Returning true claims the message for this object; returning false leaves it unhandled, and
    // QtDBus answers the caller with an error.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        if (message.member() != QLatin1String("ShowItems"))
            return false;
        // value(0) yields an invalid QVariant when the call has no arguments, which converts to an
        // empty list instead of reading out of range.
        shown << message.arguments().value(0).toStringList();
        return true;
    }
    QString introspect(const QString &) const override { return {}; }
};

} // namespace

class GridCommandsTest : public ShellFixture
{
public:
    PhotoView *photoGrid() const { return qobject_cast<PhotoView *>(window->gridPlaces().photoView); }
    PhotoViewDelegate *photoCommands() const { return dynamic_cast<PhotoViewDelegate *>(photoGrid()->delegate()); }
    // The index is a position in the grid as it is listed now, so the same number can name another
    // photo after a deletion. The cast is unchecked and relies on the photo grid holding photos
    // only.
    PhotoPtr listedPhoto(int index) const
    {
        return std::static_pointer_cast<Photo>(photoGrid()->photosArray().at(index));
    }
    // Types of the queued alert bars, in queue order. A bar whose user info holds no AlertRecord
    // contributes the type of a default-constructed one.
    QStringList alertTypes() const
    {
        QStringList types;
        for (const auto &bar : controller->alertBarController()->alertBarQueue())
            types << bar->userInfo().value<AlertRecord>().type;
        return types;
    }
    // Writes a small real JPEG into the folder that contains the library folder, so the file
    // exists without belonging to the library. A failed save is reported with EXPECT, because
    // ASSERT returns void and can't be used in a function with a result.
    QString pictureBeside(const QString &name)
    {
        const QString path = QFileInfo(libraryDir).path() + u'/' + name;
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        EXPECT_TRUE(image.save(path, "JPEG"));
        return path;
    }
};

TEST_F(GridCommandsTest, TheTrashButtonsReachTheActiveGridAndTheTrash)
{
    writeLibrary(3);
    start();
    ObjectManager &library = ObjectManager::sharedManager();
    photoGrid()->setSelectionIndexes({1});
    // Taken before the click: afterwards position 1 belongs to a different photo, and the shared
    // pointer still identifies the trashed one.
    const PhotoPtr chosen = listedPhoto(1);
    const KXBreadCrumbView::Controls &crumbs = window->gridPlaces().breadCrumbView->controls();
    ASSERT_TRUE(crumbs.trashButton);
    auto *crumbTrash = qobject_cast<platform::Button *>(crumbs.trashButton);
    ASSERT_TRUE(crumbTrash);
    crumbTrash->performClick();
    // The grid reloads on a later turn of the event loop, so its count is only meaningful after
    // this.
    QCoreApplication::processEvents();
    // Must stop the test on failure, since the next line dereferences the first element.
    ASSERT_EQ(library.trash().count(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<Photo>(*library.trash().begin()), chosen);
    EXPECT_EQ(photoGrid()->photoCount(), 2);

    // The bottom strip's trash button opens the trash and, pressed again, leaves it.
    window->trashButton()->performClick();
    EXPECT_EQ(MainViewSwitch::nameOf(controller->viewSwitch().storedView()), QStringLiteral("Trash"));
    window->trashButton()->performClick();
    EXPECT_EQ(MainViewSwitch::nameOf(controller->viewSwitch().storedView()), QStringLiteral("Photo Grid"));
}

TEST_F(GridCommandsTest, ShowRelatedPhotosPutsThePhotosPeopleIntoTheVisualSearch)
{
    writeLibrary(3, 1, true); // Anna's face is on the first photo
    start();
    const TagPtr anna = ObjectManager::sharedManager().tagForName(QStringLiteral("Anna"));
    ASSERT_TRUE(anna);
    GenericTagDelegate *searched = controller->grids()->visualSearchTags();
    // The grid's order isn't assumed; the tagged photo is searched for, and -1 means no listed
    // photo carries the tag.
    int withAnna = -1;
    for (int i = 0; i < 3; ++i)
        if (listedPhoto(i)->tags().containsObject(anna))
            withAnna = i;
    ASSERT_GE(withAnna, 0);

    photoGrid()->setSelectionIndexes({withAnna});
    photoCommands()->perform(QStringLiteral("menuItemShowRelated:"));
    EXPECT_EQ(searched->tags(), QList<TagPtr> {anna});

    // The single photo's menu does the same.
    searched->clearTags();
    controller->grids()->showPhotoSingleImageView();
    KXSinglePhotoView *single = controller->grids()->singlePhotoViews()->photoView();
    auto *singleCommands = single ? dynamic_cast<GenericSinglePhotoDelegate *>(single->delegate()) : nullptr;
    ASSERT_TRUE(singleCommands);
    singleCommands->perform(QStringLiteral("menuItemShowRelated:"));
    EXPECT_EQ(searched->tags(), QList<TagPtr> {anna});
}

TEST_F(GridCommandsTest, LocatePhotoTakesOnlyAPictureFileNotYetInTheLibrary)
{
    writeLibrary(2);
    start();
    const PhotoPtr lost = listedPhoto(0);
    const PhotoPtr other = listedPhoto(1);
    const QString lostFile = lost->imagePath();
    ASSERT_TRUE(QFile::remove(lostFile));
    ASSERT_FALSE(lost->imageExists());
    const QString found = pictureBeside(QStringLiteral("found again.jpg"));
    const QString text = QFileInfo(libraryDir).path() + QStringLiteral("/notes.txt");
    // Creates an empty file; the temporary QFile closes it at the end of the statement.
    QFile(text).open(QIODevice::WriteOnly);
    // The name promises a JPEG but the content is plain text, so only a look at the content can
    // refuse it.
    const QString namedLikeAPicture = QFileInfo(libraryDir).path() + QStringLiteral("/text.jpg");
    QFile named(namedLikeAPicture);
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.write("Dear reader,\nthis is no picture.\n");
    named.close();
    // The folder also ends in .jpg, so its refusal as a folder can't rest on the name.
    const QString folder = QFileInfo(libraryDir).path() + QStringLiteral("/a folder.jpg");
    QDir().mkpath(folder);

    // Whatever the panel lets through, the program checks the file itself and says why it refuses it.
    LostPhotoLocator locator(window.get());
    using Refusal = LostPhotoLocator::Refusal;
    const struct
    {
        const char *what;
        QString chosen;
        Refusal refusal;
    } refused[] = {
        {"a folder", folder, Refusal::Folder},
        {"a file of another type", text, Refusal::NotAPicture},
        {"a text file named like a picture", namedLikeAPicture, Refusal::NotAPicture},
        {"another photo's file", other->imagePath(), Refusal::AlreadyInLibrary},
    };
    for (const auto &row : refused) {
        SCOPED_TRACE(row.what);
        // Cleared for each row, so the comparison below proves that this choice alone raised
        // exactly one message.
        panelMessages.clear();
        EXPECT_EQ(locator.fileChosen(lost, row.chosen), row.refusal);
        EXPECT_EQ(panelMessages, QStringList {QStringLiteral("The photo was not located")});
        EXPECT_FALSE(lost->imageExists());
    }

    // The grid's "Locate Photo...": the user picks the moved picture in the panel, and the photo takes it.
    panelMessages.clear();
    // Open panels receive the moved picture; other panels are answered with their first button.
    // The path is captured by value, so the stored handler owns its copy.
    panels.answer = [found](platform::RunnablePanel &panel) {
        if (auto *open = dynamic_cast<platform::OpenPanel *>(&panel))
            return open->choose({QUrl::fromLocalFile(found)});
        return int(platform::AlertPanel::FirstButtonReturn);
    };
    photoGrid()->setSelectionIndexes({0});
    photoCommands()->perform(QStringLiteral("menuItemLocateLostPhoto:"));
    // Repeats until finishSheet() returns false, so a sheet that opens while another finishes is
    // handled too.
    while (panels.finishSheet()) { }
    EXPECT_TRUE(lost->imageExists());
    // Canonical paths resolve symbolic links, so two spellings of the same file compare equal.
    EXPECT_EQ(QFileInfo(lost->imagePath()).canonicalFilePath(), QFileInfo(found).canonicalFilePath());
    // The neighbouring photo must keep its own file.
    EXPECT_EQ(QFileInfo(other->imagePath()).fileName(), QStringLiteral("p1.jpg"));
}

TEST_F(GridCommandsTest, ShowInFileManagerAsksTheDesktopsFileManagerForTheFile)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "needs a session bus (the test runner starts one)";
    FileManagerStandIn fileManager;
    // The object is registered before the name, so whoever finds the service also finds its path
    // answering.
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    writeLibrary(2);
    start();
    photoGrid()->setSelectionIndexes({1});
    const QString file = listedPhoto(1)->imagePath();
    photoCommands()->perform(QStringLiteral("menuItemShowFile:"));
    // Stops as soon as a request arrives. Each pass is limited to about 10 ms, so 200 passes give
    // up after roughly two seconds at most.
    for (int i = 0; i < 200 && fileManager.shown.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fileManager.shown, QStringList {QUrl::fromLocalFile(file).toString()});
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

TEST_F(GridCommandsTest, UntaggingPhotosOffersItsUndoInABar)
{
    // Set before start(), so the preference is already in place when the program comes up.
    setDefault(QStringLiteral("KXPrefUndoAlertsCheckBox"), true);
    writeLibrary(2, 1, true);
    start();
    photoGrid()->setSelectionIndexes({0, 1});
    photoCommands()->perform(QStringLiteral("menuItemUntagPhotos:"));
    QCoreApplication::processEvents();
    // Looks for the type anywhere in the queue, since other bars may be waiting too; on failure
    // the queued types are printed, joined by bars.
    EXPECT_TRUE(alertTypes().contains(QStringLiteral("KXAlertSpecificTypeUntagPhotosUndo")))
        << qPrintable(alertTypes().join(u'|'));
}
