// Encodes and decodes a keyed archive of 100,000 small records holding 300,000 references (identifier
// arrays, as the library stores them), and compares with libplist's bare parse and write of the same XML.
//
//   archive_bench [--records N] [--runs N] [FOLDER]   runs every phase in a process of its own and prints
//                                                      the table (100,000 records, best of 3 runs)
//   archive_bench PHASE FILE [RECORDS]                 one phase: encode, decode, plist-parse, plist-write
//
// Each phase runs in its own process so that its peak memory (getrusage) is its own.
#include "Codable.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <plist/plist.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

// A phase's process gets this as its third argument; decode checks the file against it, so it must
// equal the count the file was encoded with.
int recordCount = 100000; // --records N
constexpr int kReferencesPerRecord = 3;

// The record that goes through the archive. Both coder methods must use the same keys and types,
// and className() must match the name decodePhase registers.
class BenchRecord : public platform::Codable
{
public:
    double objectId = 0;
    QString name;
    double date = 0;
    int rating = 0;
    QVariantList references;

    QString className() const override { return QStringLiteral("BenchRecord"); }
    void encodeWithCoder(platform::KeyedArchiver &c) const override
    {
        c.encodeDouble(objectId, QStringLiteral("objectId"));
        c.encodeString(name, QStringLiteral("name"));
        c.encodeDouble(date, QStringLiteral("date"));
        c.encodeInt32(rating, QStringLiteral("rating"));
        c.encodeObject(references, QStringLiteral("boxesXYZIds"));
    }
    void initWithCoder(platform::KeyedUnarchiver &c) override
    {
        objectId = c.decodeDouble(QStringLiteral("objectId"));
        name = c.decodeString(QStringLiteral("name"));
        date = c.decodeDouble(QStringLiteral("date"));
        rating = c.decodeInt32(QStringLiteral("rating"));
        references = c.decodeArray(QStringLiteral("boxesXYZIds"));
    }
};

// On Linux ru_maxrss is in kilobytes and is the highest value since the process started, so it
// includes what a phase used before its clock started.
long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// User plus system time of the whole process: 1 s 500,000 µs of user and 0 s 250,000 µs of system
// time give 1.75.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double g_cpuAtStart = 0;

// Starts processor and wall time together; report() measures both from here, so a phase does its
// untimed preparation before this call.
void startClock(QElapsedTimer &timer)
{
    g_cpuAtStart = cpuSeconds();
    timer.start();
}

// One line for the parent: wall seconds, processor seconds, peak kilobytes, a count that proves the work.
void report(const QElapsedTimer &timer, qint64 count)
{
    std::printf("%.3f %.3f %ld %lld\n", timer.nsecsElapsed() / 1e9, cpuSeconds() - g_cpuAtStart, peakKilobytes(),
                static_cast<long long>(count));
}

// Builds the records off the clock, then times the encoding together with the writing of the file.
// The count reported is the file's size in bytes.
int encodePhase(const QString &path)
{
    QVariantList records;
    records.reserve(recordCount);
    for (int i = 0; i < recordCount; ++i) {
        auto record = std::make_shared<BenchRecord>();
        record->objectId = i;
        record->name = QStringLiteral("IMG_%1.JPG").arg(i);
        record->date = 1.2e9 + i * 61.25;
        record->rating = i % 4;
        // Spreads the references over the ids; the remainder keeps them below recordCount. With
        // 100,000 records, record 1 refers to 7919, 12648 and 17377.
        for (int r = 0; r < kReferencesPerRecord; ++r)
            record->references.append(double((i * 7919 + r * 104729) % recordCount));
        records.append(platform::objectVariant(record));
    }
    QElapsedTimer timer;
    startClock(timer);
    QString error;
    if (!platform::KeyedArchiver::archiveRootObjectToFile(records, path, &error)) {
        std::fprintf(stderr, "encode failed: %s\n", qPrintable(error));
        return 1;
    }
    report(timer, QFile(path).size());
    return 0;
}

int decodePhase(const QString &path)
{
    // Must come before the unarchiving, which needs the class name to find the type to create.
    platform::registerCodableClass<BenchRecord>(QStringLiteral("BenchRecord"));
    QElapsedTimer timer;
    startClock(timer);
    QString error;
    const QVariant root = platform::KeyedUnarchiver::unarchiveObjectWithFile(path, &error);
    const QVariantList records = root.toList();
    qint64 references = 0;
    // A record that does not come back as a BenchRecord adds nothing, so the total falls short of
    // three for each record and the phase fails. The clock still runs during this count.
    for (const QVariant &v : records)
        if (auto record = platform::objectFromVariant<BenchRecord>(v))
            references += record->references.size();
    if (records.size() != recordCount || references != qint64(recordCount) * kReferencesPerRecord) {
        std::fprintf(stderr, "decode failed: %s\n", qPrintable(error));
        return 1;
    }
    report(timer, references);
    return 0;
}

// Reading the file is timed along with the parsing, as it is in decodePhase, so that the two
// compare. The tree is freed after the report and costs no measured time.
int plistParsePhase(const QString &path)
{
    QElapsedTimer timer;
    startClock(timer);
    QByteArray bytes;
    if (!platform::readWholeFile(path, bytes))
        return 1;
    plist_t root = nullptr;
    plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return 1;
    report(timer, plist_dict_get_size(root));
    plist_free(root);
    return 0;
}

// Parses the archive off the clock to have a tree to write; the time covers turning it into XML
// and writing that out. The peak memory still includes the parsing.
int plistWritePhase(const QString &path)
{
    QByteArray bytes;
    if (!platform::readWholeFile(path, bytes))
        return 1;
    plist_t root = nullptr;
    plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
    bytes.clear();
    if (!root)
        return 1;
    QElapsedTimer timer;
    startClock(timer);
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // A file of its own beside the archive: the archive must stay whole for the next run, which
    // parses it again.
    QFile out(path + QStringLiteral(".libplist"));
    if (!xml || !out.open(QIODevice::WriteOnly) || out.write(xml, length) != qint64(length))
        return 1;
    // Closed before the report, so that flushing the buffered output counts as writing.
    out.close();
    report(timer, length);
    plist_to_xml_free(xml);
    plist_free(root);
    return 0;
}

struct Result
{
    // Starts above any real time so that the first run's figure replaces it in std::min.
    double seconds = 1e300;
    double cpu = 1e300;
    long kilobytes = 0;
    bool ok = false;
};

// The best of several runs: the machine may be busy with other work.
Result runPhase(const QString &phase, const QString &file, int runs)
{
    Result best;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        // Errors go straight to the user's terminal, which leaves standard output with just the
        // report line to be parsed below.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {phase, file, QString::number(recordCount)});
        child.waitForFinished(-1);
        Result result;
        long long count = 0;
        result.ok = child.exitCode() == 0
            && std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf %ld %lld", &result.seconds, &result.cpu,
                           &result.kilobytes, &count)
                == 4;
        // One failed run fails the whole phase, whatever earlier runs measured.
        if (!result.ok)
            return result;
        best.ok = true;
        // Each figure is chosen on its own, so wall and processor time may come from different
        // runs. Times of 2.0, 1.8 and 2.1 s give 1.8, while memory keeps the highest peak.
        best.seconds = std::min(best.seconds, result.seconds);
        best.cpu = std::min(best.cpu, result.cpu);
        best.kilobytes = std::max(best.kilobytes, result.kilobytes);
    }
    return best;
}

int runAll(const QString &folder, int runs)
{
    const QString file = folder + QStringLiteral("/bench.archive");
    // Encoding goes first because the other three phases read the file it leaves.
    const Result encode = runPhase(QStringLiteral("encode"), file, runs);
    const Result decode = runPhase(QStringLiteral("decode"), file, runs);
    const Result parse = runPhase(QStringLiteral("plist-parse"), file, runs);
    const Result write = runPhase(QStringLiteral("plist-write"), file, runs);
    if (!encode.ok || !decode.ok || !parse.ok || !write.ok) {
        std::fprintf(stderr, "a phase failed\n");
        return 1;
    }
    std::printf("archive: %d records, %d references, %.1f MB of XML\n", recordCount, recordCount * kReferencesPerRecord,
                QFile(file).size() / 1e6);
    std::printf("%-28s %9s %9s %10s\n", qPrintable(QStringLiteral("phase (best of %1)").arg(runs)), "wall s", "cpu s",
                "peak MB");
    const auto line = [](const char *name, const Result &r) {
        std::printf("%-28s %9.3f %9.3f %10.1f\n", name, r.seconds, r.cpu, r.kilobytes / 1024.0);
    };
    line("KeyedArchiver encode+write", encode);
    line("libplist write (bare)", write);
    line("KeyedUnarchiver read+decode", decode);
    line("libplist parse (bare)", parse);
    // A ratio below 1 means our code is faster: 0.8 s of decoding against 2.0 s of parsing prints
    // 0.40.
    std::printf("decode / libplist parse: %.2f wall, %.2f cpu (goal <= 0.5)\n", decode.seconds / parse.seconds,
                decode.cpu / parse.cpu);
    std::printf("encode / libplist write: %.2f wall, %.2f cpu (goal <= 1.0)\n", encode.seconds / write.seconds,
                encode.cpu / write.cpu);
    QFile::remove(file);
    QFile::remove(file + QStringLiteral(".libplist"));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const QHash<QString, int (*)(const QString &)> phases {{QStringLiteral("encode"), encodePhase},
                                                           {QStringLiteral("decode"), decodePhase},
                                                           {QStringLiteral("plist-parse"), plistParsePhase},
                                                           {QStringLiteral("plist-write"), plistWritePhase}};
    // This is how runPhase calls the program. A phase name without a file falls through and is
    // taken as a folder.
    if (args.size() >= 3 && phases.contains(args[1])) {
        if (args.size() > 3)
            recordCount = std::max(1, args[3].toInt());
        return phases.value(args[1])(args[2]);
    }
    int runs = 3;
    // The index moves on only past other arguments: removing an option and its number brings the
    // next argument to the same index. From "--runs 5 out", "out" is left at index 1.
    for (qsizetype i = 1; i < args.size();) {
        if (args[i] != QLatin1String("--records") && args[i] != QLatin1String("--runs")) {
            ++i;
            continue;
        }
        bool ok = false;
        // value() gives an empty string past the end, so an option without its number is refused
        // like one with a bad number.
        const int value = args.value(i + 1).toInt(&ok);
        if (!ok || value < 1) {
            std::fprintf(stderr, "%s needs a number of at least 1\n", qPrintable(args[i]));
            return 2;
        }
        (args[i] == QLatin1String("--records") ? recordCount : runs) = value;
        args.remove(i, 2);
    }
    // Exactly one argument left is the folder; otherwise a temporary one is used, removed with its
    // contents when dir goes out of scope.
    if (args.size() == 2)
        return runAll(args[1], runs);
    QTemporaryDir dir;
    return dir.isValid() ? runAll(dir.path(), runs) : 1;
}
