// Draws the program's artwork and makes its sounds into a resource folder: corvane_artwork_generator OUTDIR
#include "Artwork.h"
#include "Sound.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdio>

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
    return failures == 0 ? 0 : 1;
}
