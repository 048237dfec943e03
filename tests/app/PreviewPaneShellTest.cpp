// The preview pane in the main window: the preview command slides it in under the tag list and out again,
// and an import that ends while it is shown makes smart slideshows for its playlist.
#include "WorkerTestSupport.h"

#include "TestSupport.h"

#include <FaceDetectionDriver.h>
#include <FullScreenPresentationService.h>
#include <ImportDriver.h>
#include <KXResizeStripes.h>
#include <KXRightColumn.h>
#include <KXScrollView.h>
#include <KXShellHooks.h>
#include <MenuCommands.h>
#include <PictureFixtures.h>
#include <PreviewController.h>
#include <SlideshowManager.h>

#include <Button.h>

#include <QDir>
#include <QFile>

namespace preview_pane_shell_test {

class PreviewPaneShellTest : public WorkerFixture
{
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        start();
        controller->faceDetectionDriver().setFaceFinder([](const FaceDetectionPhoto &) { return QVariantList(); });
    }

    PreviewController *pane() const
    {
        auto *presentation = dynamic_cast<FullScreenPresentationService *>(controller->services().presentation.get());
        return presentation ? presentation->previewPane() : nullptr;
    }

    bool importPictures(int count, int first = 0)
    {
        const QString folder = testsupport::makeTempDir(QStringLiteral("import"));
        for (int i = 0; i < count; ++i) {
            QFile file(folder + QStringLiteral("/p%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly))
                return false;
            file.write(graphicstest::encode(graphicstest::quadrants(16 + first + i, 12), "jpeg"));
        }
        controller->importDriver().importPaths({folder});
        return spinUntil([this] { return !controller->importDriver().busy(); });
    }
};

TEST_F(PreviewPaneShellTest, ThePreviewCommandSlidesThePaneInUnderTheTagListAndOut)
{
    ASSERT_TRUE(pane());
    platform::View *reveal = pane()->revealView();
    ASSERT_EQ(reveal->superview(), part("rightColumn"));
    // Where the tag list starts above the search tray, and the column's top, which the tag list keeps.
    const double foot = window->gridPlaces().tagScrollView->frame().y();
    const auto expectLayout = [&](bool shown) {
        const QRectF tags = window->gridPlaces().tagScrollView->frame();
        const QRectF paneFrame = reveal->frame();
        EXPECT_EQ(tags.y() + tags.height(), part("rightColumn")->bounds().height()) << shown;
        EXPECT_EQ(paneFrame.height(), PreviewController::kRevealHeight);
        EXPECT_EQ(paneFrame.width(), tags.width());
        EXPECT_EQ(paneFrame.y() + paneFrame.height(), tags.y()) << shown;
        EXPECT_EQ(tags.y(), shown ? foot + PreviewController::kRevealHeight : foot) << shown;
        EXPECT_EQ(pane()->revealShown(), shown);
        EXPECT_EQ(KXShellHooks::current().isPreviewShown(), shown);
        EXPECT_EQ(window->previewButton()->state(), shown ? 1 : 0);
        // Closed, it lies under the search tray's see-through pattern: hidden, so nothing of it shows there.
        EXPECT_EQ(reveal->isHidden(), !shown) << shown;
    };
    expectLayout(false);

    controller->menuCommands()->menuItemPreview();
    expectLayout(true);
    // An empty library makes no set: the playlist says so.
    EXPECT_EQ(pane()->mode(), 0);
    EXPECT_TRUE(SlideshowManager::sharedManager().photoSetQueue().isEmpty());

    controller->menuCommands()->menuItemPreview();
    expectLayout(false);
}

TEST_F(PreviewPaneShellTest, AnImportEndingWhileThePaneIsShownMakesASmartSlideshow)
{
    SlideshowManager &smart = SlideshowManager::sharedManager();
    // Hidden: the import makes nothing.
    ASSERT_TRUE(importPictures(16));
    EXPECT_TRUE(smart.photoSetQueue().isEmpty());

    // Opening the pane with nothing waiting makes a set from the whole library, listed, not played.
    controller->menuCommands()->menuItemPreview();
    ASSERT_EQ(smart.photoSetQueue().size(), 1);
    EXPECT_TRUE(smart.photoSetQueue().first()->name().startsWith(QStringLiteral("Smart Slideshow - ")));
    EXPECT_FALSE(pane()->isRunning());
    EXPECT_TRUE(pane()->canPlay());

    // Shown, with the queue emptied: the end of the next import makes the next set.
    smart.removePhotoSetFromQueue(smart.photoSetQueue().first());
    ASSERT_TRUE(importPictures(2, 16));
    ASSERT_EQ(smart.photoSetQueue().size(), 1);
    EXPECT_EQ(smart.playedList().size(), 2);
    EXPECT_FALSE(pane()->isRunning());
}

} // namespace preview_pane_shell_test
