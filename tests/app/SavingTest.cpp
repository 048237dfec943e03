// Saving the package's archives: what is due, the order, the Backup folder, the panel and autosave.
#include "ShellFixture.h"

#include "FullScreenPresentationService.h"

#include <AlertPanel.h>
#include <AlertRecord.h>
#include <ContactsManager.h>
#include <CorvaneManager.h>
#include <KXAlertBar.h>
#include <KXAlertBarController.h>
#include <KXAlertBarView.h>
#include <KXSlideshowPlaylistTableView.h>
#include <KeptCopy.h>
#include <LibraryArchive.h>
#include <MUPhotoView.h>
#include <PeopleRecord.h>
#include <PreviewController.h>
#include <PrivateArchiveFile.h>
#include <ReplaceFile.h>
#include <SharingAccount.h>
#include <SlideshowManager.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const QStringList AllFour = {QStringLiteral("Corvane.data"), QStringLiteral("Contacts.data"),
                             QStringLiteral("SlideshowManager.data"), QStringLiteral("CorvaneManager.data")};

} // namespace

class SavingTest : public ShellFixture
{
public:
    static constexpr int PanelPhotos = AppController::SavingPanelPhotoThreshold;

    // Starts on a saved library and records every archive write from then on.
    void startRecording(int photos = 2, int boxesPerPhoto = 1)
    {
        writeLibrary(photos, boxesPerPhoto, true);
        setDefault(QStringLiteral("KXManaged"), true);
        start();
        controller->setArchiveWriterForTesting(
            [this](const QString &path, const platform::EncodedArchive &archive, QString *error) {
                writes << QFileInfo(path).dir().dirName() + u'/' + QFileInfo(path).fileName();
                panelShownDuringWrite = controller->autosavingLibrary();
                if (failing.contains(QFileInfo(path).fileName())) {
                    *error = QStringLiteral("No space left on device");
                    return false;
                }
                return replaceFileAtomically(path, archive, error);
            });
    }
    QStringList writtenNames() const
    {
        QStringList names;
        for (const QString &write : writes)
            names << write.section(u'/', 1);
        return names;
    }

    QStringList writes;
    QStringList failing;
    bool panelShownDuringWrite = false;
};

TEST_F(SavingTest, AutosaveWritesOrdinaryChangesAndNothingElse)
{
    startRecording();
    clock.advance(AppController::AutosaveInterval);
    EXPECT_TRUE(writes.isEmpty()) << "nothing changed";
    EXPECT_TRUE(controller->autosaveScheduled());

    ObjectManager &library = ObjectManager::sharedManager();
    const TagPtr tag = library.tags().first();
    const PhotoPtr photo = *library.photos().begin();
    const BoxPtr box = *library.boxes().begin();
    const struct
    {
        const char *name;
        std::function<void()> change;
        QByteArray written; // found in the archive afterwards
    } rows[] = {
        {"rename", [&] { tag->setName(QStringLiteral("Bertha")); }, "Bertha"},
        {"rating", [&] { photo->setRating(3); }, {}},
        {"box move", [&] { box->setFaceScaleRect(QRectF(0.5, 0.25, 0.125, 0.125)); }, "0.125"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        writes.clear();
        row.change();
        clock.advance(AppController::AutosaveInterval - 1);
        EXPECT_TRUE(writes.isEmpty());
        clock.advance(1);
        EXPECT_EQ(writes, QStringList {QStringLiteral("Backup/Corvane.data")});
        if (!row.written.isEmpty()) {
            EXPECT_TRUE(readPackageFile(QStringLiteral("Corvane.data")).contains(row.written));
        }
        EXPECT_EQ(controller->needsSavingMask(), 0u);
    }
}

// The library is encoded and written on a worker while the window goes on: an edit made meanwhile is in that
// archive neither whole nor in part, and the next autosave writes it, whether the edit was announced or written
// straight into its record.
TEST_F(SavingTest, AnEditMadeWhileTheLibraryIsWrittenIsSavedByTheNextSave)
{
    startRecording();
    ObjectManager &library = ObjectManager::sharedManager();
    const TagPtr tag = library.tags().first();
    const BoxPtr box = *library.boxes().begin();
    const struct
    {
        const char *name;
        std::function<void()> edit;
        QByteArray written;
    } rows[] = {
        {"rename", [&] { tag->setName(QStringLiteral("Racing")); }, "Racing"},
        {"box move", [&] { box->setFaceScaleRect(QRectF(0.5, 0.25, 0.375, 0.375)); }, "{0.375, 0.375}"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        bool edited = false;
        controller->setArchiveWriterForTesting(
            [&](const QString &path, const platform::EncodedArchive &archive, QString *error) {
                // On the save's worker, once the archive is encoded: the main thread makes the edit meanwhile.
                if (!edited) {
                    edited = true;
                    QMetaObject::invokeMethod(qApp, row.edit, Qt::BlockingQueuedConnection);
                }
                return replaceFileAtomically(path, archive, error);
            });
        EXPECT_TRUE(controller->saveArchives(AppController::LibraryArchiveBit, false));
        ASSERT_TRUE(edited);
        EXPECT_FALSE(readPackageFile(QStringLiteral("Corvane.data")).contains(row.written));
        clock.advance(AppController::AutosaveInterval);
        EXPECT_TRUE(readPackageFile(QStringLiteral("Corvane.data")).contains(row.written));
    }
}

// The program's save (a snapshot encoded on a worker and written from the encoder's pieces) writes the very
// file the library's own save writes for the same library.
TEST_F(SavingTest, TheProgramsSaveWritesTheSameLibraryFileAsTheLibrarysOwnSave)
{
    startRecording(3, 2);
    ObjectManager::sharedManager().tags().first()->setName(QStringLiteral("Bertha"));
    ASSERT_TRUE(controller->saveArchives(AppController::LibraryArchiveBit, false));
    ASSERT_EQ(writes, QStringList {QStringLiteral("Backup/Corvane.data")});
    const QByteArray programs = readPackageFile(QStringLiteral("Corvane.data"));
    ASSERT_TRUE(programs.contains("Bertha"));

    QTemporaryDir other;
    QString error;
    ASSERT_TRUE(LibraryArchive::save(other.path(), &error)) << qPrintable(error);
    QFile file(LibraryArchive::libraryFilePath(other.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(programs.toStdString(), file.readAll().toStdString());
}

// A journal grown past its size is ended by a save of the whole library at once, not at the next autosave.
TEST_F(SavingTest, AJournalGrownPastItsSizeIsEndedByASaveOfTheLibrary)
{
    startRecording();
    controller->setJournalBytesBeforeFullSaveForTesting(1);
    ObjectManager::sharedManager().tags().first()->setName(QStringLiteral("Bertha"));
    QElapsedTimer waited;
    waited.start();
    while (writes.isEmpty() && waited.elapsed() < 20000) {
        clock.advance(0.5); // the journal takes the change; at a later turn it finds it written
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    EXPECT_EQ(writtenNames(), QStringList {QStringLiteral("Corvane.data")});
    EXPECT_TRUE(readPackageFile(QStringLiteral("Corvane.data")).contains("Bertha"));
}

TEST_F(SavingTest, MaskDecidesWhatIsWrittenAndEachSaveRestartsTheCountdown)
{
    startRecording();
    const struct
    {
        quint32 mask;
        QStringList written;
    } rows[] = {
        {0, {}},
        {AppController::SharingArchiveBit, {QStringLiteral("CorvaneManager.data")}},
        {AppController::ContactsArchiveBit | AppController::SlideshowArchiveBit,
         {QStringLiteral("Contacts.data"), QStringLiteral("SlideshowManager.data")}},
        {AppController::AllArchives, AllFour},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mask);
        writes.clear();
        clock.advance(100);
        controller->saveArchives(row.mask, false);
        EXPECT_EQ(writtenNames(), row.written);
        // The next autosave comes a full interval after this save, whoever asked for it.
        writes.clear();
        ObjectManager::sharedManager().tags().first()->setName(QStringLiteral("Name %1").arg(row.mask));
        clock.advance(AppController::AutosaveInterval - 1);
        EXPECT_TRUE(writes.isEmpty());
        clock.advance(1);
        EXPECT_EQ(writtenNames(), QStringList {QStringLiteral("Corvane.data")});
    }
}

TEST_F(SavingTest, ShutdownWritesTheFourArchivesInOrderThroughBackup)
{
    startRecording();
    controller->applicationShouldTerminate();
    QStringList expected;
    for (const QString &name : AllFour)
        expected << QStringLiteral("Backup/") + name;
    EXPECT_EQ(writes, expected);
    for (const QString &name : AllFour)
        EXPECT_TRUE(QFileInfo(packageFile(name)).isFile()) << qPrintable(name);
    EXPECT_TRUE(QDir(packageFile(QStringLiteral("Backup"))).entryList(QDir::Files).isEmpty());
}

TEST_F(SavingTest, TheManagersArchivesSurviveARestart)
{
    startRecording();
    const TagPtr anna = ObjectManager::sharedManager().tags().first();
    ContactsManager::sharedManager().addContactFromTag(anna);
    ASSERT_TRUE(ContactsManager::sharedManager().contactForKey(QStringLiteral("Anna")));
    SlideshowManager::sharedManager().searchPerformed({anna});
    ASSERT_FALSE(SlideshowManager::sharedManager().searchTimeSeries().dataPoints().isEmpty());
    ASSERT_TRUE(CorvaneManager::existingInstance()) << "made once the library is open";
    controller->applicationShouldTerminate();

    // Each file is its own manager's archive.
    for (const auto &[name, className] :
         {std::pair {"Contacts.data", "ContactsManager"}, std::pair {"SlideshowManager.data", "SlideshowManager"},
          std::pair {"CorvaneManager.data", "CorvaneManager"}}) {
        SCOPED_TRACE(name);
        QString error;
        const auto root = platform::objectFromVariant<platform::Codable>(
            PrivateArchiveFile::decodeRoot(readPackageFile(QString::fromLatin1(name)), &error));
        ASSERT_TRUE(root) << qPrintable(error);
        EXPECT_EQ(root->className(), QLatin1String(className));
    }

    // A new process: fresh managers, and the library read again.
    controller.reset();
    window.reset();
    ContactsManager::sharedManager().resetForTesting();
    SlideshowManager::resetSharedManager();
    CorvaneManager::resetSharedManagerForTesting();
    ObjectManager::resetSharedManager();
    start();
    EXPECT_TRUE(ContactsManager::sharedManager().contactForKey(QStringLiteral("Anna")));
    EXPECT_FALSE(SlideshowManager::sharedManager().searchTimeSeries().dataPoints().isEmpty());
    EXPECT_TRUE(CorvaneManager::existingInstance());
}

// A change to the contacts, the smart slideshows or the sharing queue is on the disk within two seconds, without a
// quit or an autosave: a process started after a kill finds each.
TEST_F(SavingTest, TheManagersArchivesAreWrittenSoonAfterAChangeAndSurviveAKill)
{
    setDefault(SharingAccount::AutomaticSharingDefaultsKey, true);
    startRecording();
    const TagPtr anna = ObjectManager::sharedManager().tags().first();
    ASSERT_TRUE(CorvaneManager::existingInstance()) << "made once the library is open";
    const struct
    {
        const char *name;
        QString file;
        std::function<void()> change;
        std::function<bool()> found;
    } rows[] = {
        {"a contact", QStringLiteral("Contacts.data"),
         [&] { ContactsManager::sharedManager().addContactFromTag(anna); },
         [] { return ContactsManager::sharedManager().contactForKey(QStringLiteral("Anna")) != nullptr; }},
        {"a search the smart slideshows learn from", QStringLiteral("SlideshowManager.data"),
         [&] { SlideshowManager::sharedManager().searchPerformed({anna}); },
         [] { return !SlideshowManager::sharedManager().searchTimeSeries().dataPoints().isEmpty(); }},
        {"an auto-share embargo", QStringLiteral("CorvaneManager.data"),
         [&] { CorvaneManager::existingInstance()->autoshareTag(anna, true); },
         [] {
             const auto sharing = CorvaneManager::existingInstance();
             return sharing && sharing->autoShareEmbargos().count() == 1;
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        writes.clear();
        row.change();
        for (int tick = 0; tick < 4 && writes.isEmpty(); ++tick)
            clock.advance(0.5);
        EXPECT_EQ(writtenNames(), QStringList {row.file});
        // Looked at again: nothing new, nothing written.
        writes.clear();
        clock.advance(2.0);
        EXPECT_TRUE(writes.isEmpty()) << qPrintable(writes.join(u' '));
    }

    // Killed: no quit, no save. A new process reads what is on the disk.
    controller.reset();
    window.reset();
    ContactsManager::sharedManager().resetForTesting();
    SlideshowManager::resetSharedManager();
    CorvaneManager::resetSharedManagerForTesting();
    ObjectManager::resetSharedManager();
    start();
    for (const auto &row : rows)
        EXPECT_TRUE(row.found()) << row.name;
}

TEST_F(SavingTest, DamagedManagerArchivesAreToldKeptAsideAndLaterEditsAreSaved)
{
    writeLibrary(15, 1, true); // as many photos as a smart slideshow takes
    setDefault(QStringLiteral("KXManaged"), true);
    const QByteArray damaged("<?xml version=\"1.0\"?><plist><dict><key>$top");
    const QStringList names = {QStringLiteral("Contacts.data"), QStringLiteral("CorvaneManager.data"),
                               QStringLiteral("SlideshowManager.data")};
    for (const QString &name : names) {
        QFile file(packageFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    start();
    QCoreApplication::processEvents(); // the alerts come on the next turn, once the window is up

    QStringList texts;
    for (const auto &bar : controller->alertBarController()->alertBarQueue())
        texts << bar->alertBarView()->text();
    for (const QString &name : names) {
        SCOPED_TRACE(qPrintable(name));
        EXPECT_FALSE(QFileInfo::exists(packageFile(name)));
        EXPECT_EQ(readPackageFile(name + QStringLiteral(".unreadable")), damaged) << "kept as it was";
        const QStringList told = texts.filter(name + QStringLiteral(" was unreadable"));
        ASSERT_EQ(told.size(), 1) << qPrintable(texts.join(u'\n'));
        EXPECT_TRUE(told.first().contains(QStringLiteral("kept as ") + name + QStringLiteral(".unreadable")));
    }
    EXPECT_TRUE(texts.filter(QStringLiteral("Contacts.data was")).first().contains(QLatin1String("edits are saved")));

    // A contact added from now on reaches the file, and the kept-aside copy is left alone.
    const TagPtr anna = ObjectManager::sharedManager().tags().first();
    ContactsManager::sharedManager().addContactFromTag(anna);
    controller->saveArchives(AppController::ContactsArchiveBit, false);
    const QByteArray saved = readPackageFile(QStringLiteral("Contacts.data"));
    QString error;
    EXPECT_TRUE(PrivateArchiveFile::decodeRoot(saved, &error).isValid()) << qPrintable(error);
    EXPECT_TRUE(saved.contains("Anna"));
    EXPECT_EQ(readPackageFile(QStringLiteral("Contacts.data.unreadable")), damaged);

    // So does a new smart slideshow.
    SlideshowManager::sharedManager().processTemplatesAndStartPlaying(false);
    ASSERT_EQ(SlideshowManager::sharedManager().playedList().size(), 1);
    controller->saveArchives(AppController::SlideshowArchiveBit, false);
    SlideshowManager::resetSharedManager();
    QString slideshowError;
    ASSERT_TRUE(SlideshowManager::sharedManager().loadFromData(readPackageFile(QStringLiteral("SlideshowManager.data")),
                                                               &slideshowError))
        << qPrintable(slideshowError);
    EXPECT_EQ(SlideshowManager::sharedManager().playedList().size(), 1);
    EXPECT_EQ(readPackageFile(QStringLiteral("SlideshowManager.data.unreadable")), damaged);
}

// Each damage of a manager's archive is kept under a name of its own, beside the copies of earlier ones, which stay
// as they were; the bar names the copy it made. Once every name a copy could take is taken, the damaged file is left
// as it is, byte for byte through the quit's save, and the bar says so.
TEST_F(SavingTest, EveryDamageOfAManagerArchiveKeepsItsOwnNumberedCopy)
{
    writeLibrary(2, 1, true);
    setDefault(QStringLiteral("KXManaged"), true);
    const QStringList names = {QStringLiteral("Contacts.data"), QStringLiteral("CorvaneManager.data"),
                               QStringLiteral("SlideshowManager.data")};
    const QByteArray damages[] = {
        "<?xml version=\"1.0\"?><plist><dict><key>$top", // cut short
        QByteArray("bplist00\xd1\x01\x02\xff\xff\x00garbage", 20), // no property list
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>no archive</string></plist>",
    };
    const auto copyName = [](const QString &name, int round) {
        return name + QStringLiteral(".unreadable") + (round == 0 ? QString() : QStringLiteral(".%1").arg(round + 1));
    };
    const int everyNameTaken = 3;
    for (int round = 0; round <= everyNameTaken; ++round) {
        SCOPED_TRACE(round);
        const QByteArray &damage = damages[round % 3];
        for (const QString &name : names) {
            for (int number = round; round == everyNameTaken && number < KeptCopy::MostCopies; ++number)
                ASSERT_TRUE(QFile(packageFile(copyName(name, number))).open(QIODevice::WriteOnly));
            QFile file(packageFile(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damage);
        }
        start();
        QCoreApplication::processEvents(); // the alerts come on the next turn, once the window is up
        QStringList texts;
        for (const auto &bar : controller->alertBarController()->alertBarQueue())
            texts << bar->alertBarView()->text();
        if (round == everyNameTaken) {
            // Everything the managers hold is due, and the quit saves: not one of the files changes.
            controller->setNeedsSavingMask(AppController::ContactsArchiveBit | AppController::SlideshowArchiveBit
                                           | AppController::SharingArchiveBit);
            controller->applicationShouldTerminate();
        }
        for (const QString &name : names) {
            SCOPED_TRACE(qPrintable(name));
            for (int earlier = 0; earlier <= std::min(round, 2); ++earlier)
                EXPECT_EQ(readPackageFile(copyName(name, earlier)), damages[earlier]) << "copy " << earlier;
            const QStringList told = texts.filter(name + QStringLiteral(" was unreadable"));
            ASSERT_EQ(told.size(), 1) << qPrintable(texts.join(u'\n'));
            if (round == everyNameTaken) {
                EXPECT_EQ(readPackageFile(name), damage) << "left byte for byte";
                EXPECT_TRUE(told.first().contains(QStringLiteral("is left as it is."))) << qPrintable(told.first());
                EXPECT_TRUE(told.first().contains(QStringLiteral("not saved"))) << qPrintable(told.first());
                continue;
            }
            EXPECT_FALSE(QFileInfo::exists(packageFile(name)));
            EXPECT_TRUE(told.first().contains(QStringLiteral("kept as %1.").arg(copyName(name, round))))
                << qPrintable(told.first());
        }
        // The program ends and starts again on the next damage.
        controller.reset();
        window.reset();
        CorvaneManager::resetSharedManagerForTesting();
        SlideshowManager::resetSharedManager();
        ContactsManager::sharedManager().resetForTesting();
        ObjectManager::resetSharedManager();
    }
}

TEST_F(SavingTest, AFailedWriteKeepsTheOldFileIsToldOnceAndIsTriedAgain)
{
    startRecording();
    int told = 0;
    QObject::connect(controller.get(), &AppController::alertRaised,
                     [&](const QString &type) { told += type == AlertType::SaveFailed; });
    const QByteArray before = readPackageFile(QStringLiteral("Corvane.data"));
    failing << QStringLiteral("Corvane.data");
    ObjectManager::sharedManager().tags().first()->setName(QStringLiteral("Bertha"));
    EXPECT_FALSE(controller->saveArchives(AppController::ContactsArchiveBit, false));
    EXPECT_EQ(writtenNames(), (QStringList {QStringLiteral("Corvane.data"), QStringLiteral("Contacts.data")}));
    EXPECT_EQ(readPackageFile(QStringLiteral("Corvane.data")), before);
    EXPECT_EQ(controller->needsSavingMask(), quint32(AppController::LibraryArchiveBit));
    EXPECT_TRUE(controller->lastSaveError().contains(QStringLiteral("No space left on device")));
    // The window says which file and why.
    ASSERT_EQ(told, 1);
    const QString bar = controller->queuedAlertWithSpecificType(AlertType::SaveFailed)->alertBarView()->text();
    EXPECT_TRUE(bar.contains(QStringLiteral("Corvane.data: No space left on device"))) << qPrintable(bar);
    // And what of it stays on disk.
    EXPECT_TRUE(bar.contains(QStringLiteral("The copy saved "))) << qPrintable(bar);

    // The autosave tries again; the same cause is not told twice.
    writes.clear();
    clock.advance(AppController::AutosaveInterval);
    EXPECT_EQ(writtenNames(), QStringList {QStringLiteral("Corvane.data")});
    EXPECT_EQ(told, 1);

    failing.clear();
    writes.clear();
    clock.advance(AppController::AutosaveInterval);
    EXPECT_EQ(writtenNames(), QStringList {QStringLiteral("Corvane.data")});
    EXPECT_TRUE(readPackageFile(QStringLiteral("Corvane.data")).contains("Bertha"));
    EXPECT_TRUE(controller->lastSaveError().isEmpty());
    EXPECT_EQ(told, 1);
}

// A rejection or a date of birth the disk refused when it was made is kept and written by the library's next save,
// the autosave or the one at quit, once the disk takes it.
TEST_F(SavingTest, TheRecordOfPeopleTheDiskRefusedIsWrittenByTheNextSave)
{
    startRecording();
    const QString file = packageFile(QLatin1String(PeopleRecord::FileName));
    PeopleRecord &people = PeopleRecord::shared();
    const struct
    {
        const char *name;
        std::function<void()> change;
        std::function<void()> save;
    } rows[] = {
        {"autosave",
         [&] {
             EXPECT_FALSE(people.setRejected(7, 3, true));
             EXPECT_FALSE(people.setBornOn(3, QDate(2001, 2, 3)));
         },
         [&] { clock.advance(AppController::AutosaveInterval); }},
        {"quit", [&] { EXPECT_FALSE(people.setRejected(8, 3, true)); },
         [&] { controller->applicationShouldTerminate(); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A folder in the file's place: no write can replace it, whoever runs the program.
        QFile::remove(file);
        ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/in-the-way")));
        row.change();
        clock.advance(AppController::AutosaveInterval);
        EXPECT_TRUE(QFileInfo(file).isDir()) << "a save while the disk still refuses it";

        ASSERT_TRUE(QDir(file).removeRecursively());
        row.save();
        PeopleRecord read;
        EXPECT_TRUE(read.load(libraryDir).read) << "not written";
        EXPECT_EQ(read.rejected(), people.rejected());
        EXPECT_EQ(read.bornOn(3), QDate(2001, 2, 3));
    }
    EXPECT_EQ(people.rejected().size(), 2u);
}

// At quit a failed save is not lost quietly: a panel on the main window, which shows again for it, names the
// file and the cause. "Try Again" writes once the cause is gone; "Quit Without Saving" leaves the last save.
TEST_F(SavingTest, AFailedSaveAtQuitAsksOnTheMainWindowUntilItIsWrittenOrLeft)
{
    const struct
    {
        const char *name;
        QStringList answers; // one per panel, in order
        int failingAnswers; // the cause is gone after this many answers
        bool written;
    } rows[] = {
        {"Try Again, still failing, then once the cause is gone",
         {QStringLiteral("Try Again"), QStringLiteral("Try Again")},
         2,
         true},
        {"Quit Without Saving", {QStringLiteral("Quit Without Saving")}, 0, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        writes.clear();
        startRecording();
        const QByteArray before = readPackageFile(QStringLiteral("Corvane.data"));
        ObjectManager::sharedManager().tags().first()->setName(QStringLiteral("Bertha"));
        failing << QStringLiteral("Corvane.data");
        QStringList informative;
        bool windowShown = true;
        panels.answersSheetsAtOnce = true;
        panels.answer = [&](platform::RunnablePanel &panel) {
            auto &alert = dynamic_cast<platform::AlertPanel &>(panel);
            informative << alert.informativeText();
            windowShown = windowShown && window->isVisible();
            EXPECT_EQ(alert.buttonTitles(),
                      (QStringList {QStringLiteral("Try Again"), QStringLiteral("Quit Without Saving")}));
            const QString answer = row.answers.value(informative.size() - 1);
            if (informative.size() == row.failingAnswers)
                failing.clear();
            return platform::AlertPanel::FirstButtonReturn + int(alert.buttonTitles().indexOf(answer));
        };
        EXPECT_TRUE(controller->applicationShouldTerminate());

        EXPECT_EQ(informative.size(), row.answers.size());
        EXPECT_EQ(panels.modalRuns, 0) << "a sheet on the main window, not a panel of its own";
        EXPECT_TRUE(windowShown);
        EXPECT_FALSE(window->isVisible()) << "closed again once answered";
        ASSERT_FALSE(informative.isEmpty());
        EXPECT_TRUE(informative.first().contains(libraryDir)) << qPrintable(informative.first());
        EXPECT_TRUE(informative.first().contains(QStringLiteral("Corvane.data: No space left on device")));
        EXPECT_EQ(readPackageFile(QStringLiteral("Corvane.data")).contains("Bertha"), row.written);
        if (!row.written) {
            EXPECT_EQ(readPackageFile(QStringLiteral("Corvane.data")), before);
        }
        // Only the failed file is written again; the other three are not rewritten.
        EXPECT_EQ(writtenNames().count(QStringLiteral("Contacts.data")), 1);
    }
}

// A quit that comes while a save writes is held until that save has ended: when the save failed, the quit asks
// as every quit whose save fails does, instead of ending with the changes unwritten and untold.
TEST_F(SavingTest, AQuitDuringAFailingSaveWaitsForItAndAsks)
{
    startRecording();
    ObjectManager::sharedManager().tags().first()->setName(QStringLiteral("Bertha"));
    failing << QStringLiteral("Corvane.data");
    int asked = 0;
    panels.answersSheetsAtOnce = true;
    panels.answer = [&](platform::RunnablePanel &) {
        ++asked;
        return platform::AlertPanel::FirstButtonReturn + 1; // "Quit Without Saving"
    };
    QTimer::singleShot(0, controller.get(), [this] { controller->terminate(); });
    EXPECT_FALSE(controller->saveArchives(AppController::LibraryArchiveBit, false));
    EXPECT_EQ(asked, 0) << "the quit waits for the running save";
    for (int turn = 0; turn < 20 && asked == 0; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(readPackageFile(QStringLiteral("Corvane.data")).contains("Bertha"));
}

// The quit ends the event loop once it has saved, whatever shows by then: a window that will not close (a hint
// window passes a close on to the window it belongs to) and that came up after the quit closed the windows (its
// pointer rested on a button of a busy program) kept the program running without a window.
TEST_F(SavingTest, TheQuitEndsTheEventLoopWhateverWindowShowsByThen)
{
    startRecording();
    struct Refusing : platform::WindowDelegate
    {
        bool windowShouldClose(platform::Window *) override { return false; }
    } refusing;
    platform::Window late(QRectF(0, 0, 120, 80));
    late.setDelegate(&refusing);
    QEventLoop loop;
    QTimer::singleShot(0, controller.get(), [&] {
        controller->terminate();
        late.orderFront();
    });
    QTimer::singleShot(20000, &loop, [&] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 0) << "the event loop went on after the quit";
    late.setDelegate(nullptr);
}

TEST_F(SavingTest, ThePanelShowsOnlyForLargeLibrariesWhenAllowed)
{
    startRecording(SavingTest::PanelPhotos, 0);
    const struct
    {
        bool extraPhoto;
        bool hud;
        bool panel;
    } rows[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "2001 photos " << row.extraPhoto << " panel allowed " << row.hud);
        if (row.extraPhoto && ObjectManager::sharedManager().photos().count() == PanelPhotos)
            addPhoto(QStringLiteral("extra"));
        panelShownDuringWrite = false;
        controller->saveArchives(AppController::LibraryArchiveBit, row.hud);
        EXPECT_EQ(panelShownDuringWrite, row.panel);
        EXPECT_FALSE(controller->autosavingLibrary());
    }
}

// The place the user left the photo grid at is saved with the library, and the grid shows it again at the
// next start.
TEST_F(SavingTest, ThePhotoGridsPlaceIsSavedWithTheLibraryAndShownAgain)
{
    writeLibrary(200);
    setDefault(QStringLiteral("KXManaged"), true);
    start();
    const auto photoGrid = [this] { return qobject_cast<MUPhotoView *>(window->gridPlaces().photoView); };
    ASSERT_TRUE(photoGrid());
    ASSERT_EQ(photoGrid()->photoCount(), 200);
    photoGrid()->scrollPoint(QPointF(0, photoGrid()->gridRectForIndex(120).y()));
    photoGrid()->bookmarkCurrent();
    const RecordPtr left = photoGrid()->bookmark();
    ASSERT_TRUE(left);
    ASSERT_NE(left, photoGrid()->itemAtIndex(0));
    controller->setNeedsSavingMask(AppController::LibraryArchiveBit);
    ASSERT_TRUE(controller->saveArchives(AppController::LibraryArchiveBit, false));

    controller.reset();
    window.reset();
    ObjectManager::resetSharedManager();
    start();
    QCoreApplication::processEvents(); // the grids go back to their places on the turn after the opening
    ASSERT_TRUE(photoGrid()->bookmark());
    EXPECT_EQ(photoGrid()->bookmark()->objectId(), left->objectId());
    photoGrid()->bookmarkCurrent();
    ASSERT_TRUE(photoGrid()->bookmark());
    EXPECT_EQ(photoGrid()->bookmark()->objectId(), left->objectId()) << "the grid does not show the saved place";
}
