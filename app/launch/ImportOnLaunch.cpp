#include "ImportOnLaunch.h"

#include "AppController.h"
#include "FaceDetectionDriver.h"
#include "ImportReport.h"
#include "MainWindow.h"
#include "WorkerActivity.h"
#include "WorkerLaunchSteps.h"

#include <KXButton.h>
#include <ObjectManager.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

#include <memory>

namespace {

constexpr int ImportPollMilliseconds = 100;
// Set once the import has been asked for (or the library could not be opened).
bool importRequested = false;

// The folder goes where the import panel's choice goes.
void importChosen(AppController &controller, const QStringList &paths)
{
    controller.importPaths(paths, AppController::ImportOrigin::Chosen);
}

// The import panel's answer is the folder; detection and synchronisation run as usual. What an import did goes
// to standard output, once it and its face detection are over.
class FolderLaunchSteps : public WorkerLaunchSteps
{
public:
    FolderLaunchSteps(AppController &controller, QStringList paths)
        : WorkerLaunchSteps(controller)
        , m_paths(std::move(paths))
    { }
    void openImportPanel() override { importChosen(controller(), m_paths); }
    void importEnded(const ImportReport &report) override
    {
        std::printf("%s\n", qPrintable(report.summaryLine()));
        // And what the window shows of the library now: the photos the photo grid holds.
        const long long shown = controller().photoGridCount();
        std::printf("shown: %lld %s in the photo grid\n", shown, shown == 1 ? "photo" : "photos");
        // What came along from other organisers' names, when anything did.
        if (const QString names = report.namesLine(); !names.isEmpty())
            std::printf("%s\n", qPrintable(names));
        std::fflush(stdout);
    }

private:
    QStringList m_paths;
};

} // namespace

void ImportOnLaunch::start(AppController *controller, const QString &folder)
{
    const QStringList paths {QFileInfo(folder).absoluteFilePath()};
    controller->setLaunchSteps(std::make_unique<FolderLaunchSteps>(*controller, paths));
    auto *poll = new QTimer(qApp);
    poll->setInterval(ImportPollMilliseconds);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, controller, paths] {
        switch (controller->startOutcome()) {
        case AppController::StartOutcome::Pending:
            return;
        case AppController::StartOutcome::LibrarySetup:
            controller->setManager(controller->mainWindow()->managedLibraryButton());
            if (!controller->workerActivity()
                     .importing()) // the library had photos in its trash: no panel was asked for
                importChosen(*controller, paths);
            break;
        case AppController::StartOutcome::RestoredView:
            importChosen(*controller, paths);
            break;
        case AppController::StartOutcome::QuitWithoutSaving:
            break;
        }
        importRequested = true;
        poll->stop();
        poll->deleteLater();
    });
    poll->start();
}

bool ImportOnLaunch::finished(AppController *controller)
{
    if (controller->startOutcome() == AppController::StartOutcome::QuitWithoutSaving)
        return true;
    // Its faces described too: what an import brings is complete once they are.
    if (!importRequested || !controller->workerActivity().settled() || controller->faceDetectionDriver().describing())
        return false;
    for (const BoxPtr &box : ObjectManager::sharedManager().boxes())
        if (box->imageBeingCreated())
            return false;
    return true;
}
