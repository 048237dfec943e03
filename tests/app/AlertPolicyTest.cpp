// Which bar shows for each alert, where it goes in the queue, and what its button does.
#include "ShellFixture.h"

#include "AlertRecord.h"

#include <KXAlertBar.h>
#include <KXAlertBarController.h>
#include <KXAlertBarView.h>
#include <KXBreadCrumbView.h>
#include <KXScrollView.h>
#include <SharingShellHooks.h>
#include <UndoManager.h>

#include <QCoreApplication>

namespace {

// Cuts the prefix off by its length alone, without checking that it is there:
// "KXAlertSpecificTypeFoundFaces" gives "FoundFaces".
QString typeOf(const std::shared_ptr<KXAlertBar> &bar)
{
    return bar->userInfo().value<AlertRecord>().type.mid(int(strlen("KXAlertSpecificType")));
}

} // namespace

// Starts the shell before each test, raises alerts through its controller and reads the resulting
// queue back as short type names, so that a test can compare order and contents in one step.
class AlertPolicyTest : public ShellFixture
{
public:
    void SetUp() override
    {
        ShellFixture::SetUp();
        start();
    }
    // The queue by type names without their common prefix, the shown bar first.
    QStringList queue() const
    {
        QStringList types;
        for (const auto &bar : controller->alertBarController()->alertBarQueue())
            types << typeOf(bar);
        return types;
    }
    // Needs at least one bar in the queue, since the current bar is used without a null check.
    KXAlertBarView *currentView() const { return controller->alertBarController()->currentAlertBar()->alertBarView(); }
    void show(const QString &type, const QVariantMap &extra = {})
    {
        // An empty map is passed on as a null pointer, so the alert is raised with no extra info
        // at all rather than with an empty one.
        controller->showAlertWithType(type, extra.isEmpty() ? nullptr : std::make_shared<AlertExtraInfo>(extra));
    }
};

// Each row raises its earlier alerts in order, then one more, and compares the whole queue. An
// alert that is dropped therefore shows as a queue that did not change, and one that replaces
// another as a queue that did not grow.
TEST_F(AlertPolicyTest, PlacementTable)
{
    const struct
    {
        const char *name;
        QStringList before; // raised first, in order
        QString raised;
        QStringList queue;
    } rows[] = {
        {"import while an import shows", {AlertType::ImportingPhotos}, AlertType::ImportingPhotos, {"ImportingPhotos"}},
        {"import goes in front of sharing",
         {AlertType::SharingPhotos},
         AlertType::ImportingPhotos,
         {"ImportingPhotos", "SharingPhotos"}},
        {"detection takes over from the import",
         {AlertType::ImportingPhotos},
         AlertType::DetectingFaces,
         {"DetectingFaces"}},
        {"detection goes in front of a result",
         {AlertType::SharingPhotosSucceeded},
         AlertType::DetectingFaces,
         {"DetectingFaces", "SharingPhotosSucceeded"}},
        {"found faces without detection", {}, AlertType::FoundFaces, {}},
        {"found faces replaces detection", {AlertType::DetectingFaces}, AlertType::FoundFaces, {"FoundFaces"}},
        {"undo offer dropped while progress shows",
         {AlertType::ImportingPhotos},
         AlertType::MergeTagsUndo,
         {"ImportingPhotos"}},
        {"undo offer replaces another", {AlertType::MergeTagsUndo}, AlertType::UntagPhotosUndo, {"UntagPhotosUndo"}},
        {"sharing failure in front of a worker",
         {AlertType::ImportingPhotos},
         AlertType::SharingPhotosFailed,
         {"SharingPhotosFailed", "ImportingPhotos"}},
        {"sharing failure replaces a result",
         {AlertType::FinishedTagging},
         AlertType::SharingUnableToConnect,
         {"SharingUnableToConnect"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh shell. The calls stay paired because the framework has already run
        // SetUp before the body and runs TearDown after the last row.
        TearDown();
        SetUp();
        for (const QString &type : row.before)
            show(type);
        show(row.raised);
        EXPECT_EQ(queue(), row.queue);
    }
}

// The found-faces alert is raised without a count of its own, so the number in its text can only
// come from the detection bar that it replaces.
TEST_F(AlertPolicyTest, FoundFacesCountsTheDetectionBarsFaces)
{
    const struct
    {
        qint64 faces;
        QString text;
    } rows[] = {{0, "No faces detected :("}, {1, "Detected 1 face!"}, {7, "Detected 7 faces!"}};
    for (const auto &row : rows) {
        show(AlertType::DetectingFaces, {{AlertKey::NumberOfDetectedFaces, row.faces}});
        show(AlertType::FoundFaces);
        EXPECT_EQ(currentView()->text(), row.text);
        EXPECT_EQ(controller->alertBarController()->currentAlertBar()->timeout(), 1.5);
        // Empties the queue, so that the next row's detection bar starts without a result bar
        // beside it.
        controller->closeAlertsOfSpecificAlertType(AlertType::FoundFaces);
    }
}

TEST_F(AlertPolicyTest, CancelSetsTheWorkersFlagAndLeavesTheBar)
{
    // The test keeps its own pointer to the extra info, because the button's effect is read from
    // that shared object and not from the bar.
    auto extra = std::make_shared<AlertExtraInfo>(QVariantMap {{AlertKey::CancelAction, false}});
    controller->showAlertWithType(AlertType::ImportingPhotos, extra);
    controller->alertBarController()->currentAlertBar()->buttonOneWasPressed();
    EXPECT_TRUE(extra->cancelRequested());
    EXPECT_EQ(queue(), QStringList {"ImportingPhotos"});
    // Compares pointers: the queued record must hold the very object that the worker polls, since
    // a flag set on a copy would never reach it.
    EXPECT_EQ(
        controller->queuedAlertWithSpecificType(AlertType::ImportingPhotos)->userInfo().value<AlertRecord>().extraInfo,
        extra);
}

TEST_F(AlertPolicyTest, UndoOfferUndoesOnceAndClosesAlsoOnAnUndoFromTheMenu)
{
    platform::UndoManager &undo = ObjectManager::sharedManager().undoManager();
    // With grouping by event off, the explicit begin and end make each change an undo step of its
    // own, so one undo raises the count by exactly one.
    undo.setGroupsByEvent(false);
    int undone = 0;
    const auto registerChange = [&] {
        undo.beginUndoGrouping();
        undo.registerUndo(this, [&] { ++undone; });
        undo.endUndoGrouping();
    };
    registerChange();
    show(AlertType::MergeTagsUndo);
    controller->alertBarController()->currentAlertBar()->buttonOneWasPressed();
    // Delivers pending events before the checks, so a close that arrives through the event loop is
    // seen as well.
    QCoreApplication::processEvents();
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(queue().isEmpty());

    registerChange();
    show(AlertType::UntagPhotosUndo);
    // Undoes past the bar, as the menu does. A count of 2 afterwards shows that closing the bar
    // did not undo a second time.
    undo.undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(undone, 2);
    EXPECT_TRUE(queue().isEmpty());
}

// The photo number is total - remaining + 1, held at the total: 10 - 4 + 1 = 7, while 10 - 0 + 1 =
// 11 shows as 10. Progress is the finished share, (10 - 4) / 10 = 0.6.
TEST_F(AlertPolicyTest, SharingProgressCountsPhotos)
{
    const struct
    {
        qint64 total, remaining;
        QString text;
        float progress;
    } rows[] = {{10, 10, "Sharing photo 1 of 10...", 0.0f},
                {10, 4, "Sharing photo 7 of 10...", 0.6f},
                {10, 0, "Sharing photo 10 of 10...", 1.0f}};
    for (const auto &row : rows) {
        show(AlertType::SharingPhotos,
             {{AlertKey::TotalNumberOfPhotosToShare, row.total}, {AlertKey::PhotosToBeShared, row.remaining}});
        EXPECT_EQ(currentView()->text(), row.text);
        EXPECT_FLOAT_EQ(currentView()->progress(), row.progress);
        controller->closeAlertsOfSpecificAlertType(AlertType::SharingPhotos);
    }
    show(AlertType::SharingPhotos, {{AlertKey::TotalNumberOfPhotosToShare, 10}, {AlertKey::PhotosToBeShared, 10}});
    // Adding 5 raises the total to 15 and leaves 10 remaining, so after the update the text counts
    // 15 - 10 + 1 = 6.
    controller->didAddPhotosToShareQueueWhileAlreadySharing(5);
    controller->updateSharingAlertProgressWithAlertBar(controller->alertBarController()->currentAlertBar());
    EXPECT_EQ(currentView()->text(), QStringLiteral("Sharing photo 6 of 15..."));
}

TEST_F(AlertPolicyTest, TheSharingManagersAlertsReachTheAlertBar)
{
    // Goes through the hooks that sharing code calls, then reads the controller's own queue, which
    // shows that both ends are connected.
    SharingShellHooks &hooks = SharingShellHooks::current();
    EXPECT_FALSE(hooks.hasQueuedAlertWithSpecificType(AlertType::SharingPhotos));
    hooks.showAlertWithType(AlertType::SharingPhotos,
                            {{AlertKey::TotalNumberOfPhotosToShare, 4}, {AlertKey::PhotosToBeShared, 4}});
    EXPECT_TRUE(hooks.hasQueuedAlertWithSpecificType(AlertType::SharingPhotos));
    // The total becomes 6 with 4 still remaining, which gives photo 6 - 4 + 1 = 3.
    hooks.didAddPhotosToShareQueueWhileAlreadySharing(2);
    hooks.updateSharingAlertProgress();
    EXPECT_EQ(currentView()->text(), QStringLiteral("Sharing photo 3 of 6..."));
    EXPECT_EQ(queue(), QStringList {QStringLiteral("SharingPhotos")});
}

TEST_F(AlertPolicyTest, TheFirstBarMakesRoomAndTheLastGivesItBack)
{
    controller->showPhotoGridView(); // the breadcrumb bar shows over the grid, not over the first launch's choice
    // The frames are taken before any bar shows, as the reference for both the shrunken and the
    // restored layout.
    const QRectF grid = window->gridPlaces().photoScrollView->frame(),
                 crumb = window->gridPlaces().breadCrumbView->frame();
    const QRectF trash = window->gridPlaces().trashScrollView->frame();
    show(AlertType::ImportingPhotos);
    // The height is read from the live view, so the test holds for any bar height.
    const double h = currentView()->frame().height();
    // Both scroll views keep their top edge and lose h at the bottom, while the breadcrumb bar
    // keeps its size and moves up by h.
    EXPECT_EQ(window->gridPlaces().photoScrollView->frame(), grid.adjusted(0, 0, 0, -h));
    EXPECT_EQ(window->gridPlaces().trashScrollView->frame(), trash.adjusted(0, 0, 0, -h));
    EXPECT_EQ(window->gridPlaces().breadCrumbView->frame(), crumb.translated(0, -h));
    controller->closeAlertsOfSpecificAlertType(AlertType::ImportingPhotos);
    // Compares with the first frames exactly, so an offset left over from opening and closing the
    // bar would show.
    EXPECT_EQ(window->gridPlaces().photoScrollView->frame(), grid);
    EXPECT_EQ(window->gridPlaces().trashScrollView->frame(), trash);
    EXPECT_EQ(window->gridPlaces().breadCrumbView->frame(), crumb);
}
