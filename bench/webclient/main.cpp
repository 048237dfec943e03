// webclient_bench: sends photo uploads to the loopback stand-in of the web service over one kept-alive
// connection, and has curl post the same bodies the same way.
//
//   webclient_bench [COUNT]            (default 1000)
//
// Phases, each in a process of its own so that its peak memory is its own:
//   prepare  every upload request is built as the program builds it (the picture scaled to the upload
//            size and encoded as JPEG at full quality, the fields signed); the time per photo is shown.
//            The sources are 1280 x 960 JPEGs of about 200 KB; ten distinct ones are used in turn, and
//            the prepared file parts and bodies of those ten are kept on disk.
//   send     the client sends COUNT uploads one after another over one connection, reading each prepared
//            file part from disk, and waits for every reply (also at COUNT / 10, for the memory).
//   curl     curl posts the same bodies over one kept-alive connection (one config file, "next" between
//            the requests).
#include "ConnectionManager.h"
#include "HttpReply.h"
#include "NotificationCenter.h"
#include "ServiceSettings.h"
#include "VRKObject.h"
#include "VRKRequest.h"
#include "VRKResponse.h"
#include "VRKUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <optional>

namespace {

constexpr int kSources = 10;
const QString kApiKey = QStringLiteral("bench-api-key-0123456789abcdef01");
const QString kSecret = QStringLiteral("bench-signing-secret-0123456789a");
const QString kEmail = QStringLiteral("bench@example.org");

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A photo-like picture: smooth colour fields with fine noise, about 200 KB as a JPEG at quality 80.
QImage sourcePicture(int index)
{
    QImage image(1280, 960, QImage::Format_RGB32);
    QRandomGenerator random(quint32(index + 1));
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 1280, 960);
    fill.setColorAt(0, QColor::fromHsv((index * 37) % 360, 160, 220));
    fill.setColorAt(1, QColor::fromHsv((index * 37 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), fill);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 180, 200, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(random.bounded(1280), random.bounded(960)), random.bounded(40, 200),
                            random.bounded(40, 200));
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(24)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
        }
    }
    return image;
}

void useService(int port)
{
    ServiceSettings::setCurrent(
        ServiceSettings {QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), kApiKey, kSecret});
}

// Sends one request through the pool and runs the loop until its reply is posted.
std::shared_ptr<VRKResponse> sendAndWait(ConnectionManager &pool, const std::shared_ptr<VRKRequest> &request)
{
    std::shared_ptr<VRKResponse> reply;
    bool failed = false;
    auto &center = platform::NotificationCenter::defaultCenter();
    auto token = center.addObserver(QStringLiteral("bench_reply"), nullptr, [&](const platform::Notification &n) {
        reply = n.objectValue.value<std::shared_ptr<VRKResponse>>();
    });
    auto failToken = center.addObserver(VRKRequest::kStateMachineFailedNotification, nullptr,
                                        [&](const platform::Notification &) { failed = true; });
    request->setFinishedNotification(QStringLiteral("bench_reply"));
    pool.sendRequest(request);
    while (!reply && !failed && request->lastError().isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return reply;
}

std::shared_ptr<VRKRequest> accountRequest(const QString &command, const QList<QPair<QString, QString>> &fields)
{
    auto request = VRKRequest::newRequest();
    request->setPostValue(command, QStringLiteral("command"));
    for (const auto &field : fields)
        request->setPostValue(field.second, field.first);
    return VRKObject::signRequest(request);
}

// The upload request of one prepared file part, signed for the account.
std::shared_ptr<VRKRequest> uploadRequest(const QString &userId, const QString &userKey)
{
    auto request = VRKRequest::newRequest();
    request->setPostValue(QStringLiteral("media.upload"), QStringLiteral("command"));
    request->setPostValue(userId, QStringLiteral("requester_id"));
    request->setPostValue(userKey, QStringLiteral("user_key"));
    request->setPostValue(QStringLiteral("2"), QStringLiteral("processing_state"));
    request->setPostValue(QStringLiteral("1"), QStringLiteral("is_finished"));
    request->setPostValue(QStringLiteral("xml-short"), QStringLiteral("response_type"));
    return request;
}

int signInAndSave(const QString &folder)
{
    ConnectionManager pool;
    auto ticket = sendAndWait(pool, accountRequest(QStringLiteral("auth.request_ticket"), {}));
    const QString number = ticket ? ticket->objects().value(0).text : QString();
    sendAndWait(pool,
                accountRequest(QStringLiteral("auth.authenticate_user"),
                               {{"ticket", number}, {"email", kEmail}, {"password", "bench"}}));
    auto redeemed = sendAndWait(pool, accountRequest(QStringLiteral("auth.redeem_ticket"), {{"ticket", number}}));
    const auto user = redeemed ? redeemed->firstRecordOfClass<VRKUser>() : nullptr;
    if (!user) {
        std::fprintf(stderr, "webclient_bench: could not sign in to the stand-in\n");
        return 1;
    }
    // The account of the run, for the phases that follow (a bench folder, removed at the end).
    writeFile(folder + "/account", (user->vrkId() + u'\n' + user->userKey()).toUtf8());
    return 0;
}

int prepare(const QString &folder, int count)
{
    const QList<QByteArray> account = readFile(folder + "/account").split('\n');
    for (int i = 0; i < kSources; ++i)
        sourcePicture(i).save(QStringLiteral("%1/source%2.jpg").arg(folder).arg(i), "JPEG", 80);
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        auto request = uploadRequest(QString::fromUtf8(account.value(0)), QString::fromUtf8(account.value(1)));
        if (!request->uploadFile(QStringLiteral("%1/source%2.jpg").arg(folder).arg(i % kSources),
                                 QStringLiteral("Filedata"))) {
            std::fprintf(stderr, "webclient_bench: a source picture cannot be read\n");
            return 1;
        }
        VRKObject::signRequest(request);
        bytes += qint64(request->requestSizeInBytes());
        if (i < kSources) {
            const auto &part = request->ckRequest()->fileParts().first();
            writeFile(QStringLiteral("%1/part%2.jpg").arg(folder).arg(i), part.data);
            writeFile(QStringLiteral("%1/body%2").arg(folder).arg(i), request->ckRequest()->body());
            writeFile(QStringLiteral("%1/type%2").arg(folder).arg(i), request->ckRequest()->contentType());
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    qint64 sourceBytes = 0;
    for (int i = 0; i < kSources; ++i)
        sourceBytes += QFileInfo(QStringLiteral("%1/source%2.jpg").arg(folder).arg(i)).size();
    std::printf(
        "prepare: %d uploads in %.2f s, %.1f ms per photo (sources average %lld KB, file parts average %lld KB), "
        "peak %.0f MB\n",
        count, seconds, seconds * 1000.0 / count, sourceBytes / kSources / 1024, bytes / count / 1024, peakMegabytes());
    return 0;
}

int send(const QString &folder, int count)
{
    const QList<QByteArray> account = readFile(folder + "/account").split('\n');
    ConnectionManager pool;
    // Open the connection first: only the sending is timed.
    sendAndWait(pool, accountRequest(QStringLiteral("auth.request_ticket"), {}));
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        auto request = uploadRequest(QString::fromUtf8(account.value(0)), QString::fromUtf8(account.value(1)));
        request->uploadData(readFile(QStringLiteral("%1/part%2.jpg").arg(folder).arg(i % kSources)),
                            QStringLiteral("source%1.jpg").arg(i % kSources), QStringLiteral("Filedata"));
        VRKObject::signRequest(request);
        bytes += qint64(request->requestSizeInBytes());
        auto reply = sendAndWait(pool, request);
        if (!reply || !reply->success())
            ++failures;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("client: %d uploads in %.3f s: %.1f requests/s, %.1f MB/s of pictures, %d failed, peak %.0f MB\n",
                count, seconds, count / seconds, bytes / seconds / 1e6, failures, peakMegabytes());
    std::printf("seconds=%.6f\n", seconds);
    return failures ? 1 : 0;
}

// What the phase printed after "seconds=", or nothing when the phase failed.
std::optional<QString> runPhase(const QStringList &arguments)
{
    QProcess phase;
    phase.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    phase.start(QCoreApplication::applicationFilePath(), arguments);
    phase.waitForFinished(-1);
    const QString output = QString::fromUtf8(phase.readAllStandardOutput());
    std::fputs(qPrintable(output.section(QStringLiteral("seconds="), 0, 0)), stdout);
    if (phase.exitStatus() != QProcess::NormalExit || phase.exitCode() != 0) {
        std::fprintf(stderr, "webclient_bench: the %s phase failed\n", qPrintable(arguments.value(1)));
        return std::nullopt;
    }
    return output.section(QStringLiteral("seconds="), 1).trimmed();
}

double runCurl(const QString &folder, int port, int count)
{
    QByteArray config;
    for (int i = 0; i < count; ++i) {
        if (i)
            config += "next\n";
        config += "url = \"http://127.0.0.1:" + QByteArray::number(port) + "/api/rest/\"\n";
        config += "data-binary = \"@" + QStringLiteral("%1/body%2").arg(folder).arg(i % kSources).toUtf8() + "\"\n";
        config += "header = \"Content-Type: " + readFile(QStringLiteral("%1/type%2").arg(folder).arg(i % kSources))
            + "\"\n";
        config += "header = \"Expect:\"\n";
        config += "output = \"/dev/null\"\n";
    }
    writeFile(folder + "/curl.config", config);
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {"--silent", "--show-error", "--fail", "--config", folder + "/curl.config"});
    if (!curl.waitForFinished(-1) || curl.exitCode() != 0) {
        std::fprintf(stderr, "webclient_bench: curl failed: %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i)
        bytes += QFileInfo(QStringLiteral("%1/part%2.jpg").arg(folder).arg(i % kSources)).size();
    std::printf("curl:   %d uploads in %.3f s: %.1f requests/s, %.1f MB/s of pictures\n", count, seconds,
                count / seconds, bytes / seconds / 1e6);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 3 && args[0] == QLatin1String("phase")) {
        const QString folder = args.value(2);
        useService(args.value(4).toInt());
        const int count = args.value(3).toInt();
        if (args[1] == QLatin1String("signin"))
            return signInAndSave(folder);
        if (args[1] == QLatin1String("prepare"))
            return prepare(folder, count);
        return send(folder, count);
    }
    const int count = args.isEmpty() ? 1000 : args[0].toInt();
    if (count < kSources) {
        std::fprintf(stderr, "usage: webclient_bench [COUNT >= %d]\n", kSources);
        return 2;
    }

    QTemporaryDir folder;
    QProcess standin;
    standin.start(
        QCoreApplication::applicationDirPath() + "/photo_service_standin",
        {"--port", "0", "--print-port", "--api-key", kApiKey, "--secret", kSecret, "--account", kEmail + ":bench"});
    if (!standin.waitForStarted() || !standin.waitForReadyRead(10000)) {
        std::fprintf(stderr, "webclient_bench: the stand-in did not start\n");
        return 1;
    }
    const QString port = QString::fromLatin1(standin.readLine().trimmed());
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    const QString dir = folder.path();
    std::optional<QString> sent;
    const bool phasesRan = runPhase({"phase", "signin", dir, "0", port})
        && runPhase({"phase", "prepare", dir, QString::number(count), port})
        && runPhase({"phase", "send", dir, QString::number(count / 10), port})
        && (sent = runPhase({"phase", "send", dir, QString::number(count), port}));
    const double client = sent ? sent->toDouble() : 0;
    const double curl = phasesRan ? runCurl(dir, port.toInt(), count) : -1;
    if (client > 0 && curl > 0)
        std::printf("client / curl: %.2f (goal at most 1.5)\n", client / curl);
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    standin.kill();
    standin.waitForFinished();
    return client > 0 && curl > 0 ? 0 : 1;
}
