// kximage: what the library reads from a picture file and the thumbnail it makes of it.
//   kximage info FILE                 pixel size and property dictionary as JSON
//   kximage thumb FILE MAXSIZE OUT    writes the thumbnail (orientation applied), prints its size
#include "ToolUsage.h"

#include <ImageSource.h>
#include <Utilities.h>

#include <QGuiApplication>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kximage info FILE\n       kximage thumb FILE MAXSIZE OUT\n");
    return 2;
}

// Prints with no newline of its own, because indented JSON from Qt already ends in one. Status 1
// means the file failed; wrong arguments give 2.
int info(const QString &path)
{
    QString error;
    const platform::ImageSource source = platform::ImageSource::createWithPath(path, &error);
    if (!source) {
        std::fprintf(stderr, "kximage: %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    const QJsonObject json = QJsonObject::fromVariantMap(source.properties());
    std::printf("%s", QJsonDocument(json).toJson(QJsonDocument::Indented).constData());
    return 0;
}

int thumb(const QString &path, const QString &maxText, const QString &out)
{
    bool ok = false;
    const int maxSize = maxText.toInt(&ok);
    // Besides positive sizes only -1 is let through: 0, -2 and text such as "12px" all end in the
    // usage message, before the picture is read.
    if (!ok || (maxSize < 1 && maxSize != -1))
        return usage();
    const KXImage image = Utilities::thumbnailFromPath(path, maxSize);
    if (!image.isValid()) {
        std::fprintf(stderr, "kximage: %s: not a readable picture\n", qPrintable(path));
        return 1;
    }
    const QImage pixels = image.toQImage();
    // No format is given, so Qt takes it from the extension of the output name.
    QImageWriter writer(out);
    if (!writer.write(pixels)) {
        std::fprintf(stderr, "kximage: cannot write %s: %s\n", qPrintable(out), qPrintable(writer.errorString()));
        return 1;
    }
    // Printed only after the write succeeded, so a size on stdout means the file was written.
    std::printf("%dx%d\n", pixels.width(), pixels.height());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int answered = answerUsage(argc, argv, "kximage info FILE | kximage thumb FILE MAXSIZE OUT");
        answered >= 0)
        return answered;
    // Has to come before the application object, which picks its platform plugin while it is
    // constructed. The offscreen one needs no display; a value already set is kept, and an empty
    // one counts as unset.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    platform::initializeImageIO();
    // Taken from Qt and not from argv, since Qt removes the options it handles itself and the
    // counts below rely on that. The program name is included, so "info FILE" makes three.
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("info"))
        return info(args[2]);
    if (args.size() == 5 && args[1] == QLatin1String("thumb"))
        return thumb(args[2], args[3], args[4]);
    return usage();
}
