// The client against the loopback stand-in of the service: signed requests over one pooled connection,
// uploads, and how every fault of the service or the network ends.
#include "SharingTestSupport.h"

#include "ApacheProxy.h"
#include "Box.h"
#include "ConnectionManager.h"
#include "CustomConnectionManager.h"
#include "HttpConnection.h"
#include "HttpReply.h"
#include "ManualClock.h"
#include "NginxProxy.h"
#include "NotificationCenter.h"
#include "Photo.h"
#include "PhotoServiceStandin.h"
#include "PictureFixtures.h"
#include "Tag.h"
#include "TestSupport.h"
#include "VRKBox.h"
#include "VRKIcon.h"
#include "VRKMedia.h"
#include "VRKRequest.h"
#include "VRKResponse.h"
#include "VRKTag.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QSslKey>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <exiv2/exiv2.hpp>

using namespace sharingtest;

namespace web_service_test {

// Loopback answers in milliseconds; the limit only keeps a broken test from hanging.
bool waitFor(const std::function<bool()> &done, int limitMs = 5000)
{
    // The condition is tested before any event is handled, so one that already holds returns at
    // once. After that the loop only turns the event loop in slices of at most 10 ms, which is
    // what moves the client's sockets and handlers on. The limit is looked at only after a failed
    // test, so a result that arrives late in a slice still counts.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Keeps the connection callbacks in the order they came. Tests compare the whole list, so a
// surplus open or a close out of turn fails them as surely as a missing one.
struct EventRecorder : CustomConnectionManager
{
    QStringList events;
    void connectionOpened() override { events << "opened"; }
    void connectionFailed() override { events << "failed"; }
    void connectionClosed() override { events << "closed"; }
};

// Replies posted under one name, and the failure notices.
struct ReplyCatcher
{
    // Both handlers capture this, so a catcher has to stay at its address while it observes. Build
    // it before sending, because a request can fail inside sendRequest itself.
    explicit ReplyCatcher(const QString &name)
    {
        auto &center = platform::NotificationCenter::defaultCenter();
        replyToken = center.addObserver(name, nullptr, [this](const platform::Notification &n) {
            replies.append(n.objectValue.value<std::shared_ptr<VRKResponse>>());
        });
        // The handler ignores which request failed, so the count covers any failure posted while
        // the catcher observes, not only that of the request under its name.
        failToken = center.addObserver(VRKRequest::kStateMachineFailedNotification, nullptr,
                                       [this](const platform::Notification &) { ++failures; });
    }
    QList<std::shared_ptr<VRKResponse>> replies;
    int failures = 0;
    // Declared after the list and the counter, so the tokens are destroyed before the members
    // their handlers write to.
    platform::ObserverToken replyToken;
    platform::ObserverToken failToken;
};

// Red in the top left corner runs to blue in the bottom right, which gives the encoder a picture
// with varying content at exactly the size asked for.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, width, height);
    fill.setColorAt(0, Qt::red);
    fill.setColorAt(1, Qt::blue);
    painter.fillRect(image.rect(), fill);
    return image;
}

class WebServiceTest : public LibraryWebClientTest
{
protected:
    void SetUp() override
    {
        LibraryWebClientTest::SetUp();
        standin.addAccount(QStringLiteral("a@example.org"), QStringLiteral("pw1"));
        ASSERT_TRUE(standin.listen());
        useEndpoint(QStringLiteral("http://127.0.0.1:%1").arg(standin.port()));
        hostKey = ServiceSettings::hostKeyForUrl(ServiceSettings::current().endpoint);
        pool.setManagerForHost(&recorder, hostKey);
    }

    // Each field is a pair of name and value, while setPostValue takes the value first, hence
    // second before first in the loop. Signing comes last, when the command and all the fields are
    // in place.
    std::shared_ptr<VRKRequest> authRequest(const QString &command, const QList<QPair<QString, QString>> &fields = {})
    {
        auto request = VRKRequest::newRequest();
        request->setPostValue(command, QStringLiteral("command"));
        for (const auto &field : fields)
            request->setPostValue(field.second, field.first);
        return VRKObject::signRequest(request);
    }

    // Sends the request under the notification name and waits for its reply or its failure.
    std::shared_ptr<VRKResponse> send(const std::shared_ptr<VRKRequest> &request, ReplyCatcher *catcher = nullptr)
    {
        // A catcher passed in must have been built with this same name, or its reply list never
        // grows and the wait runs to its limit.
        const QString name = QStringLiteral("test_reply_notification");
        ReplyCatcher own(name);
        ReplyCatcher &c = catcher ? *catcher : own;
        request->setFinishedNotification(name);
        // A catcher may already hold earlier replies, so an answer is recognised by growth of the
        // list. With 2 replies before, only a third ends the wait, and that one is returned.
        const int before = c.replies.size();
        pool.sendRequest(request);
        // The error text is watched as well as the failure notice, because a refused connection
        // posts no such notice. The outcome of the wait is dropped on purpose: a failure and a
        // timeout both leave the list as it was and give a null pointer.
        waitFor([&] { return c.replies.size() > before || c.failures > 0 || !request->lastError().isEmpty(); });
        return c.replies.size() > before ? c.replies.last() : nullptr;
    }

    // Signs in through the three account commands and makes the account the records' owner.
    std::shared_ptr<VRKUser> signIn()
    {
        // The ticket number ties the three commands together: it is issued first, bound to the
        // account by the password and then exchanged for the account record. A missing reply
        // leaves the number empty, and the result of the middle command is not looked at, so a
        // failed sign-in shows as a null account at the end. Callers have to check for that.
        auto ticket = send(authRequest(QStringLiteral("auth.request_ticket")));
        const QString number = ticket ? ticket->objects().value(0).text : QString();
        send(authRequest(QStringLiteral("auth.authenticate_user"),
                         {{"ticket", number}, {"email", "a@example.org"}, {"password", "pw1"}}));
        auto redeemed = send(authRequest(QStringLiteral("auth.redeem_ticket"), {{"ticket", number}}));
        auto account = redeemed ? redeemed->firstRecordOfClass<VRKUser>() : nullptr;
        WebMirrorContext::setCurrentUser(account);
        return account;
    }

    PhotoServiceStandin standin {kApiKey, kSecret};
    ConnectionManager pool;
    EventRecorder recorder;
    QString hostKey;
};

TEST_F(WebServiceTest, AccountCommandsAreSignedAndAnswered)
{
    // The first request waits while the connection opens, then goes out.
    auto ticket = send(authRequest(QStringLiteral("auth.request_ticket")));
    ASSERT_TRUE(ticket);
    // One entry means the connection was opened for this request and has been neither closed nor
    // reported as failed since.
    EXPECT_EQ(recorder.events, QStringList {"opened"});
    EXPECT_TRUE(ticket->success());
    const QString number = ticket->objects().value(0).text;
    EXPECT_TRUE(number.startsWith(QLatin1String("TKT")));

    // Redeeming before the password was given gets a proper reply that names the ticket as the
    // error, not a transport failure. That is why the reply itself must be non-null while its
    // success is false.
    auto early = send(authRequest(QStringLiteral("auth.redeem_ticket"), {{"ticket", number}}));
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->success());
    EXPECT_TRUE(early->hasErrorName(QStringLiteral("ticket")));

    // The wrong password must not use up the ticket: the same number is sent again below with the
    // right one and is accepted.
    auto wrong = send(authRequest(QStringLiteral("auth.authenticate_user"),
                                  {{"ticket", number}, {"email", "a@example.org"}, {"password", "nope"}}));
    ASSERT_TRUE(wrong);
    EXPECT_TRUE(wrong->hasErrorName(QStringLiteral("password")));

    auto accepted = send(authRequest(QStringLiteral("auth.authenticate_user"),
                                     {{"ticket", number}, {"email", "a@example.org"}, {"password", "pw1"}}));
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->success());
    // A successful authentication carries no records. The account comes only with the redeemed
    // ticket.
    EXPECT_TRUE(accepted->objects().isEmpty());

    auto redeemed = send(authRequest(QStringLiteral("auth.redeem_ticket"), {{"ticket", number}}));
    ASSERT_TRUE(redeemed);
    const auto account = redeemed->firstRecordOfClass<VRKUser>();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->email(), QLatin1String("a@example.org"));
    EXPECT_FALSE(account->userKey().isEmpty());

    // The refused requests are checked too, so their refusal cannot have come from a bad
    // signature.
    for (const auto &entry : standin.log())
        EXPECT_TRUE(entry.signatureValid) << qPrintable(entry.command);
    // Five requests went out, two of them refused by the service, and all shared the one
    // connection.
    EXPECT_EQ(standin.connectionsAccepted(), 1);
    EXPECT_EQ(pool.waitingRequests(), 0);
}

TEST_F(WebServiceTest, PhotoUploadCarriesItsPictureExifAndFaceBox)
{
    const QString logPath = testsupport::makeTempDir("standin") + QStringLiteral("/requests.log");
    ASSERT_TRUE(standin.setLogFile(logPath));
    ASSERT_TRUE(signIn());
    // The quotation marks in the comment and in the file name are deliberate. The first must be
    // escaped for the metadata text to parse as JSON, the second for the name to survive the
    // upload's form header.
    const QByteArray picture = graphicstest::withMetadata(
        graphicstest::encode(gradient(2000, 1500), "jpeg"), [](Exiv2::ExifData &exif, Exiv2::IptcData &) {
            exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
            exif["Exif.Photo.UserComment"] = "charset=Ascii say \"hi\"";
        });
    const QString path = graphicstest::writeFile(testsupport::makeTempDir("pictures"), "Beach \"1\".jpg", picture);
    auto photo = Photo::createWithPath(path);
    auto media = table->vrkObjectForPhoto(photo);

    auto uploaded = send(media->uploadRequest());
    ASSERT_TRUE(uploaded && uploaded->success());
    // The identifier assigned by the service reaches the local record through this copy. The
    // requests that follow for this media depend on it.
    media->copyDataFrom(*uploaded->firstRecordOfClass<VRKMedia>());
    ASSERT_TRUE(media->hasVrkId());
    // The lookup by service identifier is expected to give the record that came with the reply.
    EXPECT_EQ(table->vrkMediaForVRKId(media->vrkId()), uploaded->firstRecordOfClass<VRKMedia>());

    auto exif = media->exifUploadRequest();
    ASSERT_TRUE(exif);
    ASSERT_TRUE(send(exif));
    ASSERT_EQ(standin.exifTexts().size(), 1);
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(standin.exifTexts().first().toLatin1(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << qPrintable(standin.exifTexts().first());
    EXPECT_FALSE(json.object().isEmpty());

    // The rectangle is in fractions of the picture, not pixels. The left edge of 0.25 comes back
    // from the service below as text with six decimals, 0.250000.
    auto box = Box::createWithFaceScaleRect(QRectF(0.25, 0.5, 0.125, 0.1), photo);
    auto vrkBox = table->vrkObjectForBox(box);
    auto boxed = send(media->connectToBoundingBoxRequest(vrkBox));
    ASSERT_TRUE(boxed && boxed->success());
    vrkBox->copyDataFrom(*boxed->firstRecordOfClass<VRKBox>());
    EXPECT_EQ(vrkBox->x(), QLatin1String("0.250000"));
    EXPECT_EQ(vrkBox->box(), box);
    // The box in the reply has to be linked to the media record of the earlier upload, so
    // references resolve across replies and not only within one.
    EXPECT_EQ(boxed->firstRecordOfClass<VRKBox>()->media(), uploaded->firstRecordOfClass<VRKMedia>());

    // The face image goes up as the icon of a new tag, from the box's current image path.
    auto tag = Tag::create();
    tag->setTagId(photo->objectId() + 100);
    auto vrkTag = table->vrkObjectForTag(tag);
    auto created = send(vrkTag->createTagRequest());
    ASSERT_TRUE(created && created->success());
    vrkTag->copyDataFrom(*created->firstRecordOfClass<VRKTag>());
    // Puts a 90 by 120 picture at the very path the box reports, so that the icon upload has a
    // file to read. Its size is recognised again in the log below. The returned path being
    // non-empty is the sign that it was written.
    ASSERT_TRUE(graphicstest::writeFile(QFileInfo(box->imagePath()).path(), QFileInfo(box->imagePath()).fileName(),
                                        graphicstest::encode(gradient(90, 120), "jpeg"))
                    .size());
    auto icon = table->vrkObjectForBoxAndTag(box, tag);
    auto iconReply = send(icon->addIconForTagRequest());
    ASSERT_TRUE(iconReply && iconReply->success());
    icon->copyDataFrom(*iconReply->firstRecordOfClass<VRKIcon>());
    // Once the icon has taken over the data of the reply, no further request is offered, which
    // keeps the same icon from being added twice.
    EXPECT_FALSE(icon->addIconForTagRequest());

    const auto &log = standin.log();
    QStringList commands;
    for (const auto &entry : log) {
        commands << entry.command;
        EXPECT_TRUE(entry.signatureValid) << qPrintable(entry.command);
    }
    // The first three entries are the sign-in commands. That also fixes the indexes used below: 3
    // is the photo upload and 7 the icon upload.
    EXPECT_EQ(
        commands.mid(3),
        (QStringList {"media.upload", "media.exif_upload", "media.create_bounding_box", "tag.create", "tag.add_icon"}));
    const auto &upload = log[3];
    ASSERT_EQ(upload.files.size(), 1);
    EXPECT_EQ(upload.files[0].fieldName, QLatin1String("Filedata"));
    EXPECT_EQ(upload.files[0].fileName, QLatin1String("Beach \"1\".jpg"));
    // The 2000 by 1500 picture is sent reduced by 0.64: 2000 becomes 1280 and 1500 becomes 960, so
    // the proportions are kept.
    EXPECT_EQ(upload.files[0].pixels, QSize(1280, 960));
    EXPECT_EQ(log[7].files.value(0).pixels, QSize(90, 120));
    // Only a bare file name may go out with the icon, no local folder.
    EXPECT_FALSE(log[7].files.value(0).fileName.contains(u'/'));
    EXPECT_EQ(standin.connectionsAccepted(), 1);

    // The log file: a line per request, with the account it acted for and the photo's size in bytes.
    QFile logFile(logPath);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString account = QStringLiteral(" a@example.org");
    // The ticket request has a dash because no account is known yet. From the authentication on
    // the account is named, and only media.upload adds a byte count, although tag.add_icon carries
    // a file as well.
    EXPECT_EQ(QString::fromUtf8(logFile.readAll()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList {"auth.request_ticket -", "auth.authenticate_user" + account, "auth.redeem_ticket" + account,
                            "media.upload" + account + u' ' + QString::number(upload.files[0].bytes),
                            "media.exif_upload" + account, "media.create_bounding_box" + account,
                            "tag.create" + account, "tag.add_icon" + account}));
}

TEST_F(WebServiceTest, EveryFaultEndsTheRequestAndLeavesThePoolSound)
{
    // One fault and the way it must end: whether a reply is posted, whether that reply counts as a
    // success, how many failure notices there are, and the exact connection events. Where no reply
    // is expected, success is not looked at.
    struct Case
    {
        const char *what;
        std::function<void(PhotoServiceStandin &)> fault;
        bool reply;
        bool success;
        int failures;
        QStringList events;
    };
    const QString command = QStringLiteral("auth.request_ticket");
    // Two kinds of ending are told apart. An answer that arrives whole but is unusable is posted
    // as an unsuccessful reply and the connection stays open, while an HTTP error status or a cut
    // body gives a failure notice and no reply. A refused connection gives neither, only the
    // failed event.
    const Case cases[] = {
        {"HTTP 500", [&](auto &s) { s.setHttpStatusForCommand(command, 500); }, false, false, 1, {"opened"}},
        {"status fail", [&](auto &s) { s.setFailureForCommand(command, {"api_key"}); }, true, false, 0, {"opened"}},
        {"not XML", [&](auto &s) { s.setRawReplyForCommand(command, "<html><p>oops"); }, true, false, 0, {"opened"}},
        {"huge",
         [&](auto &s) {
             // 17 << 20 is 17825792 bytes, or 17 MiB, of blanks inside an otherwise well-formed
             // success answer. It must still come out as unsuccessful, so size alone decides here.
             s.setRawReplyForCommand(command, "<rsp status=\"success\">" + QByteArray(17 << 20, ' ') + "</rsp>");
         },
         true,
         false,
         0,
         {"opened"}},
        {"cut mid-body", [&](auto &s) { s.setCutReplyForCommand(command); }, false, false, 1, {"opened", "closed"}},
        {"closed after the reply", [&](auto &s) { s.setCloseAfterRequests(1); }, true, true, 0, {"opened", "closed"}},
        {"delayed", [&](auto &s) { s.setReplyDelay(30); }, true, true, 0, {"opened"}},
        {"refused", [&](auto &s) { s.setRefuseConnections(true); }, false, false, 0, {"failed"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new pool for each case starts with no connection, so its event list begins empty and
        // nothing left by the previous fault can affect the next.
        ConnectionManager fresh;
        EventRecorder events;
        fresh.setManagerForHost(&events, hostKey);
        standin.clearFaults();
        c.fault(standin);
        ReplyCatcher catcher(QStringLiteral("fault_reply"));
        auto request = authRequest(command);
        request->setFinishedNotification(QStringLiteral("fault_reply"));
        fresh.sendRequest(request);
        // A generous limit: the huge reply takes a while on a busy machine, and a wait ends when it is done.
        ASSERT_TRUE(waitFor(
            [&] { return !catcher.replies.isEmpty() || catcher.failures || !events.events.filter("failed").isEmpty(); },
            30000));
        // Let a close that follows the reply arrive.
        waitFor([&] { return events.events.size() >= c.events.size(); }, 1000);
        EXPECT_EQ(!catcher.replies.isEmpty(), c.reply);
        if (!catcher.replies.isEmpty()) {
            EXPECT_EQ(catcher.replies.first()->success(), c.success);
        }
        EXPECT_EQ(catcher.failures, c.failures);
        EXPECT_EQ(events.events, c.events);
        // Neither count may keep a trace of the failed request, or the pool would go on treating
        // it as outstanding.
        EXPECT_EQ(fresh.waitingRequests(), 0);
        EXPECT_EQ(fresh.pendingRequests(hostKey), 0);

        // The next request starts again from a sound state.
        standin.clearFaults();
        // Sent through the same pool after the fault is lifted. After a cut body, a close or a
        // refusal this shows that the pool opens a new connection by itself.
        auto again = authRequest(command);
        again->setFinishedNotification(QStringLiteral("fault_reply"));
        const int before = catcher.replies.size();
        fresh.sendRequest(again);
        EXPECT_TRUE(waitFor([&] { return catcher.replies.size() > before; }));
        EXPECT_TRUE(catcher.replies.last()->success());
    }
}

TEST_F(WebServiceTest, SilentServiceTimesOutWithoutRealWaiting)
{
    platform::ManualClock clock;
    // The clock is installed before the request is sent, so its timeout runs on manual time. The
    // wait helper measures with its own elapsed timer and is not held up by it.
    platform::ManualClock::Installer installed(clock);
    pool.setRequestTimeout(120);
    standin.setNoReplyForCommand(QStringLiteral("auth.request_ticket"));
    ReplyCatcher catcher(QStringLiteral("silent"));
    auto request = authRequest(QStringLiteral("auth.request_ticket"));
    request->setFinishedNotification(QStringLiteral("silent"));
    pool.sendRequest(request);
    ASSERT_TRUE(waitFor([&] { return standin.log().size() == 1; }));
    // 119 is one short of the timeout of 120 and must change nothing. Two more make 121, just past
    // it. The checks follow without turning the event loop, so the expiry has to take effect
    // within advance.
    clock.advance(119);
    EXPECT_TRUE(request->lastError().isEmpty());
    clock.advance(2);
    EXPECT_TRUE(request->lastError().contains(QLatin1String("did not answer"))) << qPrintable(request->lastError());
    EXPECT_EQ(recorder.events, (QStringList {"opened", "failed", "closed"}));
    EXPECT_EQ(pool.waitingRequests(), 0);
}

TEST_F(WebServiceTest, ForgottenIdentifiersAndTheCrashEndpoint)
{
    ASSERT_TRUE(signIn());
    auto vrkTag = std::make_shared<VRKTag>();
    auto created = send(vrkTag->createTagRequest());
    ASSERT_TRUE(created && created->success());
    vrkTag->copyDataFrom(*created->firstRecordOfClass<VRKTag>());
    // The same question is answered successfully before the tag is forgotten, so the later error
    // can only come from the forgetting.
    auto known = send(vrkTag->getInfoRequest());
    ASSERT_TRUE(known && known->success());
    standin.forgetTag(vrkTag->vrkId());
    auto forgotten = send(vrkTag->getInfoRequest());
    ASSERT_TRUE(forgotten);
    EXPECT_FALSE(forgotten->success());
    EXPECT_TRUE(forgotten->hasErrorName(QStringLiteral("tag_id")));

    // A plain HttpRequest, unsigned and with no notification name, so the test watches the request
    // for its response. It still travels through the same pool as the signed commands.
    auto crash = std::make_shared<HttpRequest>(ServiceSettings::current().endpointText() + "/desktop/crash/");
    crash->setPostValue(QStringLiteral("log text"), QStringLiteral("crashlog"));
    pool.sendRequest(crash);
    ASSERT_TRUE(waitFor([&] { return bool(crash->response()); }));
    EXPECT_EQ(crash->response()->response()->code, 200);
    // The body is form-encoded with the space as %20, not as a plus sign.
    EXPECT_EQ(standin.crashReports().value(0), QByteArray("crashlog=log%20text"));
    standin.setCrashStatus(500);
    auto failing = std::make_shared<HttpRequest>(ServiceSettings::current().endpointText() + "/desktop/crash/");
    pool.sendRequest(failing);
    // Unlike a service command, for which status 500 ends in a failure notice, a plain request
    // still gets its response, and the caller has to judge the status code.
    ASSERT_TRUE(waitFor([&] { return bool(failing->response()); }));
    EXPECT_FALSE(HttpRequest::isHttpStatusCodeSuccess(failing->response()->response()->code));
}

TEST_F(WebServiceTest, CertificateForAnotherHostIsRefused)
{
    QFile certFile(testsupport::fixturePath(QStringLiteral("sharing/standin-cert.pem")));
    QFile keyFile(testsupport::fixturePath(QStringLiteral("sharing/standin-key.pem")));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(certFile.readAll());
    PhotoServiceStandin secure(kApiKey, kSecret);
    secure.setTlsIdentity(certificate, QSslKey(keyFile.readAll(), QSsl::Rsa));
    ASSERT_TRUE(secure.listen());

    useEndpoint(QStringLiteral("https://127.0.0.1:%1").arg(secure.port()));
    const QString secureKey = ServiceSettings::hostKeyForUrl(ServiceSettings::current().endpoint);
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    trust.setCaCertificates({certificate});
    pool.setSslConfiguration(trust);
    EventRecorder events;
    pool.setManagerForHost(&events, secureKey);
    auto request = authRequest(QStringLiteral("auth.request_ticket"));
    pool.sendRequest(request);
    ASSERT_TRUE(waitFor([&] { return !events.events.isEmpty(); }));
    EXPECT_EQ(events.events, QStringList {"failed"});
    EXPECT_TRUE(request->lastError().contains(QLatin1String("certificate"))) << qPrintable(request->lastError());
    // Nothing was logged, so the signed request was not delivered over the refused connection. The
    // error text must not give the secret away either.
    EXPECT_TRUE(secure.log().isEmpty());
    EXPECT_FALSE(request->lastError().contains(kSecret));
}

TEST_F(WebServiceTest, PlainHttpOnlyToThisMachine)
{
    QString error;
    // Plain http is turned down for a remote host and ftp even for this machine. Accepted are
    // https to a remote host and http to localhost with a port. A refusal is a null result with
    // the reason in the error text.
    EXPECT_FALSE(HttpConnection::create(QUrl(QStringLiteral("http://photos.example.org")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(HttpConnection::create(QUrl(QStringLiteral("ftp://127.0.0.1")), &error));
    EXPECT_TRUE(HttpConnection::create(QUrl(QStringLiteral("https://photos.example.org")), &error));
    EXPECT_TRUE(HttpConnection::create(QUrl(QStringLiteral("http://localhost:8080")), &error));

    // A request for such an endpoint fails at once instead of waiting for a connection that never comes.
    useEndpoint(QStringLiteral("http://photos.example.org"));
    EventRecorder events;
    pool.setManagerForHost(&events, ServiceSettings::hostKeyForUrl(ServiceSettings::current().endpoint));
    auto request = authRequest(QStringLiteral("auth.request_ticket"));
    pool.sendRequest(request);
    // Checked straight after sending, without turning the event loop: the failure is reported from
    // inside sendRequest. Callers must therefore have their observers in place beforehand.
    EXPECT_EQ(events.events, QStringList {"failed"});
    EXPECT_FALSE(request->lastError().isEmpty());
    EXPECT_EQ(pool.pendingRequests(ServiceSettings::hostKeyForUrl(ServiceSettings::current().endpoint)), 0);
}

// An endpoint on this machine's IPv6 address is as usable as one on 127.0.0.1: the pool finds its connection
// again and a real server takes the Host header, address in brackets.
TEST_F(WebServiceTest, SignsInThroughAnIpv6LoopbackEndpoint)
{
    EventRecorder events;
    // nginx from the system on this machine's IPv6 address, in front of the stand-in on 127.0.0.1.
    testsupport::NginxProxy proxy(testsupport::makeTempDir(QStringLiteral("nginx")), standin.port(),
                                  QStringLiteral("75s"), QHostAddress(QHostAddress::LocalHostIPv6));
    // A port of 0 is how the proxy reports that its server did not start, so the test stops here
    // and not in a sign-in that cannot work.
    ASSERT_NE(proxy.port(), 0) << "nginx (installed by scripts/setup) did not start on [::1]";
    useEndpoint(proxy.endpoint());
    EXPECT_EQ(ServiceSettings::current().unavailableText(), QString());
    pool.setManagerForHost(&events, ServiceSettings::hostKeyForUrl(ServiceSettings::current().endpoint));

    const auto account = signIn();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->email(), QLatin1String("a@example.org"));
    // All three commands share one connection. If the bracketed address gave a different host key
    // on lookup, the pool would miss its open connection and this list would differ.
    EXPECT_EQ(events.events, QStringList {"opened"});
    EXPECT_EQ(standin.log().size(), 3);
}

// Apache in front of the stand-in, answering in HTTP/1.0 with bodies that end where their connection ends: the
// sign-in's commands, each sent from the handler of the reply before it as the sharing manager sends them, are
// each answered once, every one on a connection of its own.
TEST_F(WebServiceTest, SignsInThroughAnHttp10ServerWhoseBodiesEndWithTheConnection)
{
    testsupport::ApacheProxy proxy(testsupport::makeTempDir(QStringLiteral("apache")), standin.port());
    ASSERT_NE(proxy.port(), 0) << "Apache (installed by scripts/setup) did not start";
    useEndpoint(proxy.endpoint());
    EventRecorder events;
    pool.setManagerForHost(&events, ServiceSettings::hostKeyForUrl(ServiceSettings::current().endpoint));

    const QString name = QStringLiteral("chained_reply");
    ReplyCatcher catcher(name);
    QString ticket;
    // The number of replies so far selects the next command: 0 asks for the ticket, 1 reads it and
    // authenticates, 2 redeems it, and 3 ends the chain. The ticket lives outside the lambda
    // because step 2 needs it again.
    const auto sendNext = [&] {
        const int step = int(catcher.replies.size());
        if (step == 1)
            ticket = catcher.replies.first()->objects().value(0).text;
        // All three requests are built on every call and only the one for this step is sent, so
        // those built with a ticket that is still empty do no harm.
        const QList<std::shared_ptr<VRKRequest>> steps {
            authRequest(QStringLiteral("auth.request_ticket")),
            authRequest(QStringLiteral("auth.authenticate_user"),
                        {{"ticket", ticket}, {"email", "a@example.org"}, {"password", "pw1"}}),
            authRequest(QStringLiteral("auth.redeem_ticket"), {{"ticket", ticket}}),
        };
        if (step >= steps.size())
            return;
        steps[step]->setFinishedNotification(name);
        pool.sendRequest(steps[step]);
    };
    // Registered after the catcher, so that the reply is counted when the next request goes out.
    const platform::ObserverToken chain = platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [&](const platform::Notification &) { sendNext(); });
    // Only the first command is sent from here. The others go out from inside the notification of
    // the reply before, while the pool may still be busy with the connection that is ending.
    sendNext();
    ASSERT_TRUE(waitFor([&] { return catcher.replies.size() == 3 || catcher.failures > 0; }, 30000));
    EXPECT_EQ(catcher.failures, 0);
    const auto account = catcher.replies.last()->firstRecordOfClass<VRKUser>();
    ASSERT_TRUE(account) << "the ticket was not redeemed";
    EXPECT_EQ(account->email(), QLatin1String("a@example.org"));
    EXPECT_EQ(standin.commands(),
              (QStringList {"auth.request_ticket", "auth.authenticate_user", "auth.redeem_ticket"}));
    // One open per command, since a body that ends with its connection leaves nothing to reuse.
    EXPECT_EQ(events.events.count("opened"), 3);
}

TEST_F(WebServiceTest, StandinProgramPrintsItsPortAndAnswers)
{
    QProcess program;
    const QString logPath = testsupport::makeTempDir("standin") + QStringLiteral("/requests.log");
    // Port 0 lets the system choose a free one, so the program has to print its choice as the
    // first line before the test can address it.
    program.start(QStringLiteral(STANDIN_PROGRAM),
                  {"--port", "0", "--print-port", "--api-key", kApiKey, "--secret", kSecret, "--log", logPath});
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return program.canReadLine(); }));
    bool ok = false;
    const int port = program.readLine().trimmed().toInt(&ok);
    ASSERT_TRUE(ok && port > 0);

    useEndpoint(QStringLiteral("http://127.0.0.1:%1").arg(port));
    auto ticket = send(authRequest(QStringLiteral("auth.request_ticket")));
    // Stopped before the reply is checked, so that a failed check does not leave the program
    // running. A kill gives it no chance to flush, so the log line read below must have been
    // written out by then.
    program.kill();
    program.waitForFinished(5000);
    ASSERT_TRUE(ticket);
    EXPECT_TRUE(ticket->success());
    EXPECT_TRUE(ticket->objects().value(0).text.startsWith(QLatin1String("TKT")));
    QFile logFile(logPath);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(logFile.readAll(), QByteArray("auth.request_ticket -\n"));
}

} // namespace web_service_test
