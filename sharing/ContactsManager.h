#pragma once

#include <AddressBook.h>
#include <Codable.h>
#include <ContactsHooks.h>
#include <KXMutableSortedSet.h>
#include <Observable.h>
#include <Person.h>
#include <PersonGroup.h>

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class Tag;
using TagPtr = std::shared_ptr<Tag>;

// The contacts that tags draw on: a store of people keyed by full name, filled from the user's address book at
// start-up, from the archive "Contacts.data" and from tags turned into contacts, and nine completion sets
// that the interface's token and name fields complete from. It also links tags with the address book: the
// import, the searches for the people of a name or a tag, the export of a tag as a new person, the update
// of people from an edited tag and the writing of a tag's picture.
//
// One instance for the process: every way of making one (sharedManager, the unarchiver) answers the same
// object, so decoding "Contacts.data" merges the archive into what the import put there. The store, the group
// list and the sets come into being at the import or at decoding, whichever runs first.
//
// People in the store never write to the address book: those imported are copies of the book's people, so
// editing a contact from its tag changes the user's cards only through the address-book operations below.
// Main thread only.
class ContactsManager : public platform::Codable, public platform::Observable, public ContactsHooks
{
public:
    inline static const QString ContactNamesKey = QStringLiteral("contactNames");
    inline static const QString ContactGroupsKey = QStringLiteral("contactGroups");
    inline static const QString ContactEmailsKey = QStringLiteral("contactEmails");
    inline static const QString ContactMobilesKey = QStringLiteral("contactMobiles");
    inline static const QString ContactStreetsKey = QStringLiteral("contactStreets");
    inline static const QString ContactCitiesKey = QStringLiteral("contactCities");
    inline static const QString ContactStatesKey = QStringLiteral("contactStates");
    inline static const QString ContactZipsKey = QStringLiteral("contactZips");
    inline static const QString ContactCountrysKey = QStringLiteral("contactCountrys");

    // The completion sets, in the order of the token fields' tag numbers 0 to 8 and of the archive.
    enum Completion { Names, Groups, Emails, Mobiles, Streets, Cities, States, Zips, Countrys, CompletionCount };

    static ContactsManager &sharedManager();
    static std::shared_ptr<ContactsManager> sharedInstance();
    // Makes the unarchiver answer the single instance for "ContactsManager".
    static void registerArchiveClass();
    // What the program does once at start-up: the unarchiver's class, and the library's group names.
    static void install();

    // The address book the link works on: the user's own unless another was set.
    platform::AddressBook &addressBook() const;
    void setAddressBook(platform::AddressBook *book);

    // --- The store and the sets -----------------------------------------------------------------------------
    QList<platform::PersonPtr> contacts() const;
    platform::PersonPtr contactForKey(const QString &key) const;
    // Replaces the store; contactNames is rebuilt from the new people's full names.
    void setContacts(const QList<platform::PersonPtr> &people);
    void removeContactWithFullName(const QString &name);
    // Whether a stored person has the same full name and the same primary e-mail (or both none).
    bool isDuplicate(const platform::Person &person) const;
    const QList<platform::PersonGroupPtr> &groupsInAddressBook() const { return m_groupsInAddressBook; }
    // Null until the import or decoding made it.
    std::shared_ptr<KXMutableSortedSet> completionSet(Completion which) const { return m_sets[which]; }
    std::shared_ptr<KXMutableSortedSet> contactNames() const { return m_sets[Names]; }
    std::shared_ptr<KXMutableSortedSet> contactGroups() const { return m_sets[Groups]; }

    // --- Completion: the set's texts in case-insensitive order that begin with the text, ignoring case and
    // diacritics ------------------------------------------------------------------------------------------
    QStringList completionsForString(Completion which, const QString &text);
    QStringList contactNamesForString(const QString &text) { return completionsForString(Names, text); }
    // The group set together with the names of the library's groups.
    QStringList contactGroupsForString(const QString &text) { return completionsForString(Groups, text); }
    QStringList contactEmailsForString(const QString &text) { return completionsForString(Emails, text); }
    QStringList contactMobilesForString(const QString &text) { return completionsForString(Mobiles, text); }
    QStringList contactStreetsForString(const QString &text) { return completionsForString(Streets, text); }
    QStringList contactCitiesForString(const QString &text) { return completionsForString(Cities, text); }
    QStringList contactStatesForString(const QString &text) { return completionsForString(States, text); }
    QStringList contactZipsForString(const QString &text) { return completionsForString(Zips, text); }
    QStringList contactCountrysForString(const QString &text) { return completionsForString(Countrys, text); }
    // Remembers a value the user typed into a contact field, so that it is offered the next time. Blank text is
    // not kept.
    void addKnownValue(Completion which, const QString &value);

    // --- Contacts from tags --------------------------------------------------------------------------------
    void addContactFromTag(const TagPtr &tag);
    // Carries the edits of a tag (before, after) into its stored contact, or stores a new one.
    void updateTag(const TagPtr &before, const TagPtr &after);
    void updateContact(const platform::PersonPtr &person);
    platform::PersonPtr findContactUsingTag(const TagPtr &tag) const;
    platform::PersonGroupPtr findGroupUsingName(const QString &name) const;
    static bool isAddressComplete(const TagPtr &tag);
    static bool isAddressEmpty(const TagPtr &tag);
    // The trimmed text split at every single blank: the first word, then the other words joined by one blank.
    // Nothing for a null text.
    static std::optional<QStringList> getNameComponentsFromFullName(const QString &text);
    // The picture a tag gives its contact: its key face, else its first face, else its own picture; null when
    // it has none of these.
    static QImage contactImageForTag(const Tag &tag);

    // --- The address-book link ------------------------------------------------------------------------------
    void importFromAddressBook();
    // People whose first name is the name's first word and last name the rest (when there is a rest).
    QList<platform::PersonPtr> findContactInAddressBookUsingName(const QString &name);
    // People with the tag's name (first word and the rest, else first and last word), preferably with its first
    // e-mail.
    QList<platform::PersonPtr> findContactInAddressBookUsingTag(const TagPtr &tag);
    // The one person the tag stands for: the card taken for it, else the one person of its name (preferably
    // with its first e-mail); none when there is none, or when several share the name and none was taken.
    platform::PersonPtr addressBookPersonForTag(const TagPtr &tag);
    // Every person whose full name begins with the text (case and diacritics ignored), sorted by name.
    QList<platform::PersonPtr> addressBookPeopleStartingWith(const QString &text);
    void exportToAddressBook(const TagPtr &tag);
    void updateAddressBookContactFromTag(const TagPtr &before, const TagPtr &after);
    void setAddressBookImageWithTag(const TagPtr &tag);

    // --- The library's group names --------------------------------------------------------------------------
    void addContactGroup(const QString &name) override;
    void removeContactGroup(const QString &name) override;

    // --- Archive --------------------------------------------------------------------------------------------
    QString className() const override { return QStringLiteral("ContactsManager"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    // Merges the archive into this instance.
    void initWithCoder(platform::KeyedUnarchiver &coder) override;
    QVariant valueForKey(const QString &key) const override;

    // The entries of "Contacts.data" this program could not read (cards it cannot read, entries of another
    // kind): kept as they were and written back with the archive, so that no save loses them.
    int unreadableArchiveEntries() const;
    // The cards of the user's contacts folder that could not be read (each "file: reason"); they are never
    // touched.
    QStringList unreadableFolderCards() const;
    // Tells the user, in the window, of the cards that could not be read and are kept as they are.
    void reportUnreadableCards() const;

    // Back to the state before first use (tests).
    void resetForTesting();

private:
    ContactsManager() = default;

    void ensureStore();
    void ensureSets();
    KXMutableSortedSet &set(Completion which);
    bool storeContact(const platform::PersonPtr &person);
    void feedAddress(const QVariantMap &address);
    // The tag's non-empty street, city, state, zip and country as an address table.
    static QVariantMap addressFromTag(const Tag &tag);
    // The address the previous tag's street names is updated with the edited tag's fields; without one, the
    // edited address is added with the built-in home label.
    static void carryAddress(platform::Person &person, const Tag &before, const Tag &after);
    void saveAddressBook();
    void addToAddressBookGroup(const platform::PersonPtr &person, const QString &groupName, bool saveAfter);
    QList<platform::PersonPtr> peopleNamed(const QString &first, const std::optional<QString> &last,
                                           const std::optional<QString> &email);

    bool m_hasStore = false;
    QStringList m_contactOrder;
    QHash<QString, platform::PersonPtr> m_contacts;
    bool m_hasGroupList = false;
    QList<platform::PersonGroupPtr> m_groupsInAddressBook;
    std::array<std::shared_ptr<KXMutableSortedSet>, CompletionCount> m_sets;
    // What "Contacts.data" held that could not be read, as it was: cards of the store, group entries, and the
    // members of each group (by its name).
    QVariantList m_unreadableContacts;
    QVariantList m_unreadableGroupEntries;
    QHash<QString, QVariantList> m_unreadableMembers;
    platform::AddressBook *m_addressBook = nullptr;
};
