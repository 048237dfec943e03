/*
 * Gives each test its own copy of the fixture cards in a temporary folder, an address book over
 * that copy, and a shared manager reset before and after. SetUp takes the snapshot last, so a test
 * can compare a later one with it to prove that no card was rewritten.
 */
#include "ContactsFixture.h"

#include "TestSupport.h"

#include <Group.h>
#include <ObjectManager.h>

#include <QDir>
#include <QFile>

void ContactsFixture::SetUp()
{
    ObjectManager::resetSharedManager();
    manager().resetForTesting();
    folder = testsupport::makeTempDir("contacts");
    const QDir fixtures(testsupport::fixturePath("contacts"));
    for (const QString &name : fixtures.entryList({"*.vcf"}, QDir::Files))
        QFile::copy(fixtures.filePath(name), folder + "/" + name);
    book = std::make_unique<platform::AddressBook>(folder);
    manager().setAddressBook(book.get());
    original = snapshot();
}

void ContactsFixture::TearDown()
{
    // The manager was given a bare pointer to book, which lives until the fixture is destroyed, so
    // this reset runs while the pointer is still valid.
    manager().resetForTesting();
    ContactsHooks::install(nullptr);
    ObjectManager::resetSharedManager();
}

QHash<QString, QByteArray> ContactsFixture::snapshot() const
{
    QHash<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, card(name));
    return files;
}

QByteArray ContactsFixture::card(const QString &name) const
{
    QFile file(folder + "/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TagPtr ContactsFixture::makeTag(const TagFields &fields) const
{
    const TagPtr tag = Tag::create();
    tag->setName(fields.name);
    tag->setEmails(fields.emails);
    tag->setMobiles(fields.mobiles);
    // value() gives an empty string past the end of the list, so a test may leave the address
    // empty.
    tag->setStreet(fields.address.value(0));
    tag->setCity(fields.address.value(1));
    tag->setState(fields.address.value(2));
    tag->setZip(fields.address.value(3));
    tag->setCountry(fields.address.value(4));
    tag->setNote(fields.note);
    Tag::GroupList groups;
    for (const QString &name : fields.groups)
        groups.append(Group::createWithName(name));
    tag->setGroups(groups);
    return tag;
}
