// kxarchive: looks into keyed archives.
//
//   kxarchive dump FILE          prints the decoded object graph as JSON
//   kxarchive roundtrip IN OUT   decodes IN and writes it again as XML to OUT
//
// No class is registered here, so every classed object is read into a placeholder that keeps its fields:
// the dump shows each object as its class name and its keys, and the round trip writes them back as read.
// An object that is reached more than once is shown in full the first time ("$id") and as a reference
// ("$ref") after that; values (texts, lists, dictionaries) are shown in full at every reference, and the
// whole dump is held to a size in proportion to the file's. The dump is measured before a byte of it is
// written and is never held in memory, so entries that share one another many times over end with an error
// at little cost. A malformed file, or one whose dump would be too large, gives one line saying what is
// wrong and exit status 1.
#include "ToolUsage.h"

#include "ArchiveJsonWriter.h"
#include "ArchivePlaceholder.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <new>

namespace {

using platform::ArchivePlaceholder;

// The dump of a file may be this many times its size (plus a little for the smallest files).
constexpr qint64 kDumpBytesPerFileByte = 32;
constexpr qint64 kDumpBytesOverhead = 1 << 20;

int fail(const QString &message)
{
    std::fprintf(stderr, "kxarchive: %s\n", qPrintable(message.simplified()));
    return 1;
}

// The archive's top level read like an object, so that its keys come back exactly as stored.
bool readTop(const QString &path, ArchivePlaceholder &top, QString &error, qint64 *fileBytes = nullptr)
{
    QByteArray bytes;
    if (!platform::readWholeFile(path, bytes, &error))
        return false;
    if (fileBytes)
        *fileBytes = bytes.size();
    platform::KeyedUnarchiver unarchiver(bytes);
    if (!unarchiver.hasError())
        top.initWithCoder(unarchiver);
    error = unarchiver.errorString();
    return !unarchiver.hasError();
}

int dump(const QString &path)
{
    ArchivePlaceholder top(QStringLiteral("$top"), {});
    QString error;
    qint64 fileBytes = 0;
    if (!readTop(path, top, error, &fileBytes))
        return fail(QStringLiteral("%1: %2").arg(path, error));
    // Measured first, so that a dump too large to make is refused before a byte of it is written.
    const qint64 budget = kDumpBytesPerFileByte * fileBytes + kDumpBytesOverhead;
    ArchiveJsonWriter measure(nullptr, budget);
    if (!measure.writeTop(top))
        return fail(QStringLiteral("%1: its entries refer to one another so often that the dump would pass %2 MB")
                        .arg(path)
                        .arg(budget >> 20));
    ArchiveJsonWriter writer(stdout, budget);
    writer.writeTop(top);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return fail(QStringLiteral("the dump could not be written"));
    return 0;
}

int roundtrip(const QString &in, const QString &out)
{
    ArchivePlaceholder top(QStringLiteral("$top"), {});
    QString error;
    if (!readTop(in, top, error))
        return fail(QStringLiteral("%1: %2").arg(in, error));
    platform::KeyedArchiver archiver;
    top.encodeWithCoder(archiver);
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || !archiver.finishEncoding(file) || !file.commit())
        return fail(
            QStringLiteral("%1: %2").arg(out, archiver.hasError() ? archiver.errorString() : file.errorString()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int answered = answerUsage(argc, argv, "kxarchive dump FILE | kxarchive roundtrip IN OUT"); answered >= 0)
        return answered;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 3 && args[1] == QLatin1String("dump"))
            return dump(args[2]);
        if (args.size() == 4 && args[1] == QLatin1String("roundtrip"))
            return roundtrip(args[2], args[3]);
    } catch (const std::bad_alloc &) {
        return fail(QStringLiteral("%1: there is not enough memory to read it").arg(args.value(2)));
    }
    std::fprintf(stderr, "usage: kxarchive dump FILE\n       kxarchive roundtrip IN OUT\n");
    return 2;
}
