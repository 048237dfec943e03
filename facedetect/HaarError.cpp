/*
 * Fills in and formats the failure record that the detector's functions pass along.
 */
#include "HaarError.h"

QString HaarError::toString() const
{
    return QStringLiteral("%1 (%2) in %3, file %4, line %5").arg(message).arg(status).arg(function, file).arg(line);
}

void reportHaarError(HaarError *error, int status, const char *function, const QString &message, int line)
{
    // Only status decides, so a report with status 0 would not block a later one.
    if (!error || error->failed())
        return;
    error->status = status;
    error->function = QString::fromLatin1(function);
    error->message = message;
    error->file = QStringLiteral("HaarObjectDetection");
    error->line = line;
}
