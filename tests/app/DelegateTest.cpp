// Quitting, the remote control and the contact token fields.
#include "ServiceStandIns.h"
#include "ShellFixture.h"

#include <Application.h>
#include <Group.h>
#include <ReplaceFile.h>

#include <QFileInfo>

namespace {

// A sharing service whose upload ends after a number of checks, or never.
struct Upload
{
    platform::ManualClock *clock = nullptr;
    // Counted down once per check by `sharingInProgress()`. The count goes one past zero: 3 gives
    // true three times, then false, and ends at -1.
    int checksLeft = 0;
    bool stalled = false;
    // Filled by both the fake service and the test's archive writer, so one list shows the order
    // of the upload's end and the saves.
    QStringList events;
};

// Keeps its state in an `Upload` outside itself, because the controller takes ownership of the
// service while the test still has to read what happened. The reference also lets the const check
// change the count.
class FakeSharing : public standin::Sharing
{
public:
    explicit FakeSharing(Upload &upload)
        : m_upload(upload)
    { }
    bool sharingInProgress() const override
    {
        // A stalled upload answers true however often it is asked. Each check moves the manual
        // clock on by 5 seconds, so a wait measured on that clock can run out without real time
        // passing.
        if (m_upload.stalled) {
            m_upload.clock->advance(5);
            return true;
        }
        return m_upload.checksLeft-- > 0;
    }
    void finishCurrentAndStop() override { m_upload.events << QStringLiteral("finish upload"); }

private:
    Upload &m_upload;
};

// Both kinds of remote button go into one list with different prefixes, so a comparison shows
// which component got the button and that the other got none.
class FakePresentation : public standin::Presentation
{
public:
    void sendRemoteButtonToFullScreen(int button, bool, platform::RemoteControl *) override
    {
        received << QStringLiteral("full screen %1").arg(button);
    }
    void sendRemoteButtonToSlideshow(int button, bool, platform::RemoteControl *) override
    {
        received << QStringLiteral("slideshow %1").arg(button);
    }
    bool slideshowRunning() const override { return showRunning; }
    bool fullScreenDisplayed() const override { return browserUp; }
    QStringList received;
    bool showRunning = false;
    bool browserUp = false;
};

// Answers carry the field's tag and the text, as in "2:an" for field 2 and "an", so a test sees
// that both came through the controller unchanged.
class FakeContacts : public standin::Contacts
{
public:
    QStringList completionsForString(int fieldTag, const QString &text) const override
    {
        return {QStringLiteral("%1:%2").arg(fieldTag).arg(text)};
    }
    void addKnownValue(int fieldTag, const QString &value) override
    {
        known << QStringLiteral("%1:%2").arg(fieldTag).arg(value);
    }
    QStringList known;
};

} // namespace

class DelegateTest : public ShellFixture
{
};

TEST_F(DelegateTest, QuitLetsARunningUploadEndThenSavesEveryArchive)
{
    const struct
    {
        const char *name;
        int checks;
        bool stalled;
    } rows[] = {{"no upload", 0, false}, {"upload ending after three checks", 3, false}, {"stalled upload", 0, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a fixture of its own: the one the test framework set up, or the previous
        // row's, is taken down by hand first. The framework takes down the last.
        TearDown();
        SetUp();
        writeLibrary(1);
        setDefault(QStringLiteral("KXManaged"), true);
        start();
        Upload upload {&clock, row.checks, row.stalled, {}};
        controller->services().sharing = std::make_unique<FakeSharing>(upload);
        // Notes the file's name, then really writes the archive and passes the result on, so the
        // quit goes on as it would with the usual outcome of a write.
        controller->setArchiveWriterForTesting(
            [&](const QString &path, const platform::EncodedArchive &archive, QString *error) {
                upload.events << QFileInfo(path).fileName();
                return replaceFileAtomically(path, archive, error);
            });
        const double before = clock.monotonicSeconds();
        controller->applicationShouldTerminate();

        QStringList expected = {QStringLiteral("Corvane.data"), QStringLiteral("Contacts.data"),
                                QStringLiteral("SlideshowManager.data"), QStringLiteral("CorvaneManager.data")};
        // The whole list is compared, so the upload must be told to finish exactly once and before
        // the first archive, and not at all when nothing is uploading.
        if (row.checks || row.stalled)
            expected.prepend(QStringLiteral("finish upload"));
        EXPECT_EQ(upload.events, expected);
        // The second row starts at 3, so it passes only if the service was asked until it had
        // answered true three times. The other rows start at 0.
        EXPECT_LE(upload.checksLeft, 0) << "the archives were written before the upload ended";
        if (row.stalled) {
            EXPECT_GE(clock.monotonicSeconds() - before, AppController::UploadWaitAtQuit);
            // The clock moves in steps of 5 seconds, so the wait may pass its limit by up to one
            // step.
            EXPECT_LE(clock.monotonicSeconds() - before, AppController::UploadWaitAtQuit + 5);
        }
    }
}

TEST_F(DelegateTest, RemoteButtonsGoToTheComponentThatOwnsTheRemote)
{
    start();
    auto presentation = std::make_unique<FakePresentation>();
    // Taken before the move: ownership goes to the controller's side, but the object itself stays
    // where it is.
    FakePresentation &fake = *presentation;
    replacePresentation(std::move(presentation));
    const struct
    {
        int view;
        QStringList received;
    } rows[] = {{0, {QStringLiteral("full screen 16")}}, {1, {QStringLiteral("slideshow 16")}}, {-1, {}}, {2, {}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.view);
        fake.received.clear();
        controller->setCurrentRemoteView(row.view);
        // The return value must say whether a component took the button: views 0 and 1 do, -1 and
        // 2 give false and leave the list empty.
        EXPECT_EQ(controller->sendRemoteButtonEvent(16, true, nullptr), !row.received.isEmpty());
        EXPECT_EQ(fake.received, row.received);
    }
}

// The program becoming active again gives the main window the keyboard, unless the full-screen browser or a show
// holds it.
TEST_F(DelegateTest, BecomingActiveLeavesTheKeyboardWithTheBrowserOrTheShow)
{
    start();
    window->show();
    auto presentation = std::make_unique<FakePresentation>();
    FakePresentation &fake = *presentation;
    replacePresentation(std::move(presentation));
    platform::Window elsewhere(QRectF(0, 0, 200, 100));
    auto &application = platform::Application::shared();
    const struct
    {
        const char *name;
        bool browserUp;
        bool showRunning;
        bool mainWindowTakesTheKeys;
    } rows[] = {{"nothing full screen", false, false, true},
                {"the browser", true, false, false},
                {"a show", false, true, false},
                {"a show from the browser", true, true, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        fake.browserUp = row.browserUp;
        fake.showRunning = row.showRunning;
        // The other window takes the keyboard first, so the main window can only hold it
        // afterwards by having been given it. Going inactive and then active makes a real change
        // of state in each row.
        elsewhere.makeKeyWindow();
        application.setActiveForTesting(false);
        application.setActiveForTesting(true);
        EXPECT_EQ(application.keyWindow() == window.get(), row.mainWindowTakesTheKeys);
    }
    // The application object is shared, so the forced state is lifted once the rows are done.
    application.setActiveForTesting(std::nullopt);
}

TEST_F(DelegateTest, TokenFieldsCompleteFromTheContactsAndRememberWhatWasTyped)
{
    start();
    auto contacts = std::make_unique<FakeContacts>();
    FakeContacts &fake = *contacts;
    controller->services().contacts = std::move(contacts);
    // Field 1 is left out because it holds groups rather than contact values; it is tried further
    // down.
    for (int tag : {0, 2, 3, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(controller->tokenFieldCompletions(tag, QStringLiteral("an")),
                  QStringList {QStringLiteral("%1:an").arg(tag)});
        const QVariant object = controller->tokenFieldRepresentedObject(tag, QStringLiteral("Anna"));
        EXPECT_EQ(object.toString(), QStringLiteral("Anna"));
        EXPECT_EQ(controller->tokenFieldDisplayString(tag, object), QStringLiteral("Anna"));
        EXPECT_EQ(fake.known.last(), QStringLiteral("%1:Anna").arg(tag));
    }
    // An unknown field neither completes nor keeps anything.
    fake.known.clear();
    EXPECT_TRUE(controller->tokenFieldCompletions(9, QStringLiteral("an")).isEmpty());
    EXPECT_FALSE(controller->tokenFieldRepresentedObject(9, QStringLiteral("Anna")).isValid());
    EXPECT_TRUE(fake.known.isEmpty());

    // A new group name makes one temporary group; typing it again finds the same one.
    const QVariant first = controller->tokenFieldRepresentedObject(1, QStringLiteral("Family"));
    const QVariant second = controller->tokenFieldRepresentedObject(1, QStringLiteral("Family"));
    // Checked before the comparison, since two null groups would be equal as well.
    ASSERT_TRUE(first.value<GroupPtr>());
    EXPECT_EQ(first.value<GroupPtr>(), second.value<GroupPtr>());
    EXPECT_EQ(controller->tokenFieldDisplayString(1, first), QStringLiteral("Family"));
    // The list was cleared above, so this also shows that group names are not handed to the
    // contacts.
    EXPECT_TRUE(fake.known.isEmpty());
}

// No fake is put in here: the contacts service that `start()` leaves in place does the remembering
// and matching.
TEST_F(DelegateTest, AnAddressTypedOnceIsOfferedTheNextTime)
{
    start();
    const QString address = QStringLiteral("\u00e9lise@example.org");
    EXPECT_TRUE(controller->tokenFieldCompletions(2, QStringLiteral("el")).isEmpty());
    EXPECT_EQ(controller->tokenFieldRepresentedObject(2, address).toString(), address);
    controller->tokenFieldRepresentedObject(2, QStringLiteral("   "));
    // Case and accents are ignored; the value stays in its own field's list and blank text is not kept.
    EXPECT_EQ(controller->tokenFieldCompletions(2, QStringLiteral("EL")), QStringList {address});
    EXPECT_TRUE(controller->tokenFieldCompletions(5, QStringLiteral("el")).isEmpty());
    // Empty text brings up all that the field has kept, so a single address here shows that the
    // blank entry was dropped.
    EXPECT_EQ(controller->tokenFieldCompletions(2, QString()), QStringList {address});
}
