#include "AddressBook.h"
#include "AddressBookConstants.h"

#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A contacts folder made of the fixture cards.
class AddressBookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testsupport::makeTempDir("contacts");
        const QDir fixtures(testsupport::fixturePath("contacts"));
        for (const QString &name : fixtures.entryList({"*.vcf"}, QDir::Files))
            QFile::copy(fixtures.filePath(name), folder + "/" + name);
        original = snapshot();
    }

    QHash<QString, QByteArray> snapshot() const
    {
        QHash<QString, QByteArray> files;
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            files.insert(name, testsupport::readFile(folder + "/" + name));
        return files;
    }

    PersonPtr personNamed(AddressBook &book, const QString &first)
    {
        const QList<PersonPtr> found
            = book.peopleMatchingSearchElement(SearchElement::searchElementForProperty(kABFirstNameProperty, first));
        return found.size() == 1 ? found.first() : nullptr;
    }

    QString folder;
    QHash<QString, QByteArray> original;
};

TEST_F(AddressBookTest, ReadsTheFolderAndReportsWhatItCannotRead)
{
    AddressBook book(folder);
    QStringList names;
    for (const PersonPtr &person : book.people())
        names.append(person->valueForProperty(kABLastNameProperty).toString() + "/"
                     + person->valueForProperty(kABFirstNameProperty).toString());
    EXPECT_EQ(names, (QStringList {"/Andrea", "Östlund/Ängel", "Berg/Anna", "Jörgensen/Björn", "Lindqvist/"}));
    ASSERT_EQ(book.problems().size(), 1);
    EXPECT_TRUE(book.problems().first().startsWith("broken.vcf: ")) << qPrintable(book.problems().first());

    QStringList groups;
    for (const PersonGroupPtr &group : book.groups())
        groups.append(group->name() + ":" + QString::number(group->members().size()));
    EXPECT_EQ(groups, (QStringList {"Choir:2", "Family:1"}));
    EXPECT_EQ(personNamed(book, "Anna")->parentGroups().size(), 2);

    // Conjunctions, and any entry of a multi-value.
    const SearchElement annaByMail = SearchElement::searchElementForConjunction(
        {SearchElement::searchElementForProperty(kABFirstNameProperty, "Anna"),
         SearchElement::searchElementForProperty(kABEmailProperty, "anna.berg@choir.example")});
    EXPECT_EQ(book.peopleMatchingSearchElement(annaByMail).size(), 1);
    const SearchElement wrongCase = SearchElement::searchElementForConjunction(
        {SearchElement::searchElementForProperty(kABFirstNameProperty, "anna")});
    EXPECT_TRUE(book.peopleMatchingSearchElement(wrongCase).isEmpty());

    // Reading changes nothing on disk.
    EXPECT_EQ(snapshot(), original);
}

TEST_F(AddressBookTest, SaveWritesOnlyTheCardsThatChanged)
{
    AddressBook book(folder);
    const PersonPtr andrea = personNamed(book, "Andrea");
    MultiValue emails;
    emails.addValue("andrea@example.org", kABEmailHomeLabel);
    andrea->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);

    const PersonPtr added = Person::create();
    added->setValueForProperty(QStringLiteral("Nils"), kABFirstNameProperty);
    ASSERT_TRUE(book.addRecord(added));
    EXPECT_FALSE(book.addRecord(added));
    const PersonGroupPtr team = PersonGroup::create("Team");
    ASSERT_TRUE(book.addRecord(team));
    team->addMember(added);

    QString error;
    ASSERT_TRUE(book.save(&error)) << qPrintable(error);
    EXPECT_FALSE(book.hasUnsavedChanges());

    QHash<QString, QByteArray> now = snapshot();
    const QByteArray andreaCard = now.take("andrea.vcf");
    EXPECT_EQ(
        andreaCard,
        original.value("andrea.vcf").replace("END:VCARD", "EMAIL;TYPE=INTERNET,HOME:andrea@example.org\r\nEND:VCARD"));
    const QString addedName = QFileInfo(added->filePath()).fileName();
    EXPECT_EQ(addedName, added->uniqueId() + ".vcf");
    const QByteArray addedCard = now.take(addedName);
    EXPECT_TRUE(addedCard.contains("N:;Nils;;;\r\n"));
    EXPECT_TRUE(addedCard.contains("CATEGORIES:Team\r\n"));
    QHash<QString, QByteArray> untouched = original;
    untouched.remove("andrea.vcf");
    EXPECT_EQ(now, untouched);

    // Another book on the folder reads the same.
    AddressBook again(folder);
    EXPECT_EQ(again.people().size(), 6);
    ASSERT_TRUE(personNamed(again, "Nils"));
    EXPECT_EQ(personNamed(again, "Nils")->parentGroupNames(), QStringList {"Team"});
}

TEST_F(AddressBookTest, ANewCardsFileNameNeverComesFromItsContent)
{
    AddressBook book(folder);
    const PersonPtr stranger = Person::fromVCardRepresentation(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ek;Olle;;;\r\nUID:../../outside\r\nEND:VCARD\r\n");
    ASSERT_TRUE(stranger);
    ASSERT_TRUE(book.addRecord(stranger));
    ASSERT_TRUE(book.save());
    EXPECT_EQ(QFileInfo(stranger->filePath()).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_NE(QFileInfo(stranger->filePath()).fileName(), "outside.vcf");
    EXPECT_FALSE(QFileInfo::exists(folder + "/../../outside.vcf"));
}

TEST_F(AddressBookTest, CardsItCannotWriteFaithfullyAreLeftAloneAndReported)
{
    AddressBook book(folder);
    const PersonPtr bjorn = personNamed(book, "Björn");
    const PersonPtr anna = personNamed(book, "Anna");
    bjorn->setValueForProperty(QStringLiteral("changed"), kABNoteProperty);
    anna->setValueForProperty(QStringLiteral("changed"), kABNoteProperty);
    // Another program rewrites Anna's card meanwhile.
    const QByteArray theirs = original.value("anna-berg.vcf").replace("Sings alto", "Sings soprano");
    testsupport::writeFile(folder + "/anna-berg.vcf", theirs);

    QString error;
    EXPECT_FALSE(book.save(&error));
    EXPECT_TRUE(error.contains("bjorn.vcf was not changed: the card is a vCard 2.1 card")) << qPrintable(error);
    EXPECT_TRUE(error.contains("anna-berg.vcf was not changed: another program changed it")) << qPrintable(error);
    EXPECT_EQ(testsupport::readFile(folder + "/bjorn.vcf"), original.value("bjorn.vcf"));
    EXPECT_EQ(testsupport::readFile(folder + "/anna-berg.vcf"), theirs);
    // The changes are given up, and the book reads the folder again.
    EXPECT_FALSE(book.hasUnsavedChanges());
    EXPECT_TRUE(personNamed(book, "Anna")->valueForProperty(kABNoteProperty).toString().startsWith("Sings soprano"));
}

TEST_F(AddressBookTest, CardsAddedByOthersAreSeenAtTheNextSearch)
{
    AddressBook book(folder);
    EXPECT_FALSE(personNamed(book, "Olle"));
    testsupport::writeFile(folder + "/olle.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ek;Olle;;;\r\nEND:VCARD\r\n");
    // A link, a sub-folder and a huge file are never read.
    QFile::link(folder + "/olle.vcf", folder + "/link.vcf");
    QDir(folder).mkdir("sub.vcf");
    testsupport::writeFile(folder + "/huge.vcf", QByteArray(VCard::kMaximumBytes + 1, 'x'));
    EXPECT_TRUE(personNamed(book, "Olle"));
    EXPECT_EQ(book.problems().filter("huge.vcf").size(), 1);
}

// Synchronisers keep one folder per address book under the contacts folder: those cards are read, changed in
// place and noticed when another program changes them. Hidden folders (a synchroniser's own state), linked
// folders and folders too far down are not read.
TEST_F(AddressBookTest, CardsInSubFoldersAreReadAndWrittenWhereTheyAre)
{
    const struct
    {
        const char *path;
        const char *first;
        bool read;
    } cases[] = {
        {"work/olle.vcf", "Olle", true},         {"family/sub/karin.vcf", "Karin", true},
        {"a/b/c/deep.vcf", "Deep", true},        {"a/b/c/d/deeper.vcf", "Deeper", false},
        {".status/hidden.vcf", "Hidden", false}, {"linked/inlink.vcf", "Inlink", false},
    };
    const QString outside = testsupport::makeTempDir("outside");
    for (const auto &c : cases) {
        QString path = folder + "/" + c.path;
        if (QString(c.path).startsWith("linked/"))
            path = outside + "/" + QFileInfo(path).fileName();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        testsupport::writeFile(path,
                               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ek;" + QByteArray(c.first)
                                   + ";;;\r\nCATEGORIES:Work\r\nEND:VCARD\r\n");
    }
    ASSERT_TRUE(QFile::link(outside, folder + "/linked"));
    AddressBook book(folder);
    for (const auto &c : cases)
        EXPECT_EQ(personNamed(book, c.first) != nullptr, c.read) << c.path;
    EXPECT_TRUE(book.problems().filter("broken.vcf").size() == 1) << "the top folder is still read";

    const PersonPtr olle = personNamed(book, "Olle");
    ASSERT_TRUE(olle);
    olle->setValueForProperty(QStringLiteral("changed"), kABNoteProperty);
    QString error;
    ASSERT_TRUE(book.save(&error)) << qPrintable(error);
    EXPECT_TRUE(testsupport::readFile(folder + "/work/olle.vcf").contains("NOTE:changed"));
    EXPECT_EQ(QDir(folder).entryList({"*.vcf"}, QDir::Files).size(), original.size()) << "no copy in the top folder";

    // Another program changes the card in its sub-folder: the next search sees it.
    testsupport::writeFile(folder + "/family/sub/karin.vcf",
                           "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ek;Kajsa;;;\r\nEND:VCARD\r\n");
    EXPECT_TRUE(personNamed(book, "Kajsa"));
    EXPECT_FALSE(personNamed(book, "Karin"));
}

// One card that names tens of thousands of groups (each twice, and one already used by the folder's cards)
// reads in about the time it takes to read the card, each group made once with the person in it once.
TEST_F(AddressBookTest, ACardNamingManyGroupsReadsInLinearTime)
{
    constexpr int groupCount = 40000;
    QByteArray categories = "Choir";
    for (int i = 0; i < groupCount; ++i)
        categories += ",g" + QByteArray::number(i);
    for (int i = 0; i < groupCount; ++i)
        categories += ",g" + QByteArray::number(i);
    testsupport::writeFile(folder + "/many.vcf",
                           "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Many;Mo;;;\r\nCATEGORIES:" + categories
                               + "\r\nEND:VCARD\r\n");
    AddressBook book(folder);
    QElapsedTimer clock;
    clock.start();
    const QList<PersonGroupPtr> groups = book.groups();
    EXPECT_LT(clock.elapsed(), 5000) << "a quadratic read takes tens of seconds";
    ASSERT_EQ(groups.size(), groupCount + 2);
    EXPECT_EQ(groups.first()->name(), "Choir");
    EXPECT_EQ(groups.first()->members().size(), 3);
    EXPECT_EQ(groups.last()->name(), "g" + QString::number(groupCount - 1));
    ASSERT_EQ(groups.last()->members().size(), 1);
    EXPECT_EQ(groups.last()->members().first()->valueForProperty(kABFirstNameProperty).toString(), "Mo");
}

} // namespace
