#pragma once

#include <Photo.h>

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

// Prints photos as the program shows them: one photo a page, fitted to the page and centred, turned as the user
// turned it and in the colours the still views draw (the file's colour profile converted to sRGB).
class PhotoPrinter
{
public:
    static constexpr double PixelsPerInch = 300;

    struct Result
    {
        int printed = 0;
        QStringList unreadable; // "NAME: why", one for each photo left out
        QString error; // the printer or the output file refused the job
    };

    // The picture as the single view shows it, at most `maxPixelSize` on its longer side (0: full size). Null, with
    // the reason, when the file cannot be found or read.
    static QImage pictureAsShown(Photo &photo, int maxPixelSize, QString *error = nullptr);
    // Prints what can be read of `photos` on `printer`; nothing is printed when none can be read.
    static Result print(QPrinter &printer, const QList<PhotoPtr> &photos);
    // The desktop's print dialog for the photos (a printer or a PDF file), then the job; a cancelled dialog prints
    // nothing, and photos left out or a job that failed are said in an alert over `parent`.
    static void printWithDialog(const QList<PhotoPtr> &photos, QWidget *parent);
    // What the alert after a job says; empty when everything printed.
    static QString problemText(const Result &result, int asked);
};
