// Naming people in the real program: a name typed on a face, a tag dragged onto the search tray, the tag editor
// completing from the user's contacts, and the user's own picture on their card kept. Keys and the drag go
// through xdotool; what the program kept is read back from the saved library and the card files.
#include "CommandListing.h"
#include "EndToEndFixture.h"

#include <Box.h>

#include <QBuffer>
#include <QHash>
#include <QRect>

using namespace e2e;

class NamingEndToEndTest : public OwnDisplayTest
{
protected:
    QString send(const QStringList &arguments) const { return keyboard->send(arguments); }
    void type(const QString &text) const
    {
        send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }
    void key(const QString &name) const { send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name}); }

    void setDefault(const QString &key, const QVariant &value)
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setObject(value, key);
        ASSERT_TRUE(settings.synchronize());
    }

    QString contactsFolder() const
    {
        const QString folder = root + QStringLiteral("/data/contacts");
        QDir().mkpath(folder);
        return folder;
    }

    // The program's window that came after those listed before, once it has the keyboard; empty when none came.
    QString newFocusedWindow(const QProcess &program, const QStringList &before) const
    {
        QString window;
        const bool came = Keyboard::waitFor([&] {
            for (const QString &shown : keyboard->visibleWindowsOf(program.processId()))
                if (!before.contains(shown))
                    window = shown;
            return !window.isEmpty() && send({QStringLiteral("getwindowfocus")}) == window;
        });
        return came ? window : QString();
    }

    // The face grid with every face selected.
    void selectAllFaces() const
    {
        key(QStringLiteral("ctrl+t"));
        ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Box Grid")), QStringLiteral("Box Grid"));
        key(QStringLiteral("ctrl+a"));
    }

    // Quits from the main window and loads the library the program saved.
    void quitAndLoad(QProcess &program, const QString &window)
    {
        send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        key(QStringLiteral("ctrl+q"));
        ASSERT_TRUE(program.waitForFinished(60000));
        ASSERT_EQ(program.exitCode(), 0);
        LibraryFolders::setLibraryDir(package);
        ObjectManager::resetSharedManager();
        QString error;
        ASSERT_EQ(LibraryArchive::load(package, &error), LibraryArchive::LoadResult::Loaded) << qPrintable(error);
    }

    void TearDown() override
    {
        ObjectManager::resetSharedManager();
        LibraryFolders::setLibraryDir(QString());
        OwnDisplayTest::TearDown();
    }

    // The names of the saved library's tags that hold the one face.
    static QStringList namesOnTheFace()
    {
        QStringList names;
        ObjectManager &library = ObjectManager::sharedManager();
        for (const TagPtr &tag : library.tags())
            for (const BoxPtr &box : tag->boxes())
                if (library.boxes().containsObject(box))
                    names << tag->name();
        return names;
    }
};

TEST_F(NamingEndToEndTest, ANameTypedOnAFaceNamesThePerson)
{
    ASSERT_NO_FATAL_FAILURE(importFaces());
    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    ASSERT_NO_FATAL_FAILURE(selectAllFaces());
    // Every letter reaches the popup, which offers the name as a new person; Return names the face with it.
    type(QStringLiteral("Eileen Park"));
    key(QStringLiteral("Return"));
    ASSERT_NO_FATAL_FAILURE(quitAndLoad(program, window));
    EXPECT_EQ(namesOnTheFace(), QStringList {QStringLiteral("Eileen Park")});
}

// With the sheet asked for, it opens with the typed name; OK keeps it. The user wants the card's picture replaced
// only when the person has none, and her card has one: it stays as it was.
TEST_F(NamingEndToEndTest, WithTheSheetAskedForItOpensWithTheTypedNameAndTheCardKeepsItsPicture)
{
    ASSERT_NO_FATAL_FAILURE(importFaces());
    ASSERT_NO_FATAL_FAILURE(askForNewTagSheet());
    ASSERT_NO_FATAL_FAILURE(setDefault(QStringLiteral("KXPrefABImageUpdateIndex"), 1));
    QImage own(24, 24, QImage::Format_RGB32);
    own.fill(QColor(200, 30, 160));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    own.save(&buffer, "PNG");
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Park;Eileen;;;\r\nFN:Eileen Park\r\n"
                            "EMAIL;TYPE=INTERNET:eileen@example.org\r\nPHOTO;ENCODING=b;TYPE=PNG:"
        + png.toBase64() + "\r\nEND:VCARD\r\n";
    const QString cardPath = contactsFolder() + QStringLiteral("/eileen.vcf");
    {
        QFile file(cardPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(card);
    }

    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    ASSERT_NO_FATAL_FAILURE(selectAllFaces());
    const QStringList before = keyboard->visibleWindowsOf(program.processId());
    type(QStringLiteral("Eileen Park"));
    key(QStringLiteral("Return"));
    const QString sheet = newFocusedWindow(program, before);
    ASSERT_FALSE(sheet.isEmpty()) << "the new-tag sheet did not come with the keyboard";
    // Return in the name field is the sheet's OK.
    key(QStringLiteral("Return"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(sheet); }))
        << "the new-tag sheet did not close";
    ASSERT_NO_FATAL_FAILURE(quitAndLoad(program, window));
    EXPECT_EQ(namesOnTheFace(), QStringList {QStringLiteral("Eileen Park")});
    const TagPtr eileen = ObjectManager::sharedManager().tagForName(QStringLiteral("Eileen Park"));
    ASSERT_TRUE(eileen);
    EXPECT_EQ(eileen->emails(), QStringList {QStringLiteral("eileen@example.org")}) << "the card filled the sheet";

    QFile file(cardPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    EXPECT_TRUE(kept.contains(png.toBase64().left(40))) << "the user's own picture was replaced";
}

// "New Tag..." in the popup names the new person with what was typed.
TEST_F(NamingEndToEndTest, NewTagInThePopupNamesThePersonAsTyped)
{
    ASSERT_NO_FATAL_FAILURE(importFaces());
    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    ASSERT_NO_FATAL_FAILURE(selectAllFaces());
    // "Zed" offers a new tag of that name, then "New Tag..."; Down takes the second.
    type(QStringLiteral("Zed"));
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    ASSERT_NO_FATAL_FAILURE(quitAndLoad(program, window));
    EXPECT_EQ(namesOnTheFace(), QStringList {QStringLiteral("Zed")});
}

// Three people named Maria Garcia, told apart by their e-mail addresses and groups, two with pictures of their
// own. The new-tag sheet offers each of them; the one taken is the only card whose picture the face replaces,
// and a name typed without taking anyone writes no card at all.
class SameNamedPeopleEndToEndTest : public NamingEndToEndTest
{
protected:
    void writeCards()
    {
        QImage own(24, 24, QImage::Format_RGB32);
        own.fill(QColor(40, 160, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        own.save(&buffer, "PNG");
        const char *people[][3] = {{"garcia-1.vcf", "maria@one.example", "Family"},
                                   {"garcia-2.vcf", "maria@two.example", "Work"},
                                   {"garcia-3.vcf", "maria@three.example", "Choir"}};
        for (const auto &[file, email, group] : people) {
            QByteArray card = QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Garcia;Maria;;;\r\nFN:Maria Garcia\r\n"
                                         "EMAIL;TYPE=INTERNET:")
                + email + "\r\nCATEGORIES:" + group + "\r\n";
            if (QByteArray(file) != "garcia-3.vcf")
                card += "PHOTO;ENCODING=b;TYPE=PNG:" + png.toBase64() + "\r\n";
            card += "END:VCARD\r\n";
            QFile out(contactsFolder() + u'/' + QLatin1String(file));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(card);
            cards.insert(QLatin1String(file), card);
        }
    }

    // The card files as they are now.
    QHash<QString, QByteArray> cardsNow()
    {
        QHash<QString, QByteArray> now;
        for (auto it = cards.cbegin(); it != cards.cend(); ++it) {
            QFile file(contactsFolder() + u'/' + it.key());
            now.insert(it.key(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return now;
    }

    // The faces named "Maria Garcia" on the face itself: the sheet opens with the name, and the people of that
    // name offered under it.
    QString openTheSheet(QProcess &program, QString *window)
    {
        *window = startAndFocus(program, *keyboard);
        if (window->isEmpty())
            return {};
        selectAllFaces();
        const QStringList before = keyboard->visibleWindowsOf(program.processId());
        type(QStringLiteral("Maria Garcia"));
        key(QStringLiteral("Return"));
        // The sheet is the new window that takes the keyboard (the list of people under its name does not).
        QString sheet;
        Keyboard::waitFor([&] {
            const QString focused = send({QStringLiteral("getwindowfocus")});
            if (!before.contains(focused) && keyboard->visibleWindowsOf(program.processId()).contains(focused))
                sheet = focused;
            return !sheet.isEmpty();
        });
        return sheet;
    }

    QHash<QString, QByteArray> cards;
};

TEST_F(SameNamedPeopleEndToEndTest, OnlyTheCardTakenGetsThePicture)
{
    ASSERT_NO_FATAL_FAILURE(importFaces());
    ASSERT_NO_FATAL_FAILURE(askForNewTagSheet());
    ASSERT_NO_FATAL_FAILURE(setDefault(QStringLiteral("KXPrefABImageUpdateIndex"), 0));
    ASSERT_NO_FATAL_FAILURE(writeCards());
    QProcess program;
    QString window;
    const QString sheet = openTheSheet(program, &window);
    ASSERT_FALSE(sheet.isEmpty()) << "the new-tag sheet did not come with the keyboard";
    // The list of the people offered, one row each: its title reads the rows.
    const QString list = keyboard->findWindow(QStringLiteral("^People: "));
    ASSERT_FALSE(list.isEmpty()) << "no people were offered";
    const QString rows = keyboard->send({QStringLiteral("getwindowname"), list});
    EXPECT_EQ(rows.count(QStringLiteral("Maria Garcia")), 3) << qPrintable(rows);
    for (const char *email : {"maria@one.example", "maria@two.example", "maria@three.example"})
        EXPECT_TRUE(rows.contains(QLatin1String(email))) << qPrintable(rows);
    if (qEnvironmentVariableIsSet("CORVANE_KEEP_SCREENSHOTS"))
        grabScreen(qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS") + QStringLiteral("/same-named-people.png"));

    // Down twice chooses the second row, Return takes it.
    const QStringList listed = rows.section(QStringLiteral(": "), 1).split(QStringLiteral("; "));
    ASSERT_EQ(listed.size(), 3);
    const QString second = listed.at(1);
    key(QStringLiteral("Down"));
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    // Taken, the list goes; the next Return is the sheet's OK.
    ASSERT_TRUE(Keyboard::waitFor([&] {
        return keyboard
            ->send({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^People: ")})
            .isEmpty();
    })) << "the list stayed";
    key(QStringLiteral("Return"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(sheet); }))
        << "the new-tag sheet did not close";
    ASSERT_NO_FATAL_FAILURE(quitAndLoad(program, window));

    const TagPtr maria = ObjectManager::sharedManager().tagForName(QStringLiteral("Maria Garcia"));
    ASSERT_TRUE(maria);
    ASSERT_EQ(maria->emails().size(), 1);
    EXPECT_TRUE(second.contains(maria->emails().first())) << "the tag is not the person taken";
    const QHash<QString, QByteArray> now = cardsNow();
    int changed = 0;
    for (auto it = cards.cbegin(); it != cards.cend(); ++it) {
        const bool taken = it.value().contains(maria->emails().first().toUtf8());
        EXPECT_EQ(now.value(it.key()) != it.value(), taken) << qPrintable(it.key());
        changed += now.value(it.key()) != it.value() ? 1 : 0;
    }
    EXPECT_EQ(changed, 1);
}

TEST_F(SameNamedPeopleEndToEndTest, ANameTypedWithoutTakingAnyoneWritesNoCard)
{
    ASSERT_NO_FATAL_FAILURE(importFaces());
    ASSERT_NO_FATAL_FAILURE(askForNewTagSheet());
    ASSERT_NO_FATAL_FAILURE(setDefault(QStringLiteral("KXPrefABImageUpdateIndex"), 0));
    ASSERT_NO_FATAL_FAILURE(writeCards());
    QProcess program;
    QString window;
    const QString sheet = openTheSheet(program, &window);
    ASSERT_FALSE(sheet.isEmpty()) << "the new-tag sheet did not come with the keyboard";
    // Return is the sheet's OK: nobody was taken.
    key(QStringLiteral("Return"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(sheet); }))
        << "the new-tag sheet did not close";
    ASSERT_NO_FATAL_FAILURE(quitAndLoad(program, window));
    EXPECT_EQ(namesOnTheFace(), QStringList {QStringLiteral("Maria Garcia")});
    const TagPtr maria = ObjectManager::sharedManager().tagForName(QStringLiteral("Maria Garcia"));
    ASSERT_TRUE(maria);
    EXPECT_TRUE(maria->emails().isEmpty()) << "no card's details are taken for a name several people share";
    EXPECT_EQ(cardsNow(), cards) << "a card was written";
}

#ifdef KXLIBRARY_PROGRAM
// A person dragged from the tag grid onto the search tray, as the user drags it: the photo grid then shows only
// her photos.
TEST_F(NamingEndToEndTest, ATagDroppedOnTheSearchTrayPutsItInTheSearch)
{
    // Two photos of Anna (green, blue) and one without her in a colour the window shows nowhere else.
    const QColor other(230, 20, 230);
    ASSERT_NO_FATAL_FAILURE(importColourLibrary({QColor(20, 200, 20), QColor(20, 20, 220), other}));
    ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
        const TagPtr anna = Tag::create();
        anna->setName(QStringLiteral("Anna"));
        library.addTagToLibrary(anna);
        QList<PhotoPtr> photos = library.photos().allObjects();
        std::sort(photos.begin(), photos.end(),
                  [](const PhotoPtr &a, const PhotoPtr &b) { return a->imagePath() < b->imagePath(); });
        for (const PhotoPtr &photo : photos.mid(0, 2))
            library.addTagToPhoto(anna, photo);
    }));

    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands:photos")});
    ASSERT_TRUE(program.waitForStarted());
    // Where the program shows the tag grid's first tag and the search tray.
    CommandListing listing;
    ASSERT_TRUE(listing.readToEnd(program)) << "the program listed nothing";
    const QHash<QString, QRect> &cells = listing.cells;
    ASSERT_TRUE(cells.contains(QStringLiteral("tag-grid")) && cells.contains(QStringLiteral("search-tray")));
    const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(window.isEmpty());

    const auto otherPixels = [&] {
        const QImage screen = grabScreen();
        int count = 0;
        for (int y = 0; y < screen.height(); y += 2)
            for (int x = 0; x < screen.width(); x += 2) {
                const QColor c = screen.pixelColor(x, y);
                count += c.red() > 180 && c.blue() > 180 && c.green() < 90 ? 1 : 0;
            }
        return count;
    };
    ASSERT_TRUE(Keyboard::waitFor([&] { return otherPixels() > 50; })) << "the photo without Anna does not show";

    // Pressed on Anna, moved in steps as a hand moves, let go over the tray.
    const QPoint from = cells.value(QStringLiteral("tag-grid")).center();
    const QPoint to = cells.value(QStringLiteral("search-tray")).center();
    keyboard->drag(from, to);
    EXPECT_TRUE(Keyboard::waitFor([&] { return otherPixels() == 0; }))
        << "the photo without Anna still shows: the drop did not reach the search";
    if (qEnvironmentVariableIsSet("CORVANE_KEEP_SCREENSHOTS"))
        grabScreen(qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS") + QStringLiteral("/search-tray-drop.png"));
    send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
}
#endif

// The tag editor's name and address complete from the user's contacts: "Anna B" becomes the card's "Anna Berg",
// whose card fills the address, and "Somm" in the street becomes her other street.
TEST_F(NamingEndToEndTest, TheTagEditorCompletesTheNameAndTheAddressFromTheContacts)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
        const TagPtr astrid = Tag::create();
        astrid->setName(QStringLiteral("Astrid"));
        library.addTagToLibrary(astrid);
    }));
    ASSERT_TRUE(QFile::copy(testsupport::fixturePath(QStringLiteral("contacts/anna-berg.vcf")),
                            contactsFolder() + QStringLiteral("/anna-berg.vcf")));

    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("tag-editor:Astrid")});
    ASSERT_TRUE(program.waitForStarted());
    const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(window.isEmpty());
    const QString editor = keyboard->findWindow(QStringLiteral("^Tag Editor$"));
    ASSERT_FALSE(editor.isEmpty()) << "the tag editor did not show";
    send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), editor});

    // The name, completed and taken with Tab; then past the groups, e-mail and mobile fields, the person and
    // auto-share boxes and the help button to the street.
    type(QStringLiteral("Anna B"));
    key(QStringLiteral("Tab"));
    for (int i = 0; i < 6; ++i)
        key(QStringLiteral("Tab"));
    type(QStringLiteral("Somm"));
    key(QStringLiteral("Tab"));
    // Return in the city is the editor's OK.
    key(QStringLiteral("Return"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(editor); }))
        << "the tag editor did not close";
    ASSERT_NO_FATAL_FAILURE(quitAndLoad(program, window));
    QStringList names;
    for (const TagPtr &tag : ObjectManager::sharedManager().tags())
        names << tag->name();
    EXPECT_EQ(names, QStringList {QStringLiteral("Anna Berg")});
    const TagPtr anna = ObjectManager::sharedManager().tagForName(QStringLiteral("Anna Berg"));
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->city(), QStringLiteral("Uppsala")) << "the completed name did not find her card";
    EXPECT_EQ(anna->street(), QStringLiteral("Sommarvägen 3")) << "the street was not completed";
}
