// A person named in place in the tag grid with a contact's name is marked for sharing automatically; whether
// their photos then leave the machine is the user's setting alone. The real program, signed in to the web
// service's stand-in, with the contact in a vCard folder; what reached the service is read from its log.
#include "CommandListing.h"
#include "EndToEndFixture.h"

#include <Box.h>

#include <QFile>

#ifdef STANDIN_PROGRAM
// A namespace of its own: the test files are compiled together.
namespace autosharee2e {

using namespace e2e;

const QString Email = QStringLiteral("ann@example.org");
const QString Password = QStringLiteral("secret1");

class AutomaticSharingEndToEndTest : public OwnDisplayTest
{
protected:
    void SetUp() override
    {
        OwnDisplayTest::SetUp();
        if (IsSkipped())
            return;
        // No keyring on this desktop: the password given at the sign-in lasts for the run.
        sessionBus = QStringLiteral("disabled:");
        standin = std::make_unique<Standin>(root + QStringLiteral("/standin.log"), Email + u':' + Password,
                                            QStringList {QStringLiteral("--api-key"), QStringLiteral("e2e-key"),
                                                         QStringLiteral("--secret"), QStringLiteral("e2e-secret")});
        ASSERT_GT(standin->port(), 0) << "the stand-in did not start";
    }

    void TearDown() override
    {
        stopAll({&program});
        OwnDisplayTest::TearDown();
    }

    // The astronaut's face named "Someone" already; Eileen Park's card, with her address, in the contacts
    // folder; the service, the account and the user's automatic-sharing setting in the settings file.
    void prepare(bool automaticSharing)
    {
        ASSERT_NO_FATAL_FAILURE(importFaces());
        ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
            const TagPtr someone = Tag::create();
            someone->setName(QStringLiteral("Someone"));
            library.addTagToLibrary(someone);
            for (const BoxPtr &box : library.boxes())
                library.addBoxToTag(box, someone);
        }));
        const QString contacts = root + QStringLiteral("/data/contacts");
        QDir().mkpath(contacts);
        QFile card(contacts + QStringLiteral("/eileen.vcf"));
        ASSERT_TRUE(card.open(QIODevice::WriteOnly));
        card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Park;Eileen;;;\r\nFN:Eileen Park\r\n"
                   "EMAIL;TYPE=INTERNET:eileen@example.org\r\nEND:VCARD\r\n");
        card.close();
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setObject(standin->endpoint(), QStringLiteral("VRKServiceEndpoint"));
        settings.setObject(QStringLiteral("e2e-key"), QStringLiteral("VRKServiceAPIKey"));
        settings.setObject(QStringLiteral("e2e-secret"), QStringLiteral("VRKServiceSigningSecret"));
        settings.setBool(true, QStringLiteral("KXCurrentShowTagDetails"));
        if (automaticSharing)
            settings.setBool(true, QStringLiteral("KXPrefGlobalAutoshareCheckBox"));
        ASSERT_TRUE(settings.synchronize());
    }

    // Signs in as the program starts, then names the tag in place: a click under its picture, the contact's
    // name typed and Return.
    void signInAndNameInPlace()
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM),
                      {QStringLiteral("--sign-in"), Email, QStringLiteral("--show"), QStringLiteral("commands:faces")});
        ASSERT_TRUE(program.waitForStarted());
        program.write((Password + u'\n').toUtf8());
        program.closeWriteChannel();
        CommandListing listing;
        ASSERT_TRUE(listing.readToEnd(program)) << "the program listed nothing";
        ASSERT_TRUE(listing.cells.contains(QStringLiteral("tag-grid")));
        ASSERT_TRUE(Keyboard::waitFor([&] {
            return standin->requests().contains(QStringLiteral("auth.redeem_ticket ") + Email);
        })) << "the sign-in did not end";
        window = keyboard->findWindow(QStringLiteral("^Corvane$"));
        ASSERT_FALSE(window.isEmpty());
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        const QRect icon = listing.cells.value(QStringLiteral("tag-grid"));
        keyboard->movePointer(icon.center().x(), icon.bottom() + 10);
        keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
        keyboard->send(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Eileen Park")});
        keyboard->send({QStringLiteral("key"), QStringLiteral("Return")});
    }

    bool sent() const
    {
        const QStringList commands = standin->commands();
        return commands.contains(QStringLiteral("media.upload"))
            || commands.contains(QStringLiteral("media.share_with_emails"));
    }

    void quitAndCheckTheMark()
    {
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0);
        readLibrary([](ObjectManager &library) {
            const TagPtr eileen = library.tagForName(QStringLiteral("Eileen Park"));
            ASSERT_TRUE(eileen) << "the tag was not named in place";
            EXPECT_EQ(eileen->emails(), QStringList {QStringLiteral("eileen@example.org")});
            EXPECT_TRUE(eileen->autoshare()) << "naming in place marks the person for sharing";
        });
    }

    std::unique_ptr<Standin> standin;
    QProcess program;
    QString window;
};

// Off, as in a new library: the person is marked, and for longer than the wait before an automatic share (a
// minute unchanged, checked every 30 s) nothing goes to the service but the sign-in.
TEST_F(AutomaticSharingEndToEndTest, NothingIsSentWhileAutomaticSharingIsOff)
{
    ASSERT_NO_FATAL_FAILURE(prepare(false));
    ASSERT_NO_FATAL_FAILURE(signInAndNameInPlace());
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 100000 && !sent())
        QThread::msleep(200);
    EXPECT_FALSE(sent()) << qPrintable(standin->requests().join(u'\n'));
    ASSERT_NO_FATAL_FAILURE(quitAndCheckTheMark());
}

// On: the person's photo is uploaded and shared with the card's address once it has stayed unchanged for the
// minute.
TEST_F(AutomaticSharingEndToEndTest, ThePersonsPhotoGoesOutOnceAutomaticSharingIsOn)
{
    ASSERT_NO_FATAL_FAILURE(prepare(true));
    ASSERT_NO_FATAL_FAILURE(signInAndNameInPlace());
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 240000 && !standin->commands().contains(QStringLiteral("media.share_with_emails")))
        QThread::msleep(200);
    const QStringList commands = standin->commands();
    EXPECT_TRUE(commands.contains(QStringLiteral("media.upload"))) << qPrintable(commands.join(u' '));
    EXPECT_TRUE(commands.contains(QStringLiteral("media.share_with_emails"))) << qPrintable(commands.join(u' '));
    ASSERT_NO_FATAL_FAILURE(quitAndCheckTheMark());
}

} // namespace autosharee2e
#endif
