// What start-up opens and shows, for each state the library package can be in.
#include "ShellFixture.h"

#include "MainTabView.h"

#include <Button.h>
#include <KXBreadCrumbView.h>
#include <LibraryArchive.h>
#include <UserDefaults.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

using Outcome = AppController::StartOutcome;

// Prepares a library package on disk in a chosen state, starts the application shell on it, and
// checks what start-up decided, showed, started and left on disk. Files, defaults and the panel
// answer have to be in place before start(), because the checks afterwards read what that one call
// produced through the controller, the window and the recorded panels. Tests that cover several
// states in a table rebuild the fixture for each row, so no row inherits the package of the one
// before. Where a library must survive, its bytes are read before start() and compared again
// afterwards.
struct StartRow
{
    const char *name;
    // Takes the base fixture because StartupTest is declared further down; the rows cast back to
    // it, which is valid as the test passes itself.
    std::function<void(ShellFixture &)> prepare;
    int tab;
    Outcome outcome;
    // Compared as a whole list, so an extra, missing or reordered piece of work fails the row; an
    // empty list means that nothing may start.
    QStringList started;
    bool windowFront; // start-up itself brings the main window up (not on the first launch)
};

} // namespace

class StartupTest : public ShellFixture
{
public:
    // Public because the row lambdas hold a StartupTest reference, and a test class derived from
    // it may not reach protected members through a reference to its base.
    void writeLibraryForRow(int photos) { writeLibrary(photos); }
    // The text stops inside an open key element, so it begins like a property list but can't be
    // parsed to its end.
    void corrupt() { writeFile(LibraryArchive::kLibraryFilename, "<?xml version=\"1.0\"?><plist><dict><key>$top"); }
    // Replaces the whole content and makes the package folder first, so it also works before a
    // library has been written. A failed ASSERT leaves this helper only, not the calling test.
    void writeFile(const char *name, const QByteArray &bytes)
    {
        QDir().mkpath(libraryDir);
        QFile file(packageFile(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // With keepCopy the library stays in place beside its backup; without it the file is renamed
    // and the backup is all that is left. Neither call overwrites an existing target.
    void moveLibraryToBackup(bool keepCopy)
    {
        // Neither copying nor renaming creates a missing folder, so this has to come first.
        QDir().mkpath(packageFile(QStringLiteral("Backup")));
        const QString backup = packageFile(QStringLiteral("Backup/Corvane.data"));
        keepCopy ? QFile::copy(packageFile(QStringLiteral("Corvane.data")), backup)
                 : QFile::rename(packageFile(QStringLiteral("Corvane.data")), backup);
    }
};

TEST_F(StartupTest, OutcomesByLibraryState)
{
    const QString managed = QStringLiteral("KXManaged"), view = QStringLiteral("KXCurrentActiveView");
    const StartRow rows[] = {
        {"first launch", [](ShellFixture &) {}, MainWindow::LibrarySetupTab, Outcome::LibrarySetup, {}, false},
        {"existing empty library",
         [](ShellFixture &f) { static_cast<StartupTest &>(f).writeLibraryForRow(0); },
         MainWindow::LibrarySetupTab,
         Outcome::LibrarySetup,
         {},
         true},
        {"managed library with photos",
         [&](ShellFixture &f) {
             static_cast<StartupTest &>(f).writeLibraryForRow(2);
             f.setDefaultForRow(managed, true);
         },
         MainWindow::PhotoGridTab,
         Outcome::RestoredView,
         {QStringLiteral("detection")},
         true},
        {"iPhoto mode",
         [&](ShellFixture &f) {
             static_cast<StartupTest &>(f).writeLibraryForRow(2);
             // Differs from the row above in this value alone, which is what turns the expected
             // work from detection to synchronisation.
             f.setDefaultForRow(managed, false);
         },
         MainWindow::PhotoGridTab,
         Outcome::RestoredView,
         {QStringLiteral("synchronisation")},
         true},
        {"stored view of the trash",
         [&](ShellFixture &f) {
             static_cast<StartupTest &>(f).writeLibraryForRow(2);
             f.setDefaultForRow(managed, true);
             f.setDefaultForRow(view, QStringLiteral("Trash"));
         },
         MainWindow::TrashTab,
         Outcome::RestoredView,
         {QStringLiteral("detection")},
         true},
        {"only the backup of an interrupted save",
         [&](ShellFixture &f) {
             auto &t = static_cast<StartupTest &>(f);
             t.writeLibraryForRow(2);
             // The rename leaves no Corvane.data, and the shared checks below expect no panel:
             // this backup opens without a question, unlike the one beside a damaged library.
             t.moveLibraryToBackup(false);
             f.setDefaultForRow(managed, true);
         },
         MainWindow::PhotoGridTab,
         Outcome::RestoredView,
         {QStringLiteral("detection")},
         true},
    };
    for (const StartRow &row : rows) {
        SCOPED_TRACE(row.name);
        // GoogleTest has already run SetUp before the body, so each row first ends the current
        // fixture. The framework's own TearDown then matches the last SetUp.
        TearDown();
        SetUp();
        row.prepare(*this);
        const QByteArray library = readPackageFile(QStringLiteral("Corvane.data"));
        start();
        EXPECT_EQ(controller->startOutcome(), row.outcome);
        EXPECT_EQ(window->isVisible(), row.windowFront);
        // Opening writes nothing: the library is saved by the autosave or at quit.
        EXPECT_EQ(readPackageFile(QStringLiteral("Corvane.data")), library);
        EXPECT_EQ(window->selectedTab(), row.tab);
        EXPECT_EQ(window->gridPlaces().breadCrumbView->isHidden(), row.tab == MainWindow::LibrarySetupTab);
        EXPECT_EQ(started, row.started);
        EXPECT_TRUE(panelMessages.isEmpty()) << qPrintable(panelMessages.join(u'|'));
        // Checked in every row, so a trash view that turns up for another tab fails as well as one
        // that is missing.
        EXPECT_EQ(controller->isTrashView(), row.tab == MainWindow::TrashTab);
        for (const char *folder : {"Photo/Original", "Photo/Thumb", "Tag", "Backup"})
            EXPECT_TRUE(QFileInfo(packageFile(QString::fromLatin1(folder))).isDir()) << folder;
    }
}

TEST_F(StartupTest, FirstLaunchOnlyWhenNeitherTheLibraryNorItsBackupExists)
{
    start();
    EXPECT_TRUE(controller->isFirstAppLaunch());
    TearDown();
    SetUp();
    // A library of zero photos still leads to the setup tab, so the flag has to depend on the file
    // being there, not on its content.
    writeLibrary(0);
    start();
    EXPECT_FALSE(controller->isFirstAppLaunch());
}

TEST_F(StartupTest, AnUnreadableLibraryIsNeverWrittenOver)
{
    struct Row
    {
        const char *name;
        std::function<void(StartupTest &)> prepare;
        QString panel;
    };
    const Row rows[] = {
        {"corrupt", [](StartupTest &t) { t.corrupt(); }, QStringLiteral("The library could not be opened.")},
        {"not an archive", [](StartupTest &t) { t.writeFile("Corvane.data", QByteArray(100, '\0')); },
         QStringLiteral("The library could not be opened.")},
        {"written by a newer version",
         [](StartupTest &t) {
             t.writeLibraryForRow(1);
             // Set after the library is written; set earlier, the library would be written under
             // the same number and would not count as newer.
             ObjectManager::setBuildNumberForTesting(1);
         },
         QStringLiteral("Incompatible Library")},
        // One message and one decision: no second panel saying the changes will be saved later.
        {"\"Backup\" is a file",
         [](StartupTest &t) {
             t.writeLibraryForRow(1);
             // The path can't be opened as a file while a folder stands there. The library itself
             // is left intact in this row, so the refusal comes from the stray file.
             QDir(t.packageFile(QStringLiteral("Backup"))).removeRecursively();
             t.writeFile("Backup", "a stray file");
         },
         QStringLiteral("The library could not be opened.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        row.prepare(*this);
        writeFile("Contacts.data", "contacts of the user");
        const QByteArray before = readPackageFile(QStringLiteral("Corvane.data"));
        start();
        // The number is set through a static call rather than on the fixture, so it is put back
        // before the next row writes its library.
        ObjectManager::setBuildNumberForTesting(0);
        EXPECT_EQ(panelMessages, QStringList {row.panel});
        // The reader's reason and what follows stand as sentences of their own, each on its line.
        for (const QString &detail : panelDetails)
            for (const QString &line : detail.split(u'\n')) {
                // Exactly one full stop is wanted: "It failed." passes, while "It failed" and "It
                // failed.." do not.
                EXPECT_TRUE(line.endsWith(u'.') && !line.endsWith(QLatin1String(".."))) << qPrintable(detail);
                // The empty test comes first so that front() is not called on an empty line.
                EXPECT_FALSE(line.isEmpty() || line.front().isLower()) << qPrintable(detail);
            }
        EXPECT_EQ(controller->startOutcome(), Outcome::QuitWithoutSaving);
        // Even a shutdown save writes nothing.
        controller->applicationShouldTerminate();
        EXPECT_EQ(readPackageFile(QStringLiteral("Corvane.data")), before);
        EXPECT_EQ(readPackageFile(QStringLiteral("Contacts.data")), QByteArray("contacts of the user"));
        // The test doesn't create this file itself, so finding it would mean that the quit had
        // saved something beside the library.
        EXPECT_FALSE(QFile::exists(packageFile(QStringLiteral("SlideshowManager.data"))));
    }
}

TEST_F(StartupTest, ADamagedLibraryOffersItsBackupAndKeepsTheDamagedFile)
{
    writeLibrary(2);
    // The copy has to be taken before corrupt(), or the backup would hold the damaged bytes too.
    moveLibraryToBackup(true);
    corrupt();
    setDefault(QStringLiteral("KXManaged"), true);
    answerButton = QStringLiteral("Open Backup");
    start();
    EXPECT_EQ(panelMessages, QStringList {QStringLiteral("The library could not be opened.")});
    EXPECT_EQ(controller->startOutcome(), Outcome::RestoredView);
    // Both photos can come only from the backup, since the damaged file holds none.
    EXPECT_EQ(ObjectManager::sharedManager().photos().count(), 2);
    const QStringList kept = QDir(libraryDir).entryList({QStringLiteral("Corvane.data.damaged-*")});
    ASSERT_EQ(kept.size(), 1);

    // Choosing Quit instead leaves everything as it was.
    TearDown();
    SetUp();
    writeLibrary(2);
    moveLibraryToBackup(true);
    corrupt();
    const QByteArray damaged = readPackageFile(QStringLiteral("Corvane.data"));
    answerButton = QStringLiteral("Quit");
    start();
    EXPECT_EQ(controller->startOutcome(), Outcome::QuitWithoutSaving);
    EXPECT_EQ(readPackageFile(QStringLiteral("Corvane.data")), damaged);
}

// A package whose library file is gone, though it holds its photos' files or a kept copy of the library, is no new
// library: the user hears it and chooses. The kept copy opens and stays as it is; a quit writes nothing.
TEST_F(StartupTest, AMissingLibraryFileIsSaidAndItsKeptCopyOffered)
{
    const struct
    {
        const char *name;
        // True renames the library to the kept name, false deletes it; the photos' files stay in
        // both cases.
        bool keptCopy;
        QString answer;
        Outcome outcome;
        qsizetype photos;
        // Expected right after start-up. Opening the kept copy puts a library file back, whereas
        // starting a new library has not written one yet.
        bool libraryFileAfter;
    } rows[] = {
        {"kept copy opened", true, QStringLiteral("Open Kept Copy"), Outcome::RestoredView, 2, true},
        {"kept copy, quit", true, QStringLiteral("Quit"), Outcome::QuitWithoutSaving, 0, false},
        {"only the photos' files, new library", false, QStringLiteral("Start New Library"), Outcome::LibrarySetup, 0,
         false},
        {"only the photos' files, quit", false, QStringLiteral("Quit"), Outcome::QuitWithoutSaving, 0, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        writeLibrary(2);
        setDefault(QStringLiteral("KXManaged"), true);
        const QString library = packageFile(QStringLiteral("Corvane.data"));
        const QString kept = library + QStringLiteral(".unreadable");
        ASSERT_TRUE(row.keptCopy ? QFile::rename(library, kept) : QFile::remove(library));
        const QByteArray keptBytes = readPackageFile(QStringLiteral("Corvane.data.unreadable"));
        // Guards the premise: without these files, the rows that have no kept copy would leave
        // nothing to tell the package from a new one.
        ASSERT_FALSE(QDir(packageFile(QStringLiteral("Photo/Original"))).isEmpty());
        answerButton = row.answer;
        start();
        EXPECT_EQ(panelMessages, QStringList {QStringLiteral("The library file is missing.")});
        EXPECT_EQ(controller->startOutcome(), row.outcome);
        EXPECT_EQ(ObjectManager::sharedManager().photos().count(), row.photos);
        EXPECT_EQ(readPackageFile(QStringLiteral("Corvane.data.unreadable")), keptBytes);
        EXPECT_EQ(QFile::exists(library), row.libraryFileAfter);
        if (row.outcome == Outcome::QuitWithoutSaving) {
            controller->applicationShouldTerminate();
            EXPECT_FALSE(QFile::exists(library)) << "a quit wrote a library";
        }
    }
}

TEST_F(StartupTest, SetupChoiceStoresTheModeAndStartsItsWork)
{
    start();
    window->managedLibraryButton()->performClick();
    EXPECT_EQ(started, QStringList {QStringLiteral("import panel")});
    window->iPhotoLibraryButton()->performClick();
    // The list grows over both clicks. The extra parentheses keep the comma inside the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(started, (QStringList {QStringLiteral("import panel"), QStringLiteral("synchronisation")}));
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("KXManaged")));
}

TEST_F(StartupTest, APackageThatIsAFileIsReportedAndLeftAlone)
{
    // Only the parent is made, because the package path itself has to become a plain file.
    QDir().mkpath(QFileInfo(libraryDir).path());
    {
        QFile file(libraryDir);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
    }
    start();
    EXPECT_EQ(panelMessages, QStringList {QStringLiteral("The library folder could not be made.")});
    EXPECT_EQ(controller->startOutcome(), Outcome::LibrarySetup);
    panels.answersSheetsAtOnce = true;
    answerButton = QStringLiteral("Quit Without Saving");
    controller->applicationShouldTerminate();
    EXPECT_FALSE(controller->lastSaveError().isEmpty());
    // value(1) gives an empty string when there was no second panel, so the check fails instead of
    // reading past the end.
    EXPECT_EQ(panelMessages.value(1), QStringLiteral("Your library could not be saved."));
    QFile file(libraryDir);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not a folder"));
}

TEST_F(StartupTest, EachChangeOfTheOpenedLibraryIsHandledOnce)
{
    writeLibrary(2, 1);
    start();
    ASSERT_EQ(controller->startOutcome(), Outcome::RestoredView);
    ObjectManager &library = ObjectManager::sharedManager();
    // Declared before the tokens and so destroyed after them, as the callbacks hold a reference to
    // it.
    int announced = 0;
    std::vector<platform::ObserverToken> observations;
    for (const QString &key : {ObjectManager::PhotosKey, ObjectManager::BoxesKey, ObjectManager::TagsKey,
                               ObjectManager::GroupsKey, ObjectManager::EventsKey, ObjectManager::TrashKey})
        observations.push_back(library.observe(key, [&announced](const platform::KeyValueChange &) { ++announced; }));
    // Start-up may have handled changes already, so only the difference from here counts. If one
    // move announces 3 changes, the counter has to rise by 3; handling each twice would give 6.
    const int handledBefore = controller->libraryChangesHandled();
    library.movePhotosToTrash({library.photos().allObjects().first()});
    // Without this, a move that announced nothing would pass the next check as 0 against 0.
    ASSERT_GT(announced, 0);
    EXPECT_EQ(controller->libraryChangesHandled() - handledBefore, announced);
}
