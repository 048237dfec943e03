// Starting the program fills the contacts from the address book and then from "Contacts.data"; saving
// writes the archive for the user alone and never touches the user's cards.
#include "ContactsArchive.h"
#include "ContactsFixture.h"
#include "LibraryFolders.h"
#include "PrivateArchiveFile.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace contacts_archive_test {

class ContactsArchiveTest : public ContactsFixture
{
protected:
    void SetUp() override
    {
        ContactsFixture::SetUp();
        LibraryFolders::setLibraryDir(testsupport::makeTempDir(QStringLiteral("library")));
    }
    void TearDown() override
    {
        LibraryFolders::setLibraryDir(QString());
        ContactsFixture::TearDown();
    }
    QString archivePath() const { return PrivateArchiveFile::pathInLibrary(ContactsArchive::ArchiveFileName); }
};

TEST_F(ContactsArchiveTest, SavedContactsComeBackAfterTheImportAtTheNextStart)
{
    QString error;
    ASSERT_TRUE(ContactsArchive::startUp(&error)) << qPrintable(error);
    const int imported = manager().contacts().size();
    ASSERT_GT(imported, 0);
    manager().addContactFromTag(
        makeTag({QStringLiteral("Zoë Ångström"), {QStringLiteral("zoe@example.org")}, {}, {}, {}, {}}));
    ASSERT_TRUE(ContactsArchive::save(&error)) << qPrintable(error);

    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(archivePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the archive holds the whole address book";

    manager().resetForTesting();
    manager().setAddressBook(book.get());
    ASSERT_TRUE(ContactsArchive::startUp(&error)) << qPrintable(error);
    EXPECT_EQ(manager().contacts().size(), imported + 1);
    EXPECT_TRUE(manager().contactForKey(QStringLiteral("Zoë Ångström")));
    EXPECT_EQ(manager().contactNamesForString(QStringLiteral("zo")), QStringList {"Zoë Ångström"});
    EXPECT_EQ(snapshot(), original) << "starting and saving rewrite no card";
}

TEST_F(ContactsArchiveTest, UnreadableArchiveIsReportedAndKeptAsideWithTheImportInPlace)
{
    QFile file(archivePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>$top</key>");
    file.close();
    QString error;
    EXPECT_FALSE(ContactsArchive::startUp(&error));
    EXPECT_TRUE(error.contains(ContactsArchive::ArchiveFileName));
    EXPECT_GT(manager().contacts().size(), 0);
    EXPECT_FALSE(QFileInfo::exists(archivePath()));
    EXPECT_TRUE(QFileInfo::exists(archivePath() + QStringLiteral(".unreadable")));
    EXPECT_EQ(snapshot(), original);
}

// A card is written once however many groups it is in: the groups' member lists refer to it. A person in
// 40,000 groups once made an archive of tens of gigabytes; it now takes what the groups themselves take, and
// reads back.
TEST_F(ContactsArchiveTest, APersonInManyGroupsIsWrittenOnce)
{
    constexpr int groups = 40'000;
    QStringList categories;
    for (int i = 0; i < groups; ++i)
        categories << QStringLiteral("Group %1").arg(i);
    QFile file(folder + QStringLiteral("/many.vcf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Member;Maria;;;\r\nFN:Maria Member\r\nCATEGORIES:"
               + categories.join(QLatin1Char(',')).toUtf8() + "\r\nEND:VCARD\r\n");
    file.close();
    book = std::make_unique<platform::AddressBook>(folder);
    manager().setAddressBook(book.get());
    QString error;
    ASSERT_TRUE(ContactsArchive::startUp(&error)) << qPrintable(error);
    ASSERT_GE(manager().groupsInAddressBook().size(), groups);
    ASSERT_TRUE(ContactsArchive::save(&error)) << qPrintable(error);
    // Some 600 KB of card for each group when written at every reference; now each group takes what its name,
    // its table and its place in the completion set take.
    EXPECT_LT(QFileInfo(archivePath()).size(), groups * 2'000);

    // Without the card in the address book, the groups and their member come from the archive alone.
    ASSERT_TRUE(QFile::remove(file.fileName()));
    manager().resetForTesting();
    book = std::make_unique<platform::AddressBook>(folder);
    manager().setAddressBook(book.get());
    ASSERT_TRUE(ContactsArchive::startUp(&error)) << qPrintable(error);
    const auto &read = manager().groupsInAddressBook();
    ASSERT_GE(read.size(), groups);
    const auto last = std::find_if(read.cbegin(), read.cend(), [](const platform::PersonGroupPtr &group) {
        return group->name() == QStringLiteral("Group 39999");
    });
    ASSERT_NE(last, read.cend());
    ASSERT_EQ((*last)->members().size(), 1);
    EXPECT_EQ((*last)->members().first()->valueForProperty(QStringLiteral("First")).toString(),
              QStringLiteral("Maria"));
}

// A group name holding NUL and the other control characters is written as the writer can and read back as it
// was: the archive opens again at the next start, and the one after.
TEST_F(ContactsArchiveTest, AGroupNameHoldingControlCharactersIsReadBackAfterEachSave)
{
    QString error;
    ASSERT_TRUE(ContactsArchive::startUp(&error)) << qPrintable(error);
    const QString name = QString::fromUtf16(u"Cl\0ub\x01\x1f\x7f", 8);
    manager().addContactGroup(name);
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(ContactsArchive::save(&error)) << qPrintable(error);
        manager().resetForTesting();
        manager().setAddressBook(book.get());
        ASSERT_TRUE(ContactsArchive::startUp(&error)) << qPrintable(error);
        EXPECT_TRUE(manager().contactGroupsForString(QStringLiteral("Cl")).contains(name));
    }
}

} // namespace contacts_archive_test
