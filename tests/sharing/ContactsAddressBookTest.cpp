/*
 * Checks what passes between the contacts manager's store and an address book kept as vCard files.
 * An import copies people from the cards into the store, while exports, updates and pictures write
 * back to the cards. Most tests compare the bytes of the card files before and after an operation,
 * so a write to the wrong card shows up as well as a missing one. Tests that put cards of their
 * own in the folder do so before the import and take a fresh snapshot if they compare files later.
 * Refusals and failed writes are observed through a shell hook and captured stderr.
 */
#include "ContactsFixture.h"

#include "KXPersonAdditions.h"

#include <AddressBookConstants.h>
#include <Group.h>
#include <SharingShellHooks.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace platform;

namespace {

using ContactsAddressBookTest = ContactsFixture;

// Keeps the order of the list, so comparing the result checks the order in which people are
// returned too.
QStringList namesOf(const QList<PersonPtr> &people)
{
    QStringList names;
    for (const PersonPtr &person : people)
        names.append(fullName(*person));
    return names;
}

// The cards that are new since the fixture folder was made.
QStringList newCards(const QHash<QString, QByteArray> &now, const QHash<QString, QByteArray> &before)
{
    // Goes by file name alone: a card whose contents changed is not new. The hash has no fixed
    // order, so callers use the number of names or the single one there is.
    QStringList names;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (!before.contains(it.key()))
            names.append(it.key());
    return names;
}

// The import is expected to read only: the store and completions fill up while the card files keep
// their bytes.
TEST_F(ContactsAddressBookTest, TheImportFillsTheStoreAndTheCompletions)
{
    manager().importFromAddressBook();
    // Lindqvist has no first name; Andrea has no last name.
    EXPECT_EQ(namesOf(manager().contacts()), (QStringList {"Andrea", "Ängel Östlund", "Anna Berg", "Björn Jörgensen"}));
    // Read in sorted form, so the expected lists do not depend on the order in which cards were
    // imported.
    auto set = [&](ContactsManager::Completion which) { return *manager().completionSet(which)->sortedArray(); };
    EXPECT_EQ(set(ContactsManager::Emails),
              (QStringList {"angel@example.org", "anna.berg@choir.example", "anna@example.org"}));
    // Only the built-in mobile label counts, not the custom "mobile".
    EXPECT_EQ(set(ContactsManager::Mobiles), (QStringList {"+45 20 44 44 44", "+46 70 111 11 11"}));
    EXPECT_EQ(set(ContactsManager::Streets), (QStringList {"Sommarvägen 3", "Storgatan 1"}));
    EXPECT_EQ(set(ContactsManager::States), QStringList {"Uppland"});
    // Group names: once per person who is in the group, then once more for every group.
    EXPECT_EQ(manager().contactGroups()->countForObject("Choir"), 2);
    // Each 2 is one member and one for the group itself; Anna Berg, in both groups, is that
    // member.
    EXPECT_EQ(manager().contactGroups()->countForObject("Family"), 2);
    EXPECT_EQ(manager().groupsInAddressBook().size(), 2);
    EXPECT_EQ(groups(*manager().contactForKey("Anna Berg")), (QStringList {"Choir", "Family"}));
    EXPECT_EQ(snapshot(), original);
}

// A name typed as plain text and a name on a tag are divided into first and last name by different
// rules; the cases pin down both, and the fallbacks between them.
TEST_F(ContactsAddressBookTest, SearchesSplitTheNameTheirOwnWay)
{
    // This second Anna makes the searches ambiguous: her last name is "Maria Berg", so "Anna Maria
    // Berg" must find her and not Anna Berg, while "Anna" alone finds both.
    book->addRecord([] {
        const PersonPtr maria = Person::create();
        setFirstName(*maria, "Anna");
        setLastName(*maria, "Maria Berg");
        return maria;
    }());
    // The searches run while this array is being filled, so the new person has to be in the book
    // before it. Traced for "Anna Lisa Berg": nobody has the last name "Lisa Berg", so the tag
    // search tries "Anna" with "Berg" and finds Anna Berg.
    const struct
    {
        const char *what;
        // Compared as an ordered list; an empty expectation means that the search must find
        // nobody.
        QList<PersonPtr> found;
        QStringList expected;
    } cases[] = {
        {"by name: first word and the rest",
         manager().findContactInAddressBookUsingName(" Anna Maria Berg "),
         {"Anna Maria Berg"}},
        {"by tag: a last name of several words is the person's whole last name",
         manager().findContactInAddressBookUsingTag(makeTag({"Anna Maria Berg", {}, {}, {}, "", {}})),
         {"Anna Maria Berg"}},
        {"by tag: else first and last word, as a tag's name is written into a new person",
         manager().findContactInAddressBookUsingTag(makeTag({"Anna Lisa Berg", {}, {}, {}, "", {}})),
         {"Anna Berg"}},
        {"by tag: the e-mail narrows a one-word name",
         manager().findContactInAddressBookUsingTag(makeTag({"Anna", {"anna@example.org"}, {}, {}, "", {}})),
         {"Anna Berg"}},
        {"by tag: a one-word name alone",
         manager().findContactInAddressBookUsingTag(makeTag({"Anna", {}, {}, {}, "", {}})),
         {"Anna Berg", "Anna Maria Berg"}},
        {"by tag: a one-word name with an e-mail of nobody falls back to the first name",
         manager().findContactInAddressBookUsingTag(makeTag({"Andrea", {"nobody@example.org"}, {}, {}, "", {}})),
         {"Andrea"}},
        {"by tag: name and e-mail",
         manager().findContactInAddressBookUsingTag(
             makeTag({"Anna Berg", {"anna.berg@choir.example"}, {}, {}, "", {}})),
         {"Anna Berg"}},
        {"case counts", manager().findContactInAddressBookUsingName("anna berg"), {}},
        {"no name", manager().findContactInAddressBookUsingName(""), {}},
        {"blanks only", manager().findContactInAddressBookUsingName("   "), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesOf(c.found), c.expected) << c.what;
}

// Works without an import, as an export makes its card from the tag alone.
TEST_F(ContactsAddressBookTest, ExportWritesOneNewCardWithTheTagsGroups)
{
    // The tag's values are, in order, the name, e-mails, mobile numbers, address, note and groups.
    // The address is street, city, state, postal code and country, and the three empty ones must
    // still keep their places in the ADR line.
    const TagPtr tag = makeTag({"Nils Holm",
                                {"nils@example.org", "holm@example.org"},
                                {"+46 9"},
                                {"Byvägen 2", "", "", "", "Sweden"},
                                "neighbour",
                                {"Choir", "Neighbours"}});
    manager().exportToAddressBook(tag);
    const QHash<QString, QByteArray> now = snapshot();
    const QStringList added = newCards(now, original);
    // Has to stop the test on failure, because the next line takes the first element of the list.
    ASSERT_EQ(added.size(), 1);
    const QByteArray card = now.value(added.first());
    // The line end is part of each comparison, so a value with something after it does not pass:
    // "+46 9" would otherwise be found in "+46 91" too.
    for (const char *line : {"N:Holm;Nils;;;", "FN:Nils Holm", "EMAIL;TYPE=INTERNET,HOME:nils@example.org",
                             "EMAIL;TYPE=INTERNET,HOME:holm@example.org", "TEL;TYPE=CELL:+46 9",
                             "ADR;TYPE=HOME:;;Byvägen 2;;;;Sweden", "NOTE:neighbour", "CATEGORIES:Choir,Neighbours"})
        EXPECT_TRUE(card.contains(QByteArray(line) + "\r\n")) << line;
    // With the new card taken out, the remaining files must equal the starting ones byte for byte.
    QHash<QString, QByteArray> others = now;
    others.remove(added.first());
    EXPECT_EQ(others, original);
    // The export does not touch the store.
    EXPECT_TRUE(manager().contacts().isEmpty());
}

// The tag before editing finds the person and tells which address was edited; the tag after
// editing supplies the values. Anything on the card that the edited tag does not mention has to
// stay.
TEST_F(ContactsAddressBookTest, UpdateAddsWhatThePersonLacksAndChangesNothingElse)
{
    const TagPtr before = makeTag({"Anna Berg", {"anna@example.org"}, {}, {"Sommarvägen 3"}, "", {}});
    const TagPtr after = makeTag({"Anna Berg",
                                  {"ANNA@example.org", "anna.berg@choir.example"},
                                  {"+46 70 222 22 22", "+46 70 111 11 11"},
                                  {"Sommarvägen 5", "Öregrund", "Uppland", "742 42", "Sweden"},
                                  "",
                                  {"Family", "Orchestra"}});
    manager().updateAddressBookContactFromTag(before, after);
    const QByteArray card = this->card("anna-berg.vcf");
    const QByteArray was = original.value("anna-berg.vcf");
    QList<QByteArray> added, removed;
    // A comparison by lines: what is only in the new card was added, what is only in the old one
    // was removed. Trimming takes off the carriage return that splitting at the line feed leaves
    // behind.
    for (const QByteArray &line : card.split('\n'))
        if (!was.split('\n').contains(line))
            added.append(line.trimmed());
    for (const QByteArray &line : was.split('\n'))
        if (!card.split('\n').contains(line))
            removed.append(line.trimmed());
    // The e-mail differing in case is new; the custom "mobile" number counts as a mobile already; the second
    // address (the one with the previous street) changes; a new group is made and joined.
    EXPECT_EQ(added,
              (QList<QByteArray> {"ADR;TYPE=HOME:;;Sommarvägen 5;Öregrund;Uppland;742 42;Sweden",
                                  "CATEGORIES:Family,Choir,Orchestra", "EMAIL;TYPE=INTERNET,HOME:ANNA@example.org"}));
    EXPECT_EQ(removed,
              (QList<QByteArray> {"ADR;TYPE=HOME:;;Sommarvägen 3;Öregrund;Uppland;742 42;Sweden",
                                  "CATEGORIES:Family,Choir"}));
    // Anna's card is taken out of both sides, as it is the one file that may differ.
    QHash<QString, QByteArray> others = snapshot();
    others.remove("anna-berg.vcf");
    QHash<QString, QByteArray> othersBefore = original;
    othersBefore.remove("anna-berg.vcf");
    EXPECT_EQ(others, othersBefore);

    // Nobody matches: the edited tag is exported.
    manager().updateAddressBookContactFromTag(makeTag({"Ivar", {}, {}, {}, "", {}}),
                                              makeTag({"Ivar Ask", {}, {}, {}, "", {}}));
    // Anna's changed card does not count, since its file name was there at the start; the one new
    // card is the exported tag's.
    EXPECT_EQ(newCards(snapshot(), original).size(), 1);
}

// The store must hold its own copies of people. If it shared them with the book, an edit to a tag
// would wait there and be written by the next save.
TEST_F(ContactsAddressBookTest, StoreEditsNeverReachTheAddressBook)
{
    manager().importFromAddressBook();
    const TagPtr anna = makeTag({"Anna Berg", {"anna@example.org"}, {}, {}, "", {}});
    // The name stays the same, so the edited contact can still be looked up under "Anna Berg".
    manager().updateTag(anna, makeTag({"Anna Berg", {"changed@example.org"}, {}, {}, "edited in the tag", {}}));
    EXPECT_EQ(notes(*manager().contactForKey("Anna Berg")), "edited in the tag");
    // A later address-book operation saves the book: Anna's card stays as it was.
    manager().exportToAddressBook(makeTag({"Olle Ek", {}, {}, {}, "", {}}));
    // Comparing before the export would prove little: an edit that had leaked into the book would
    // reach the file only when the book is saved.
    EXPECT_EQ(card("anna-berg.vcf"), original.value("anna-berg.vcf"));
}

// The picture comes from the tag's default image. It is written only if the tag's name leads to a
// contact in the store, which is why the import comes first.
TEST_F(ContactsAddressBookTest, PicturesGoOnlyToNamedContactsOfTheStore)
{
    manager().importFromAddressBook();
    const TagPtr andrea = makeTag({"Andrea", {}, {}, {}, "", {}});
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    andrea->setDefaultImage(picture);

    // No name: the console is told and nothing changes.
    const TagPtr unnamed = makeTag({"", {}, {}, {}, "", {}});
    unnamed->setDefaultImage(picture);
    // Capturing has to begin before the call and ends when the text is fetched.
    testing::internal::CaptureStderr();
    manager().setAddressBookImageWithTag(unnamed);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("*** No contact in AB found...Image not saved..."),
              std::string::npos);
    // A name that is no contact of the store: nothing either.
    const TagPtr stranger = makeTag({"Lindqvist", {}, {}, {}, "", {}});
    stranger->setDefaultImage(picture);
    manager().setAddressBookImageWithTag(stranger);
    // One comparison covers both refusals, the tag without a name and the one with an unknown
    // name.
    EXPECT_EQ(snapshot(), original);

    manager().setAddressBookImageWithTag(andrea);
    const QByteArray card = this->card("andrea.vcf");
    EXPECT_TRUE(card.contains("PHOTO;ENCODING=b;TYPE=JPEG:")) << card.constData();
    EXPECT_FALSE(book->people().isEmpty());
    // On an empty result value(0) gives a null pointer, which the assertion reports, where first()
    // would need an element to be there.
    const PersonPtr person = manager().findContactInAddressBookUsingName("Andrea").value(0);
    ASSERT_TRUE(person);
    // The picture is stored as JPEG, which alters colours, so its size is what gets compared.
    EXPECT_EQ(QImage::fromData(person->imageData()).size(), QSize(4, 4));
}

// Several people of one name: each is offered, and a picture goes to the one the user took, or to none of them.
TEST_F(ContactsAddressBookTest, OfPeopleWhoShareANameOnlyTheOneTakenIsWritten)
{
    // The three people differ only in e-mail address and group, so the name cannot tell them
    // apart.
    const char *people[][3] = {{"garcia-1.vcf", "maria@one.example", "Family"},
                               {"garcia-2.vcf", "maria@two.example", "Work"},
                               {"garcia-3.vcf", "maria@three.example", "Choir"}};
    for (const auto &[file, email, group] : people) {
        // The file is closed when it goes out of scope at the end of each round, so all three
        // cards are complete before the snapshot and the import read them.
        QFile card(folder + u'/' + QLatin1String(file));
        ASSERT_TRUE(card.open(QIODevice::WriteOnly));
        card.write(
            QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Garcia;Maria;;;\r\nFN:Maria Garcia\r\nEMAIL;TYPE=INTERNET:")
            + email + "\r\nCATEGORIES:" + group + "\r\nEND:VCARD\r\n");
    }
    // The fixture's original snapshot knows nothing of these three cards, so a new starting point
    // is needed.
    const QHash<QString, QByteArray> before = snapshot();
    manager().importFromAddressBook();
    // The lower-case text finds "Maria Garcia": offering people ignores case, unlike the search by
    // name tested above, where "anna berg" finds nobody.
    const QList<PersonPtr> offered = manager().addressBookPeopleStartingWith("maria g");
    ASSERT_EQ(offered.size(), 3);
    QStringList emailsOffered;
    for (const PersonPtr &person : offered)
        emailsOffered.append(emails(*person));
    // Sorted because all three names are equal and the test asks for no particular order among
    // them.
    emailsOffered.sort();
    EXPECT_EQ(emailsOffered, (QStringList {"maria@one.example", "maria@three.example", "maria@two.example"}));

    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // This tag carries the name and nothing else, and three people fit it, so no card may be
    // written.
    const TagPtr typed = makeTag({"Maria Garcia", {}, {}, {}, "", {}});
    typed->setDefaultImage(picture);
    manager().setAddressBookImageWithTag(typed);
    EXPECT_EQ(snapshot(), before) << "a typed name chose nobody";

    const TagPtr taken = makeTag({"Maria Garcia", {"maria@two.example"}, {}, {}, "", {"Work"}});
    taken->setDefaultImage(picture);
    // The path of the card records which Maria was picked; the e-mail address and group on this
    // tag are hers as well.
    taken->setContactCard(folder + "/garcia-2.vcf");
    manager().setAddressBookImageWithTag(taken);
    const QHash<QString, QByteArray> after = snapshot();
    // Only garcia-2.vcf may have changed, by gaining a picture; each of the other cards must be
    // the same byte for byte.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (it.key() == "garcia-2.vcf")
            EXPECT_TRUE(after.value(it.key()).contains("PHOTO")) << "the card taken has the picture";
        else
            EXPECT_EQ(after.value(it.key()), it.value()) << qPrintable(it.key());

    // Updating from a tag that several people could be: nothing is written, and no new person is made.
    manager().updateAddressBookContactFromTag(typed, makeTag({"Maria Garcia", {"new@example.org"}, {}, {}, "", {}}));
    // The snapshot holds file names as well as contents, so this also shows that no fourth Maria
    // was exported, although an update that matches nobody does export.
    EXPECT_EQ(snapshot(), after);
}

// "Jan de Vries" is found as the card names him, not as "Jan" "Vries".
TEST_F(ContactsAddressBookTest, ALastNameOfSeveralWordsIsNotCut)
{
    QFile card(folder + "/jan.vcf");
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:de Vries;Jan;;;\r\nFN:Jan de Vries\r\nEND:VCARD\r\n");
    // Closed by hand because the file object lives to the end of the test: bytes still in its
    // buffer would be missing when the import reads the card.
    card.close();
    manager().importFromAddressBook();
    const TagPtr jan = makeTag({"Jan de Vries", {}, {}, {}, "", {}});
    EXPECT_EQ(namesOf(manager().findContactInAddressBookUsingTag(jan)), QStringList {"Jan de Vries"});
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    jan->setDefaultImage(picture);
    // No card path is set on this tag. A name that fits a single person is enough for the picture
    // to be written, in contrast to the three Garcias.
    manager().setAddressBookImageWithTag(jan);
    EXPECT_TRUE(this->card("jan.vcf").contains("PHOTO"));
}

// What a name field offers comes in the order of the names, accented or not, whatever the cards' file names.
TEST_F(ContactsAddressBookTest, PeopleOfferedForATextComeInTheOrderOfTheirNames)
{
    // The file names run against the wanted order, and so do the last names: by file Eva would
    // come first, by last name Émile Adam would. Comparing plain character codes would put É after
    // every unaccented E.
    const char *cards[][2] = {{"a.vcf", "Eva;Zeller"}, {"b.vcf", "Emil;Brun"}, {"c.vcf", "\xC3\x89mile;Adam"}};
    for (const auto &[file, name] : cards) {
        // The table gives first and last name, whereas the card's N line wants the last name
        // first, hence the swapped parts below.
        const QStringList parts = QString::fromUtf8(name).split(u';');
        QFile card(folder + u'/' + QLatin1String(file));
        ASSERT_TRUE(card.open(QIODevice::WriteOnly));
        card.write(("BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + parts[1] + ";" + parts[0] + ";;;\r\nFN:" + parts[0] + " "
                    + parts[1] + "\r\nEND:VCARD\r\n")
                       .toUtf8());
    }
    manager().importFromAddressBook();
    // The single letter finds the accented name too, so accents are ignored in matching as well as
    // in ordering.
    EXPECT_EQ(namesOf(manager().addressBookPeopleStartingWith("e")),
              (QStringList {"Emil Brun", QString::fromUtf8("\xC3\x89mile Adam"), "Eva Zeller"}));
}

// Cards the program reads but does not write: their pictures are read (so that "only when the person has none"
// leaves them be), a picture for the person taken leaves the file as it is, and the window and the terminal say
// which card was taken and why it stayed as it was.
TEST_F(ContactsAddressBookTest, APictureForACardOfAnotherVersionOrOfAFileOfSeveralCardsIsToldAndLeavesItAsItIs)
{
    // Stands in for the window: it keeps the text of each alert so that the test can read it.
    struct Shell : SharingShellHooks
    {
        void showAlertWithType(const QString &, const QVariantMap &info) override
        {
            messages << info.value(MessageKey).toString();
        }
        QStringList messages;
    } shell;
    // The hook refers to a local object, so it is taken out again at the end, before that object
    // goes away.
    SharingShellHooks::install(&shell);
    // The pictures are told apart by size: 2 x 2 is the one in the card, 4 x 4 the one offered to
    // replace it.
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    red.save(&buffer, "PNG");
    const QByteArray base64 = png.toBase64();
    // vCard 2.1 folds its base64 lines with a leading blank and ends the value with an empty line.
    QByteArray folded;
    // Cuts the text into pieces of 40 characters: 100 characters give lines of 40, 40 and 20, as
    // mid() stops at the end of the text.
    for (qsizetype i = 0; i < base64.size(); i += 40)
        folded += "  " + base64.mid(i, 40) + "\r\n";
    // For each reason to leave a card alone, the file, its contents, the person taken from it,
    // whether that person has a picture, and the exact message to expect.
    const struct
    {
        const char *file;
        QByteArray card;
        const char *taken;
        bool hasPicture;
        const char *told;
    } cases[] = {
        {"old.vcf",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Olsen;Ola\r\nFN:Ola Olsen\r\nPHOTO;ENCODING=BASE64;TYPE=PNG:\r\n" + folded
             + "\r\nEND:VCARD\r\n",
         "Ola Olsen", true, "Ola Olsen's card in old.vcf is left as it is: the card is a vCard 2.1 card."},
        {"new.vcf",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Nyberg;Nina;;;\r\nFN:Nina Nyberg\r\nPHOTO:data:image/png;base64," + base64
             + "\r\nEND:VCARD\r\n",
         "Nina Nyberg", true, "Nina Nyberg's card in new.vcf is left as it is: the card is a vCard 4.0 card."},
        {"two.vcf",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lind;Ada;;;\r\nFN:Ada Lind\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lind;Bo;;;\r\nFN:Bo Lind\r\nEND:VCARD\r\n",
         "Bo Lind", false, "Bo Lind's card in two.vcf is left as it is: the file holds several cards."},
    };
    for (const auto &c : cases) {
        QFile file(folder + u'/' + QLatin1String(c.file));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.card);
    }
    // Taken after all three files are written, and compared once at the end for all the cases
    // together.
    const QHash<QString, QByteArray> before = snapshot();
    manager().importFromAddressBook();
    for (const auto &c : cases) {
        // The cases share one shell, so messages from the previous case have to go before the list
        // is compared.
        shell.messages.clear();
        const TagPtr tag = makeTag({c.taken, {}, {}, {}, "", {}});
        // In two.vcf both people have the same path, so the name on the tag must still tell Bo
        // from Ada.
        tag->setContactCard(folder + u'/' + QLatin1String(c.file));
        const PersonPtr person = manager().addressBookPersonForTag(tag);
        ASSERT_TRUE(person) << c.file;
        EXPECT_EQ(fullName(*person), QLatin1String(c.taken)) << c.file;
        // Without picture data the image is null and its size is 0 x 0, so the comparison is
        // false, which is what two.vcf expects.
        EXPECT_EQ(QImage::fromData(person->imageData()).size() == QSize(2, 2), c.hasPicture) << c.file;
        QImage blue(4, 4, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        tag->setDefaultImage(blue);
        testing::internal::CaptureStderr();
        manager().setAddressBookImageWithTag(tag);
        const std::string said = testing::internal::GetCapturedStderr();
        // Lets an alert that was put in the event queue arrive before the messages are looked at.
        QCoreApplication::processEvents();
        EXPECT_EQ(shell.messages, QStringList {QLatin1String(c.told)}) << c.file;
        EXPECT_NE(said.find(c.told), std::string::npos) << said;
        // A card left alone on purpose must not also be reported as a save that went wrong.
        EXPECT_EQ(said.find("could not be saved"), std::string::npos) << said;
        // The person is looked up afresh: a size of 4 x 4 here would mean that the book in memory
        // had taken a picture its file does not have.
        EXPECT_EQ(QImage::fromData(manager().addressBookPersonForTag(tag)->imageData()).size() == QSize(2, 2),
                  c.hasPicture)
            << "the picture in memory is the card's as well";
    }
    SharingShellHooks::install(nullptr);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ContactsAddressBookTest, AnAddressBookThatCannotBeWrittenLosesNothing)
{
    // An ordinary file stands where a parent folder would be needed, so the contacts folder cannot
    // be created. Unlike a folder without write permission, this holds for a privileged user too.
    const QString blocked = folder + "/not-a-folder";
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    AddressBook unwritable(blocked + "/contacts");
    manager().setAddressBook(&unwritable);
    struct Shell : SharingShellHooks
    {
        void showAlertWithType(const QString &, const QVariantMap &info) override
        {
            messages << info.value(MessageKey).toString();
        }
        QStringList messages;
    } shell;
    SharingShellHooks::install(&shell);
    testing::internal::CaptureStderr();
    manager().exportToAddressBook(makeTag({"Nils Holm", {}, {}, {}, "", {}}));
    QCoreApplication::processEvents();
    SharingShellHooks::install(nullptr);
    // The failure is told exactly once, and the assertion guards the use of the first message
    // below.
    ASSERT_EQ(shell.messages.size(), 1);
    // Only the beginning of the message is compared; whatever follows it is left open.
    EXPECT_TRUE(shell.messages.first().startsWith("A contact card could not be changed: cannot create the contacts "
                                                  "folder"))
        << qPrintable(shell.messages.first());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("A contact card could not be changed: cannot create the "
                                                          "contacts folder"),
              std::string::npos);
    // The person who could not be written must not linger in memory, neither among the people nor
    // as a change still waiting to be saved.
    EXPECT_TRUE(unwritable.people().isEmpty());
    EXPECT_FALSE(unwritable.hasUnsavedChanges());
}

} // namespace
