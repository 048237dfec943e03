#include "ProgramServices.h"

#include "ImportThumbnails.h"

#include <AlertPanel.h>
#include <FaceDetectionAdapter.h>
#include <MainThread.h>
#include <ModelServices.h>
#include <Seam.h>
#include <ServiceSettings.h>
#include <UserDefaults.h>

#include <QCoreApplication>

#include <cstdio>

namespace {

// A command that reached a service nobody installed did nothing: the user hears so, once per service, on the
// main thread's next turn (the call may come from a worker, or from inside a drawing).
void tellUserOfMissingService(const QString &service)
{
    platform::MainThread::performAsync([service] {
        platform::AlertPanel alert;
        alert.setAlertStyle(platform::AlertPanel::CriticalAlertStyle);
        alert.setMessageText(QCoreApplication::translate("ProgramServices", "Corvane could not do that"));
        alert.setInformativeText(
            QCoreApplication::translate("ProgramServices",
                                        "A part of the program was not started: %1. Please report this.")
                .arg(service));
        alert.addButtonWithTitle(QCoreApplication::translate("ProgramServices", "OK"));
        alert.runModal();
    });
}

} // namespace

void installProgramServices()
{
    // The settings with their registered defaults from the resource "UserDefaults.plist".
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    // Where the photo web service is, from the same defaults; an endpoint that is set but refused is said
    // here as well as in the sharing pane.
    const QString sharingProblem = ServiceSettings::installFromDefaults(defaults);
    if (!sharingProblem.isEmpty() && !ServiceSettings::current().endpoint.isEmpty())
        std::fprintf(stderr, "corvane: %s\n", qPrintable(sharingProblem));
    // The library's archive classes, picture services and value transformers; from here on every required
    // service point insists on being installed (the application controller installs the shell's).
    ModelServices::installProductionServices();
    platform::Seams::setMissingNotifier(&tellUserOfMissingService);
    ImportThumbnails::install();
    FaceDetectionAdapter::install();
}
