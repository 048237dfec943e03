/*
 * Runs the two name commands and words their results. Reading is handed to the controller's driver
 * and reports through a callback when it is over, while exporting works through the photos in a
 * plain loop before it returns. Both end in the same pair of bars: a summary first, then a second
 * bar only if there is something to explain. The text builders show nothing themselves, so the
 * wording can be checked apart from the work.
 */
#include "NamesFromFilesCommands.h"

#include "AlertRecord.h"
#include "AppController.h"
#include "ImportReport.h"
#include "NamesReadDriver.h"

#include <AlertPanel.h>
#include <NamesFromFiles.h>
#include <ObjectManager.h>
#include <XmpNames.h>

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("NamesFromFilesCommands", text);
}

void showBar(AppController &controller, const QString &type, const QString &text)
{
    auto extra = std::make_shared<AlertExtraInfo>();
    extra->setValue(AlertKey::Message, text);
    controller.showAlertWithType(type, extra);
}

} // namespace

namespace NamesFromFilesCommands {

void readNames(AppController &controller, const QList<std::shared_ptr<Photo>> &photos)
{
    // The callback holds the controller by reference, so the controller has to outlive the
    // reading.
    controller.namesReadDriver().read(photos, [&controller](const NamesReadDriver::Outcome &outcome) {
        showBar(controller, AlertType::NamesFromFiles, readText(outcome));
        if (!outcome.report.nameNotes.isEmpty())
            showBar(controller, AlertType::NamesFromFilesNotes, outcome.report.namesAlertText());
    });
}

QString readText(const NamesReadDriver::Outcome &outcome)
{
    const ImportReport &report = outcome.report;
    const QString faces = report.facesNamed == 1 ? tr("1 face named from the files")
                                                 : tr("%1 faces named from the files").arg(report.facesNamed);
    const QString ratings
        = report.ratingsTaken == 1 ? tr("1 rating taken") : tr("%1 ratings taken").arg(report.ratingsTaken);
    if (!outcome.cancelled)
        return QStringLiteral("%1, %2.").arg(faces, ratings);
    // The two numbers fill %1 and %2 first, then both texts go in with one call, so that nothing
    // inside them is taken for a marker. With 3 of 10 photos read, one face and no rating:
    // "Stopped after 3 of 10 photos: 1 face named from the files, 0 ratings taken."
    return tr("Stopped after %1 of %2 photos: %3, %4.").arg(outcome.read).arg(outcome.photos).arg(faces, ratings);
}

void exportNames(AppController &controller, const QList<std::shared_ptr<Photo>> &photos, bool confirm)
{
    // Nothing selected ends here, before the question and without a bar.
    if (photos.isEmpty())
        return;
    if (confirm) {
        const QString message = photos.size() == 1
            ? tr("Corvane writes a sidecar file beside the selected photo's picture with its named faces, its rating "
                 "and its place, keeping what a sidecar there holds already. The picture itself is not changed.")
            : tr("Corvane writes a sidecar file beside each of the %1 selected photos' pictures with their named "
                 "faces, ratings and places, keeping what a sidecar there holds already. The pictures themselves are "
                 "not changed.")
                  .arg(photos.size());
        // Any answer but the default button leaves before a file is touched.
        if (platform::AlertPanel::runAlertPanel(tr("Export Names to Sidecar Files"), message, tr("Export"),
                                                tr("Cancel"))
            != platform::AlertPanel::DefaultReturn)
            return;
    }
    // Each photo ends up either in this count or in the failures, so the two add up to the number
    // of photos.
    int written = 0;
    QList<std::pair<QString, QString>> failures;
    for (const PhotoPtr &photo : photos) {
        const QString picture = photo->imagePath();
        QString error;
        // The path may be empty here, so the failure is listed under the photo's last known file
        // name instead. Further down, an empty sidecar path is what signals a failed write, and
        // the error text gives the reason.
        if (picture.isEmpty() || !QFileInfo(picture).isFile())
            failures.append({photo->lastKnownImageFileName(), tr("the picture is missing")});
        else if (const QString sidecar = XmpNames::exportSidecar(photo, picture, &error); !sidecar.isEmpty())
            ++written;
        else
            failures.append({QFileInfo(XmpNames::sidecarToWrite(picture)).fileName(), error});
    }
    // When every photo failed, the summary is left out and only the notes bar appears. Five photos
    // with two pictures missing give "Wrote 3 sidecar files." and then the two names.
    if (written > 0 || failures.isEmpty())
        showBar(controller, AlertType::NamesFromFiles, exportedText(written));
    if (!failures.isEmpty())
        showBar(controller, AlertType::NamesFromFilesNotes, notWrittenText(failures));
}

QString exportedText(int written)
{
    return written == 1 ? tr("Wrote 1 sidecar file.") : tr("Wrote %1 sidecar files.").arg(written);
}

QString notWrittenText(const QList<std::pair<QString, QString>> &failures)
{
    QStringList parts;
    // mid() stops at the end of a shorter list. Name and reason go in with one call, so a file
    // name that contains "%2" stays as it is.
    for (const auto &[name, reason] : failures.mid(0, ImportReport::NamedInAlert))
        parts.append(QStringLiteral("%1 (%2)").arg(name, reason));
    QString text = tr("Sidecar files not written: %1").arg(parts.join(QStringLiteral(", ")));
    // The rest is only counted: were the limit 3, five failures would show three names and " and 2
    // more".
    if (failures.size() > ImportReport::NamedInAlert)
        text += tr(" and %1 more").arg(failures.size() - ImportReport::NamedInAlert);
    return text + u'.';
}

} // namespace NamesFromFilesCommands
