#include "BenchCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

// The high-water mark of this process image (VmHWM). Not getrusage's maximum: that one keeps, across the
// exec of a child, the size of the parent it was forked from.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

namespace {

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("unknown");
}

} // namespace

// libraryio_bench [thumbnails|library|all] [scale]
// scale 1.0 is the full size: a store of 100,000 thumbnails, a library of 100,000 photos, 300,000 boxes and
// 2,000 tags; scale 10 is a library of a million photos.
// The children: "save DIR PHOTOS BOXES TAGS" builds a library and saves it, "open DIR" opens a saved one (with
// whatever its journal holds), "journal DIR EDITS" makes edits one by one through the journal.
// With LIBRARYIO_KEEP set the folder stays, so that "libraryio_bench open DIR" can run again alone, under a
// profiler. The exit status is 1 when any phase failed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("all");
    if (what == QLatin1String("open") && argc > 2)
        return benchOpenLibrary(QString::fromLocal8Bit(argv[2]));
    if (what == QLatin1String("journal") && argc > 3)
        return benchJournalEdits(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (what == QLatin1String("save") && argc > 5)
        return benchSaveLibrary(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                                std::atoi(argv[5]));
    const double scale = argc > 2 ? QString::fromLocal8Bit(argv[2]).toDouble() : 1.0;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/libraryio-XXXXXX"));
    if (qEnvironmentVariableIsSet("LIBRARYIO_KEEP")) { // for profiling the open: "libraryio_bench open DIR"
        dir.setAutoRemove(false);
        std::printf("library kept in %s\n", qPrintable(dir.path()));
    }
    std::printf("load average %s\n", qPrintable(loadAverage()));
    int status = 0;
    if (what == QLatin1String("thumbnails") || what == QLatin1String("all"))
        benchThumbnailReads(dir.path(), int(100000 * scale), 10000);
    if (what == QLatin1String("library") || what == QLatin1String("all"))
        status |= benchLibraryArchive(dir.path(), int(100000 * scale), int(300000 * scale), int(2000 * scale));
    std::printf("load average %s\n", qPrintable(loadAverage()));
    return status;
}
