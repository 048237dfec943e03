// Draws the program's artwork and makes its sounds into a resource folder: corvane_artwork_generator OUTDIR
#include "Artwork.h"
#include "Sound.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <QThreadPool>

#include <atomic>
#include <cstdio>

namespace {

// Writes every picture and sound into the folder; answers how many could not be written.
int writeResources(const QString &outDir)
{
    int failures = 0;
    for (const Artwork &art : artworkTable()) {
        const QString path = outDir + QLatin1Char('/') + art.name + QLatin1Char('.') + QLatin1String(art.format);
        QSaveFile file(path);
        QImageWriter writer(&file, art.format);
        if (QByteArray(art.format) == "jpg")
            writer.setQuality(90);
        if (!file.open(QIODevice::WriteOnly) || !writer.write(art.draw()) || !file.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
    }
    for (const Sound &sound : soundTable()) {
        const QString path = outDir + QLatin1Char('/') + sound.name + QStringLiteral(".wav");
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(waveFile(sound.make())) < 0 || !file.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
    }
    return failures;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane_artwork_generator OUTDIR\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    // Qt's painter cuts the fills, conversions and scalings of a large picture into pieces for the threads of its
    // global pool, which hand the picture's memory among themselves through locks that a thread-sanitized build
    // cannot follow (Qt is not built for it): every large picture was reported as a race. On a thread of that pool
    // the painter does the whole picture itself, so each picture is drawn by one thread from start to end; the
    // atomic hands the result, and everything the drawing thread made, back to this one.
    std::atomic<int> failures {-1};
    QThreadPool::globalInstance()->start([&] { failures.store(writeResources(outDir), std::memory_order_release); });
    QThreadPool::globalInstance()->waitForDone();
    return failures.load(std::memory_order_acquire) == 0 ? 0 : 1;
}
