/*
 * Checks the contacts manager over the fixture's temporary cards: completion, the way from tags to
 * contacts, and reading and writing the keyed archive. Contacts come in through the import, a tag,
 * updateContact or an archive, and are read back by key and through the completion sets. The
 * manager is one shared instance and decoding fills that same instance, so a test plays the next
 * launch by resetting it and setting the address book again. The tests that decode register the
 * archive class first, because the registry decides which object receives the data.
 */
#include "ContactsFixture.h"

#include "KXPersonAdditions.h"

#include <AddressBookConstants.h>
#include <Group.h>
#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>
#include <ObjectManager.h>
#include <SharingShellHooks.h>

#include <QCoreApplication>
#include <QFile>

using namespace platform;

namespace {

using ContactsManagerTest = ContactsFixture;

// A missing set and an empty one both give an empty list, so an expected empty list does not tell
// them apart.
QStringList sorted(const std::shared_ptr<KXMutableSortedSet> &set)
{
    return set ? *set->sortedArray() : QStringList();
}

TEST_F(ContactsManagerTest, EveryWayOfMakingTheManagerAnswersTheOneInstance)
{
    EXPECT_EQ(&ContactsManager::sharedManager(), ContactsManager::sharedInstance().get());
    ContactsManager::registerArchiveClass();
    // The factory hands out the existing instance instead of a new one; this is what lets an
    // archive be decoded on top of what the import has already found.
    EXPECT_EQ(CodableRegistry::factory("ContactsManager")().get(), ContactsManager::sharedInstance().get());
    // Nothing exists before the import or decoding.
    EXPECT_FALSE(manager().contactNames());
    // The set of names is still null here, and completion has to answer with an empty list all the
    // same.
    EXPECT_TRUE(manager().contactNamesForString("a").isEmpty());
}

TEST_F(ContactsManagerTest, CompletionIgnoresCaseAndDiacriticsInSortedOrder)
{
    // The name set is null in a fresh manager, as the first test shows, so an empty contact list
    // is set before the loop uses the set.
    manager().setContacts({});
    for (const char *name : {"Brian", "anna", "Andrea", "Ängel", "Ånund", "Dan"})
        manager().completionSet(ContactsManager::Names)->addObject(QString::fromUtf8(name));
    // Matching folds case and diacritics on both sides: "ång" is compared as "ang", which begins
    // "Ängel" but not "Ånund", compared as "anund". The order does not fold diacritics: "Ängel"
    // comes after "anna", although "angel" would sort before it.
    const struct
    {
        QString typed;
        QStringList expected;
    } cases[] = {
        {"an", {"Andrea", "anna", "Ängel", "Ånund"}},
        {"ÅN", {"Andrea", "anna", "Ängel", "Ånund"}},
        {"ång", {"Ängel"}},
        {"bri", {"Brian"}},
        {"x", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(manager().contactNamesForString(c.typed), c.expected) << qPrintable(c.typed);
}

TEST_F(ContactsManagerTest, GroupCompletionOffersTheLibraryGroupsWithoutCountingThem)
{
    // As the installed hooks, the manager hears of the group added to the library below, which
    // accounts for the count of 1. TearDown takes the hooks out again.
    ContactsHooks::install(&manager());
    manager().importFromAddressBook();
    ObjectManager::sharedManager().addGroupToLibrary(Group::createWithName("Friends"));
    const auto groups = manager().contactGroups();
    EXPECT_EQ(groups->countForObject("Friends"), 1);
    EXPECT_EQ(manager().contactGroupsForString("f"), (QStringList {"Family", "Friends"}));
    // Asked a second time on purpose: if a lookup added the library's groups to the counted set,
    // the count would grow with each call, and one removal would no longer take the name out.
    EXPECT_EQ(manager().contactGroupsForString("f"), (QStringList {"Family", "Friends"}));
    EXPECT_EQ(groups->countForObject("Friends"), 1);
    // The library removing the group once takes its name out of the set.
    manager().removeContactGroup("Friends");
    EXPECT_FALSE(groups->containsObject("Friends"));
}

TEST_F(ContactsManagerTest, NameComponentsKeepTheRestTogether)
{
    // Outer spaces are trimmed and the text is split at the first space only. With two spaces in
    // "Anna  Berg" the second one stays with the rest, giving " Berg". An empty text gives a list
    // of one empty string, while a null one gives no list.
    const struct
    {
        QString text;
        std::optional<QStringList> expected;
    } cases[] = {
        {"  Anna Maria Berg  ", QStringList {"Anna", "Maria Berg"}},
        {"Anna", QStringList {"Anna"}},
        {"Anna  Berg", QStringList {"Anna", " Berg"}},
        {"", QStringList {""}},
        {QString(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ContactsManager::getNameComponentsFromFullName(c.text), c.expected) << qPrintable(c.text);
}

TEST_F(ContactsManagerTest, ATagBecomesAContactUnderItsFirstAndLastWord)
{
    const TagPtr anna = makeTag({"Anna Maria Berg",
                                 {"anna@example.org", "berg@example.org"},
                                 {"+46 1"},
                                 {"Storgatan 1", "Uppsala", "", "753 20", ""},
                                 "alto",
                                 {}});
    manager().addContactFromTag(anna);
    const PersonPtr contact = manager().contactForKey("Anna Berg");
    ASSERT_TRUE(contact);
    EXPECT_FALSE(manager().findContactUsingTag(anna)); // the key is not the tag's name
    // Both addresses of the tag get the home label, in the tag's order.
    EXPECT_EQ(emailsForLabel(*contact, "home"), (QStringList {"anna@example.org", "berg@example.org"}));
    EXPECT_EQ(emailDicts(*contact)->first().toMap().value("label"), "home");
    EXPECT_EQ(phoneNumbersForLabel(*contact, "mobile"), QStringList {"+46 1"});
    EXPECT_EQ(phoneNumbers(*contact).first().toMap().value("label"), "mobile");
    EXPECT_EQ(notes(*contact), "alto");
    EXPECT_EQ(sorted(manager().completionSet(ContactsManager::Streets)), QStringList {"Storgatan 1"});
    // The tag's state is an empty string, and an empty value must not be offered as a completion.
    EXPECT_EQ(sorted(manager().completionSet(ContactsManager::States)), QStringList());
    EXPECT_EQ(sorted(manager().completionSet(ContactsManager::Emails)),
              (QStringList {"anna@example.org", "berg@example.org"}));

    manager().addContactFromTag(makeTag({"Cher", {}, {}, {}, {}, {}}));
    // A name of one word is its own key, so the lookup by tag succeeds here where it failed for
    // Anna. A newly made tag will do, since the name is compared and not the object.
    EXPECT_TRUE(manager().findContactUsingTag(makeTag({"Cher", {}, {}, {}, {}, {}})));
    // A name of nothing but spaces makes no contact even though the tag has an e-mail, so the
    // count stays at 2.
    manager().addContactFromTag(makeTag({"   ", {"x@example.org"}, {}, {}, {}, {}}));
    EXPECT_EQ(manager().contacts().size(), 2);
    EXPECT_EQ(sorted(manager().contactNames()), (QStringList {"Anna Berg", "Cher"}));
}

TEST_F(ContactsManagerTest, EditsOfATagReachItsContact)
{
    const TagFields before {"Cher", {"old@example.org"}, {"+1"}, {"Old St", "A", "B", "C", "D"}, "", {}};
    const struct
    {
        const char *what;
        TagFields after;
        QStringList emails; // value/label
        QStringList streets;
    } cases[] = {
        {"the previous first e-mail is replaced, its label kept",
         {"Cher", {"new@example.org", "second@example.org"}, {"+1"}, {}, "", {}},
         {"new@example.org/home"},
         {"Old St"}},
        {"an e-mail the contact does not hold is added with the home label",
         {"Cher", {"new@example.org"}, {"+1"}, {}, "", {}},
         {"old@example.org/home", "new@example.org/" + kABHomeLabel},
         {"Old St"}},
        {"an incomplete address leaves the addresses alone",
         {"Cher", {}, {}, {"New St", "A", "B", "", "D"}, "", {}},
         {"old@example.org/home"},
         {"Old St"}},
        {"a complete address updates the one with the previous street",
         {"Cher", {}, {}, {"New St", "A2", "B2", "C2", "D2"}, "", {}},
         {"old@example.org/home"},
         {"New St"}},
    };
    for (const auto &c : cases) {
        // Each case starts without contacts, so that the edits of one case do not show in the
        // next.
        manager().resetForTesting();
        const TagPtr previous = makeTag(before);
        manager().addContactFromTag(previous);
        TagPtr edited = makeTag(c.after);
        // The second case's previous tag had another first e-mail than the contact holds.
        if (QString(c.what).startsWith("an e-mail"))
            previous->setEmails({"unrelated@example.org"});
        manager().updateTag(previous, edited);
        const PersonPtr contact = manager().contactForKey("Cher");
        ASSERT_TRUE(contact) << c.what;
        QStringList emails;
        // A contact may have no e-mail list at all; that counts as an empty one here.
        for (const QVariant &entry : emailDicts(*contact).value_or(QVariantList()))
            emails.append(entry.toMap().value("value").toString() + "/" + entry.toMap().value("label").toString());
        EXPECT_EQ(emails, c.emails) << c.what;
        QStringList streets;
        for (const QVariant &entry : addresses(*contact))
            streets.append(street(entry.toMap().value("value").toMap()));
        EXPECT_EQ(streets, c.streets) << c.what;
    }
    // A tag without a contact whose edited name already has one changes nothing.
    manager().resetForTesting();
    manager().addContactFromTag(makeTag({"Dana", {"dana@example.org"}, {}, {}, "", {}}));
    manager().updateTag(makeTag({"Nobody", {}, {}, {}, "", {}}),
                        makeTag({"Dana", {"new@example.org"}, {}, {}, "", {}}));
    EXPECT_EQ(emails(*manager().contactForKey("Dana")), QStringList {"dana@example.org"});
    EXPECT_EQ(manager().contacts().size(), 1);
}

TEST_F(ContactsManagerTest, UpdateContactFeedsEveryHomeAddress)
{
    const PersonPtr person = Person::create();
    setFullName(*person, "Eva Ek");
    // The address added with 2 and the label "home" and the one added with 0 both count as home
    // addresses. The one added with 1 does not, so "Work St" must stay out of the street set.
    addAddress(*person, {{kABAddressStreetKey, "One St"}, {kABAddressCityKey, "Town"}}, 2, "home");
    addAddress(*person, {{kABAddressStreetKey, "Two St"}}, 0);
    addAddress(*person, {{kABAddressStreetKey, "Work St"}}, 1);
    // Only the number added with 2 counts as a mobile one; "+2", added with 0, is not offered.
    addPhoneNumber(*person, "+1", 2);
    addPhoneNumber(*person, "+2", 0);
    manager().updateContact(person);
    // The manager keeps the very person it was given, not a copy.
    EXPECT_EQ(manager().contactForKey("Eva Ek"), person);
    EXPECT_EQ(sorted(manager().completionSet(ContactsManager::Streets)), (QStringList {"One St", "Two St"}));
    EXPECT_EQ(sorted(manager().completionSet(ContactsManager::Cities)), QStringList {"Town"});
    EXPECT_EQ(sorted(manager().completionSet(ContactsManager::Mobiles)), QStringList {"+1"});
}

TEST_F(ContactsManagerTest, TheArchiveMergesIntoWhatTheImportFound)
{
    ContactsManager::registerArchiveClass();
    manager().importFromAddressBook();
    manager().addContactFromTag(makeTag({"Cher", {"cher@example.org"}, {}, {}, "from a tag", {}}));
    const PersonPtr anna = manager().contactForKey("Anna Berg");
    ASSERT_TRUE(anna);
    // The note is changed on the contact only, not in its card. The import of the next launch
    // therefore brings the card's own note, and finding this text afterwards shows that the
    // archive's value won.
    setNotes(*anna, "archived note");
    QString error;
    const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(ContactsManager::sharedInstance(), &error);
    ASSERT_FALSE(archive.isEmpty()) << qPrintable(error);

    // The next launch: the import runs first, then the archive is read into the same instance.
    manager().resetForTesting();
    manager().setAddressBook(book.get());
    manager().importFromAddressBook();
    // A name in the set with no contact behind it: the merge must add to the set, as replacing it
    // would lose this name.
    manager().completionSet(ContactsManager::Names)->addObject("Typed Only");
    int noticed = 0;
    // Observing starts after the import and the added name, so only changes made by decoding are
    // counted. All the merged names must arrive as one change.
    const ObserverToken token
        = manager().observe(ContactsManager::ContactNamesKey, [&](const KeyValueChange &) { ++noticed; });
    const QVariant root = KeyedUnarchiver::unarchiveObjectWithData(archive, &error);
    ASSERT_EQ(objectFromVariant<ContactsManager>(root).get(), ContactsManager::sharedInstance().get())
        << qPrintable(error);

    EXPECT_EQ(notes(*manager().contactForKey("Anna Berg")), "archived note");
    EXPECT_EQ(notes(*manager().contactForKey("Cher")), "from a tag");
    EXPECT_EQ(sorted(manager().contactNames()),
              (QStringList {"Andrea", "Anna Berg", "Björn Jörgensen", "Cher", "Typed Only", "Ängel Östlund"}));
    // One count comes from the import and one from the archive.
    EXPECT_EQ(manager().contactNames()->countForObject("Anna Berg"), 2);
    EXPECT_EQ(noticed, 1);
    // Group members from the archive join the imported groups once.
    const PersonGroupPtr choir = manager().findGroupUsingName("Choir");
    ASSERT_TRUE(choir);
    // The import and the archive bring the same two members; appending them without comparing
    // would give four.
    EXPECT_EQ(choir->members().size(), 2);
    // Decoding wrote nothing to the address book.
    EXPECT_EQ(snapshot(), original);
}

// Cards the program cannot read, each kind of them, in "Contacts.data" and in the contacts folder.
QList<std::pair<const char *, QByteArray>> unreadableCards()
{
    const QByteArray head = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    // The photo is 15 << 20 = 15,728,640 characters, each valid in base64, so only its size is
    // unusual. In the second card the byte C3 opens a two-byte UTF-8 sequence that 28 cannot
    // continue. The NUL is appended as an array of length one, because a literal would end at it.
    return {
        {"an ordinary contact with a 15 MB photo",
         head + "N:Berg;Bo;;;\r\nFN:Bo Berg\r\nPHOTO;ENCODING=b;TYPE=JPEG:" + QByteArray(15 << 20, 'Q')
             + "\r\nEND:VCARD\r\n"},
        {"bad UTF-8", head + "N:G\xC3\x28rd;Ann;;;\r\nFN:Ann G\xC3\x28rd\r\nEND:VCARD\r\n"},
        {"a NUL", head + "N:Nul;Ann" + QByteArray(1, '\0') + ";;;\r\nFN:Ann Nul\r\nEND:VCARD\r\n"},
    };
}

// What "Contacts.data" holds that this program cannot read goes back into it as it was: every card, every
// entry of another kind, a broken member of a group. Nothing the file held is missing after a read and a save.
TEST_F(ContactsManagerTest, UnreadableArchiveEntriesAreKeptAsTheyWere)
{
    ContactsManager::registerArchiveClass();
    const QByteArray readable = "BEGIN:VCARD\r\nN:Ok;Olle;;;\r\nEND:VCARD\r\n";
    QVariantList contacts {readable};
    for (const auto &[kind, card] : unreadableCards())
        contacts.append(card);
    contacts.append(QString("not data"));
    const QVariantList groups {
        QVariantMap {{"Members", QVariantList {}}}, QString("x"),
        QVariantMap {{"Name", "Team"}, {"Members", QVariantList {readable, QByteArray("junk")}}}};
    // An archive written by hand, and one that reads back what a save wrote.
    class Archive : public Codable
    {
    public:
        // Taking the manager's class name lets this class write archives that the manager decodes,
        // and decode those that the manager wrote, depending on which factory is registered.
        QString className() const override { return "ContactsManager"; }
        void encodeWithCoder(KeyedArchiver &coder) const override
        {
            coder.encodeObject(contacts, "Contacts");
            coder.encodeObject(groups, "Groups");
        }
        void initWithCoder(KeyedUnarchiver &coder) override
        {
            contacts = coder.decodeObject("Contacts").toList();
            groups = coder.decodeObject("Groups").toList();
        }
        QVariantList contacts, groups;
    };
    auto written = std::make_shared<Archive>();
    written->contacts = contacts;
    written->groups = groups;
    QString error;
    const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(written, &error);
    ASSERT_FALSE(archive.isEmpty()) << qPrintable(error);
    // The returned object is not needed: the registered factory gives the shared instance, so the
    // manager itself is filled. No import has run in this test, so its contacts come from the
    // archive alone.
    KeyedUnarchiver::unarchiveObjectWithData(archive, &error);
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_EQ(manager().contacts().size(), 1);
    EXPECT_TRUE(manager().contactForKey("Olle Ok"));
    // Four from the contacts (three cards and the string) and three from the groups: the entry
    // without a name, the string, and the "junk" member of "Team".
    EXPECT_EQ(manager().unreadableArchiveEntries(), 7);

    const QByteArray saved = KeyedArchiver::archivedDataWithRootObject(ContactsManager::sharedInstance(), &error);
    ASSERT_FALSE(saved.isEmpty()) << qPrintable(error);
    // With the factory changed, the saved bytes are decoded into plain lists, which show what the
    // file holds and not what the manager makes of it.
    CodableRegistry::registerClass("ContactsManager", [] { return std::make_shared<Archive>(); });
    const auto reread = objectFromVariant<Archive>(KeyedUnarchiver::unarchiveObjectWithData(saved, &error));
    // Restored before the assertion below, because a failing ASSERT leaves the test at once and
    // the registry outlives it.
    ContactsManager::registerArchiveClass();
    ASSERT_TRUE(reread) << qPrintable(error);
    // The readable card is written as this program writes cards; the others byte for byte as they came.
    for (const QVariant &entry : contacts.mid(1))
        EXPECT_TRUE(reread->contacts.contains(entry)) << qPrintable(entry.toByteArray().left(60));
    // Equal sizes show that no entry was written twice, which the contains checks alone would
    // miss.
    EXPECT_EQ(reread->contacts.size(), contacts.size());
    EXPECT_TRUE(reread->contacts.first().toByteArray().contains("Ok;Olle"));
    for (const QVariant &entry : groups.mid(0, 2))
        EXPECT_TRUE(reread->groups.contains(entry));
    // "Team" cannot be compared as a whole like the two entries before it: its readable member is
    // written anew in this program's form, so only the broken member is looked for byte for byte.
    bool teamKeepsItsBrokenMember = false;
    for (const QVariant &entry : reread->groups)
        if (entry.toMap().value("Name") == "Team")
            teamKeepsItsBrokenMember = entry.toMap().value("Members").toList().contains(QByteArray("junk"));
    EXPECT_TRUE(teamKeepsItsBrokenMember);
}

// The same cards as files of the contacts folder: never touched when the address book is saved, and told.
TEST_F(ContactsManagerTest, UnreadableCardsOfTheFolderAreLeftAsTheyAreAndTold)
{
    // Collects the alerts' texts instead of showing them.
    struct Shell : SharingShellHooks
    {
        void showAlertWithType(const QString &, const QVariantMap &info) override
        {
            messages << info.value(MessageKey).toString();
        }
        QStringList messages;
    } shell;
    SharingShellHooks::install(&shell);
    int n = 0;
    for (const auto &[kind, card] : unreadableCards()) {
        // The file is closed, and its bytes flushed, when it goes out of scope at the end of each
        // pass, so the snapshot below sees the whole card.
        QFile file(folder + QStringLiteral("/unreadable-%1.vcf").arg(++n));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(card);
    }
    // The fixture's own snapshot was taken before these files existed, so a new one is needed for
    // the comparison.
    const QHash<QString, QByteArray> before = snapshot();
    manager().importFromAddressBook();
    const QStringList problems = manager().unreadableFolderCards();
    // Exporting a new contact makes the address book save, the moment at which an unreadable card
    // could be rewritten or dropped.
    manager().exportToAddressBook(makeTag({"Cher Ek", {"cher@example.org"}, {}, {}, {}, {}}));
    const QHash<QString, QByteArray> after = snapshot();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << qPrintable(it.key());
    EXPECT_EQ(after.size(), before.size() + 1) << "the exported card";
    // With the fixture's own broken card.
    for (const char *file : {"unreadable-1.vcf", "unreadable-2.vcf", "unreadable-3.vcf", "broken.vcf"})
        EXPECT_EQ(problems.filter(QLatin1String(file)).size(), 1) << file << qPrintable(problems.join(u'\n'));
    manager().reportUnreadableCards();
    // Lets an alert that is waiting in the event queue be delivered before the messages are
    // compared.
    QCoreApplication::processEvents();
    SharingShellHooks::install(nullptr);
    // Three cards written above and the fixture's "broken.vcf" are told in a single message, not
    // one for each card.
    EXPECT_EQ(shell.messages, QStringList {"4 cards of your contacts could not be read and are left as they are."});
}

// "Contacts.data" may name one group in many entries (a program that wrote each member's group on its own): the
// members join the group once each, and the read does the same work for each entry however many came before.
TEST_F(ContactsManagerTest, ManyEntriesOfOneGroupAreReadInWorkThatFollowsTheirNumber)
{
    ContactsManager::registerArchiveClass();
    class ManyEntries : public Codable
    {
    public:
        explicit ManyEntries(int entries)
            : m_entries(entries)
        { }
        QString className() const override { return "ContactsManager"; }
        void encodeWithCoder(KeyedArchiver &coder) const override
        {
            QVariantList groups;
            for (int i = 0; i < m_entries; ++i) {
                // Each entry brings a different member, and brings it twice, so the final size
                // equals the number of entries only if a repeated card joins once.
                const QByteArray card = "BEGIN:VCARD\r\nN:Member" + QByteArray::number(i) + ";Ann;;;\r\nEND:VCARD\r\n";
                groups << QVariantMap {{"Name", "Family"}, {"Members", QVariantList {card, card}}};
            }
            coder.encodeObject(groups, "Groups");
        }
        // Nothing is decoded into this class: the registry gives the manager for its name.
        void initWithCoder(KeyedUnarchiver &) override { }

    private:
        int m_entries;
    };
    // Read 1x and 10x: the properties read (each card's name, for each entry) grow as the entries do, some 4 an
    // entry. Rebuilding the group's member names for each entry read about a million at 1000 entries and a
    // hundred million at 10,000.
    quint64 reads[2] = {};
    for (const int entries : {1000, 10'000}) {
        SCOPED_TRACE(entries);
        manager().resetForTesting();
        manager().setAddressBook(book.get());
        QString error;
        const QByteArray archive
            = KeyedArchiver::archivedDataWithRootObject(std::make_shared<ManyEntries>(entries), &error);
        ASSERT_FALSE(archive.isEmpty()) << qPrintable(error);
        // The counter belongs to the class and keeps running across both passes, so the difference
        // is taken.
        const quint64 before = Person::propertiesRead();
        KeyedUnarchiver::unarchiveObjectWithData(archive, &error);
        // The comparison serves as the index: 0 for 1000 entries and 1 for 10,000.
        reads[entries > 1000] = Person::propertiesRead() - before;
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
        const PersonGroupPtr family = manager().findGroupUsingName("Family");
        ASSERT_TRUE(family);
        ASSERT_EQ(family->members().size(), entries);
        // Members keep the order of the entries: with 1000 of them the last is "Ann Member999".
        EXPECT_EQ(fullName(*family->members().last()), QStringLiteral("Ann Member%1").arg(entries - 1));
    }
    // At some 4 reads an entry, 1000 entries take about 4000, half of this limit.
    EXPECT_LE(reads[0], 1000u * 8);
    // Ten times the entries may take at most eleven times the reads; work growing with the square
    // of their number would take about a hundred times as many.
    EXPECT_LE(reads[1], 11 * reads[0]);
}

} // namespace
