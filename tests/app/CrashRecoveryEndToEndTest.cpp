// What a person does in the real program is on the disk a moment later: the program is crashed (SIGSEGV, as a
// fault in it would) a few seconds after an e-mail typed in the tag editor (the tag's and its contact's), a name given in place, a box drawn or a
// rating, and the next start has it. Keys and the pointer go through xdotool.
#include "CommandListing.h"
#include "EndToEndFixture.h"

#include <Box.h>
#include <ContactsManager.h>
#include <KXPersonAdditions.h>
#include <KXSinglePhotoView.h>
#include <LibraryJournal.h>
#include <PrivateArchiveFile.h>

#include <QDirIterator>
#include <QElapsedTimer>

#include <csignal>

using namespace e2e;

class CrashRecoveryEndToEndTest : public OwnDisplayTest
{
protected:
    void key(const QString &name) const { keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name}); }
    void type(const QString &text) const
    {
        keyboard->send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }

    // All the journal's files hold, one after the other.
    QByteArray journal() const
    {
        QByteArray bytes;
        QDirIterator files(LibraryJournal::folder(package), {QStringLiteral("*.journal")}, QDir::Files);
        QStringList paths;
        while (files.hasNext())
            paths << files.next();
        paths.sort();
        for (const QString &path : paths) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        return bytes;
    }

    // The e-mail addresses of the person of that name in the contacts' archive on the disk.
    QStringList contactEmails(const QString &name) const
    {
        QFile file(QDir(package).absoluteFilePath(QStringLiteral("Contacts.data")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        ContactsManager::registerArchiveClass();
        ContactsManager::sharedManager().resetForTesting();
        QString error;
        if (!PrivateArchiveFile::decodeRoot(file.readAll(), &error).isValid())
            return {};
        const platform::PersonPtr person = ContactsManager::sharedManager().contactForKey(name);
        return person ? emails(*person) : QStringList();
    }

    // Crashes the program once its journal holds `marker` beyond what it held before the action (and `alsoDone`
    // holds), or five seconds after the action, whichever comes first. Answers how long that took; -1 when it did
    // not come.
    qint64 crashAfter(QProcess &program, qsizetype before, const QByteArray &marker,
                      const std::function<bool()> &alsoDone = {})
    {
        QElapsedTimer clock;
        clock.start();
        qint64 took = -1;
        while (clock.elapsed() < 5000) {
            if (journal().mid(before).contains(marker) && (!alsoDone || alsoDone())) {
                took = clock.elapsed();
                break;
            }
            QThread::msleep(20);
        }
        ::kill(pid_t(program.processId()), SIGSEGV);
        program.waitForFinished(60000);
        return took;
    }

    // The next start, and a quit: what it read is in the library file it saves.
    void startAgainAndQuit()
    {
        QProcess again;
        const QString window = startAndFocus(again, *keyboard);
        ASSERT_FALSE(window.isEmpty()) << "the program did not start again after the crash";
        // The window found by its name may be the crash reporter's or the crashed program's: the signal waits for a
        // window of this program, which has its handlers by then.
        ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(again.processId()).isEmpty(); }))
            << "the program started again shows no window";
        // A quit as a logout asks for it (the crash reporter's window may have the keys).
        ::kill(pid_t(again.processId()), SIGTERM);
        ASSERT_TRUE(again.waitForFinished(60000));
        ASSERT_EQ(again.exitCode(), 0);
        EXPECT_TRUE(journal().isEmpty()) << "the quit's save left the journal's files";
    }

    QString startOn(QProcess &program, const QStringList &arguments)
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
        if (!program.waitForStarted())
            return {};
        const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
        if (!window.isEmpty())
            keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        return window;
    }
};

TEST_F(CrashRecoveryEndToEndTest, AnEMailTypedInTheTagEditorIsThereAfterACrash)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
        const TagPtr astrid = Tag::create();
        astrid->setName(QStringLiteral("Astrid"));
        library.addTagToLibrary(astrid);
    }));
    QProcess program;
    ASSERT_FALSE(startOn(program, {QStringLiteral("--show"), QStringLiteral("tag-editor:Astrid")}).isEmpty());
    const QString editor = keyboard->findWindow(QStringLiteral("^Tag Editor$"));
    ASSERT_FALSE(editor.isEmpty()) << "the tag editor did not show";
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), editor});
    const qsizetype before = journal().size();
    // From the name past the groups to the e-mail, then past the mobile to the person box, where Return is the
    // editor's OK.
    key(QStringLiteral("Tab"));
    key(QStringLiteral("Tab"));
    type(QStringLiteral("astrid@example.org"));
    key(QStringLiteral("Tab"));
    key(QStringLiteral("Tab"));
    grabScreen(root + QStringLiteral("/tag-editor.png"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(editor); }))
        << "the tag editor did not close";
    // The tag's e-mail goes into the library's journal, its person's into the contacts' archive.
    const QStringList typed {QStringLiteral("astrid@example.org")};
    const qint64 took = crashAfter(program, before, "astrid@example.org",
                                   [&] { return contactEmails(QStringLiteral("Astrid")) == typed; });
    EXPECT_GE(took, 0) << "the e-mail was not in the journal and the contacts five seconds after OK";
    std::printf("the e-mail was in the journal and the contacts %lld ms after OK\n", qlonglong(took));
    EXPECT_EQ(contactEmails(QStringLiteral("Astrid")), typed) << "the contact is not on the disk after the crash";
    ASSERT_NO_FATAL_FAILURE(startAgainAndQuit());
    EXPECT_EQ(contactEmails(QStringLiteral("Astrid")), typed) << "the contact did not survive the next start";
    readLibrary([](ObjectManager &library) {
        const TagPtr astrid = library.tagForName(QStringLiteral("Astrid"));
        ASSERT_TRUE(astrid);
        EXPECT_EQ(astrid->emails(), QStringList {QStringLiteral("astrid@example.org")});
    });
}

TEST_F(CrashRecoveryEndToEndTest, ANameGivenInPlaceIsThereAfterACrash)
{
    ASSERT_NO_FATAL_FAILURE(importFaces());
    QProcess program;
    ASSERT_FALSE(startOn(program, {}).isEmpty()) << "the main window did not show";
    key(QStringLiteral("ctrl+t"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Box Grid")), QStringLiteral("Box Grid"));
    key(QStringLiteral("ctrl+a"));
    const qsizetype before = journal().size();
    type(QStringLiteral("Eileen Park"));
    key(QStringLiteral("Return"));
    EXPECT_GE(crashAfter(program, before, "Eileen Park"), 0) << "the name was not in the journal five seconds after";
    ASSERT_NO_FATAL_FAILURE(startAgainAndQuit());
    readLibrary([](ObjectManager &library) {
        QStringList names;
        for (const BoxPtr &box : library.boxes())
            names << (box->tag() ? box->tag()->name() : QString());
        EXPECT_EQ(names, QStringList {QStringLiteral("Eileen Park")});
    });
}

TEST_F(CrashRecoveryEndToEndTest, ABoxDrawnAndARatingAreThereAfterACrash)
{
    ASSERT_NO_FATAL_FAILURE(importColourLibrary({QColor(40, 90, 200)}));
    QProcess program;
    CommandListing listing;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands:photo")});
    ASSERT_TRUE(program.waitForStarted() && listing.readToEnd(program));
    const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(window.isEmpty());
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    const QRect view = listing.cells.value(QStringLiteral("photo"));
    ASSERT_FALSE(view.isEmpty()) << "the single view did not show";
    const QRect photo
        = KXSinglePhotoView::photoRectForFrame(view.size(), 640.0 / 480.0, 0).toRect().translated(view.topLeft());
    qsizetype before = journal().size();
    const QRect drawn(photo.topLeft() + QPoint(photo.width() / 5, photo.height() / 4), QSize(100, 100));
    keyboard->drag(drawn.topLeft(), drawn.bottomRight() + QPoint(1, 1));
    ASSERT_TRUE(Keyboard::waitFor([&] { return journal().mid(before).contains("<key>Boxes</key>"); }))
        << "the box drawn did not reach the journal";
    before = journal().size();
    key(QStringLiteral("ctrl+2"));
    EXPECT_GE(crashAfter(program, before, "<key>Rating</key>"), 0) << "the rating was not in the journal";
    ASSERT_NO_FATAL_FAILURE(startAgainAndQuit());
    readLibrary([](ObjectManager &library) {
        ASSERT_EQ(library.photos().count(), 1);
        const PhotoPtr only = *library.photos().begin();
        EXPECT_EQ(only->rating(), 2);
        EXPECT_EQ(only->boxes().count(), 1) << "the box drawn is not there";
    });
}

// The quit's save fails and the user answers "Quit Without Saving" (the panel's Escape): the rating given just
// before, already in the journal, is gone at the next start, which opens the library as it was last saved.
TEST_F(CrashRecoveryEndToEndTest, QuitWithoutSavingLosesTheChangesTheJournalHeld)
{
    ASSERT_NO_FATAL_FAILURE(importColourLibrary({QColor(200, 90, 40)}));
    int saved = -1;
    readLibrary([&](ObjectManager &library) { saved = (*library.photos().begin())->rating(); });
    const int given = saved == 3 ? 2 : 3;
    // The library file is staged in the Backup folder: a folder in the staged file's place fails every save of it.
    const QString blocker = QDir(package).absoluteFilePath(QStringLiteral("Backup/Corvane.data"));
    QFile::remove(blocker);
    ASSERT_TRUE(QDir().mkpath(blocker + QStringLiteral("/in-the-way")));
    QProcess program;
    ASSERT_FALSE(startOn(program, {}).isEmpty()) << "the main window did not show";
    key(QStringLiteral("ctrl+a"));
    const qsizetype before = journal().size();
    key(QStringLiteral("ctrl+%1").arg(given));
    ASSERT_TRUE(Keyboard::waitFor([&] { return journal().mid(before).contains("<key>Rating</key>"); }))
        << "the rating did not reach the journal";
    const QStringList shown = keyboard->visibleWindowsOf(program.processId());
    key(QStringLiteral("ctrl+q"));
    const QString panel = keyboard->newWindowWithKeyboard(program.processId(), shown);
    ASSERT_FALSE(panel.isEmpty()) << "no panel on the failed save";
    grabScreen(root + QStringLiteral("/failed-save-panel.png"));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end after Quit Without Saving";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(journal().isEmpty()) << "the journal kept the changes the user chose to lose";

    ASSERT_TRUE(QDir(blocker).removeRecursively());
    ASSERT_NO_FATAL_FAILURE(startAgainAndQuit());
    readLibrary([&](ObjectManager &library) {
        ASSERT_EQ(library.photos().count(), 1);
        EXPECT_EQ((*library.photos().begin())->rating(), saved) << "the rating the user chose to lose came back";
    });
}
