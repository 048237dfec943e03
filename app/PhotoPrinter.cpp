#include "PhotoPrinter.h"

#include <AlertPanel.h>
#include <ImageSource.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

QString printTr(const char *text)
{
    return QCoreApplication::translate("PhotoPrinter", text);
}

QString printedName(Photo &photo)
{
    const QString name = photo.lastKnownImageFileName();
    return name.isEmpty() ? QFileInfo(photo.imagePath()).fileName() : name;
}

} // namespace

QImage PhotoPrinter::pictureAsShown(Photo &photo, int maxPixelSize, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QImage();
    };
    if (!photo.imageExists())
        return fail(printTr("the picture file cannot be found"));
    QString why;
    const platform::ImageSource source = platform::ImageSource::createWithPath(photo.imagePath(), &why);
    if (!source)
        return fail(why);
    const QImage decoded = source.createThumbnail(maxPixelSize, &why);
    if (decoded.isNull())
        return fail(why);
    // The still views draw the file's colours converted to sRGB, turned clockwise by the photo's rotation.
    const QImage colours = platform::ImageSource::convertedToSRGB(decoded);
    if (photo.rotation() == 0)
        return colours;
    QTransform turn;
    turn.rotate(photo.directionInDegrees());
    return colours.transformed(turn, Qt::SmoothTransformation);
}

PhotoPrinter::Result PhotoPrinter::print(QPrinter &printer, const QList<PhotoPtr> &photos)
{
    Result result;
    QPainter painter;
    // The page's printable area in the printer's pixels. No picture is decoded larger than the page takes at
    // 300 pixels an inch, what photo printers resolve; a smaller one is drawn larger.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double perPrinterPixel = std::min(1.0, PixelsPerInch / std::max(1, printer.resolution()));
    const int longest = int(std::ceil(std::max(page.width(), page.height()) * perPrinterPixel));
    for (const PhotoPtr &photo : photos) {
        if (!photo)
            continue;
        QString why;
        const QImage picture = pictureAsShown(*photo, longest, &why);
        if (picture.isNull()) {
            result.unreadable << printedName(*photo) + QStringLiteral(": ") + why;
            continue;
        }
        // The job starts with the first picture that could be read, so that nothing is printed when none can.
        if (!painter.isActive()) {
            if (!painter.begin(&printer)) {
                result.error = printer.outputFileName().isEmpty()
                    ? printTr("The printer did not take the job.")
                    : printTr("The file %1 cannot be written.").arg(printer.outputFileName());
                return result;
            }
        } else if (!printer.newPage()) {
            result.error = printTr("The printer did not take the next page.");
            break;
        }
        const QSizeF fitted = QSizeF(picture.size()).scaled(page.size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF((page.width() - fitted.width()) / 2, (page.height() - fitted.height()) / 2),
                            fitted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture);
        ++result.printed;
    }
    if (painter.isActive() && !painter.end() && result.error.isEmpty())
        result.error = printTr("The printer did not finish the job.");
    return result;
}

QString PhotoPrinter::problemText(const Result &result, int asked)
{
    QStringList lines;
    if (!result.error.isEmpty())
        lines << result.error;
    if (!result.unreadable.isEmpty()) {
        lines
            << (result.printed == 0
                    ? printTr("No photo could be printed:")
                    : printTr("%1 of %2 photos were printed; these could not be read:").arg(result.printed).arg(asked));
        lines << result.unreadable;
    }
    return lines.join(u'\n');
}

void PhotoPrinter::printWithDialog(const QList<PhotoPtr> &photos, QWidget *parent)
{
    if (photos.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(photos.size() == 1 ? printedName(*photos.first()) : printTr("Photos"));
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(printTr("Print"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const Result result = print(printer, photos);
    const QString problem = problemText(result, int(photos.size()));
    if (problem.isEmpty())
        return;
    platform::AlertPanel alert;
    alert.setAlertStyle(platform::AlertPanel::WarningAlertStyle);
    alert.setMessageText(result.printed == 0 ? printTr("The photos were not printed")
                                             : printTr("Some photos were not printed"));
    alert.setInformativeText(problem);
    alert.addButtonWithTitle(printTr("OK"));
    alert.runModal();
}
