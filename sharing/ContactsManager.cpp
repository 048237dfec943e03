/*
 * Keeps people under their full names, in the order they were first stored, beside nine sorted
 * text sets that feed completion. Decoding, setContacts() and the tag methods all file people
 * through storeContact(), which refuses those without a name; the tag methods then feed the
 * person's texts into the sets. Encoding and decoding use the same keys, and what decoding cannot
 * read is held and written back at the next save. The archive registry answers with the shared
 * instance, so install() must run before an archive is loaded, and decoding adds to whatever is
 * already there.
 */
#include "ContactsManager.h"

#include "KXPersonAdditions.h"

#include <Box.h>
#include <CoderCollections.h>
#include <DiacriticFolding.h>
#include <Group.h>
#include <KXCoderAdditions.h>
#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <SharingShellHooks.h>
#include <Tag.h>

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

using platform::Person;
using platform::PersonGroup;
using platform::PersonGroupPtr;
using platform::PersonPtr;

namespace {

// Indexed by Completion, so the order must follow the enum: valueForKey() and initWithCoder() take
// the position found here as the index into m_sets.
const std::array<QString, ContactsManager::CompletionCount> kFieldKeys
    = {ContactsManager::ContactNamesKey,   ContactsManager::ContactGroupsKey,  ContactsManager::ContactEmailsKey,
       ContactsManager::ContactMobilesKey, ContactsManager::ContactStreetsKey, ContactsManager::ContactCitiesKey,
       ContactsManager::ContactStatesKey,  ContactsManager::ContactZipsKey,    ContactsManager::ContactCountrysKey};

// The names the sets have inside the archive, again in the order of the enum. Changing a text here
// would leave the set saved under the old name unfound.
const std::array<QString, ContactsManager::CompletionCount> kArchiveKeys
    = {QStringLiteral("ContactNames"),   QStringLiteral("ContactGroups"),  QStringLiteral("ContactEmails"),
       QStringLiteral("ContactMobiles"), QStringLiteral("ContactStreets"), QStringLiteral("ContactCities"),
       QStringLiteral("ContactStates"),  QStringLiteral("ContactZips"),    QStringLiteral("ContactCountrys")};

const QString kContactsKey = QStringLiteral("Contacts");
const QString kGroupsKey = QStringLiteral("Groups");
const QString kNameKey = QStringLiteral("Name");
const QString kMembersKey = QStringLiteral("Members");

QImage boxImage(const std::shared_ptr<Box> &box)
{
    return box ? box->image().toQImage() : QImage();
}

// An empty list gives a null string rather than a failure, so isDuplicate() can compare two people
// who both have no e-mail and find them equal.
QString firstOf(const QStringList &list)
{
    return list.isEmpty() ? QString() : list.first();
}

// The people read from the cards of an archive, by the card's data: a card met again by another path is the
// same block of data, and is read once.
using PersonsByCard = QHash<const char *, std::pair<QByteArray, PersonPtr>>;

PersonPtr personForCard(PersonsByCard &read, const QVariant &card)
{
    if (card.typeId() != QMetaType::QByteArray)
        return nullptr;
    const QByteArray data = card.toByteArray();
    // The address of the bytes identifies a card only while that block lives. The map's entry
    // therefore holds its own reference to the data; without it a freed block's address could come
    // back for another card and answer with the wrong person.
    auto known = read.constFind(data.constData());
    if (known == read.constEnd())
        known = read.insert(data.constData(), {data, Person::fromVCardRepresentation(data)});
    return known->second;
}

QList<QString> tagAddressFields(const Tag &tag)
{
    return {tag.street(), tag.city(), tag.state(), tag.zip(), tag.country()};
}

} // namespace

// --- The single instance ------------------------------------------------------------------------------------

std::shared_ptr<ContactsManager> ContactsManager::sharedInstance()
{
    // Never destroyed: the library may still tell it about groups while the process ends.
    static const auto *instance = new std::shared_ptr<ContactsManager>(new ContactsManager());
    return *instance;
}

ContactsManager &ContactsManager::sharedManager()
{
    return *sharedInstance();
}

void ContactsManager::registerArchiveClass()
{
    // The manager's archive holds its nine sets as objects of this class, so the two classes are
    // registered together.
    KXMutableSortedSet::registerArchiveClass();
    // The factory hands out the existing instance instead of a new object, which is what turns
    // decoding into a merge.
    platform::CodableRegistry::registerClass(QStringLiteral("ContactsManager"),
                                             [] { return platform::CodablePtr(sharedInstance()); });
}

void ContactsManager::install()
{
    registerArchiveClass();
    ContactsHooks::install(&sharedManager());
}

platform::AddressBook &ContactsManager::addressBook() const
{
    return m_addressBook ? *m_addressBook : platform::AddressBook::sharedAddressBook();
}

void ContactsManager::setAddressBook(platform::AddressBook *book)
{
    // The pointer is kept without ownership: the book must outlive its use here, until another is
    // set. Null goes back to the shared address book.
    m_addressBook = book;
}

void ContactsManager::resetForTesting()
{
    // There is no second instance to make, so this one is emptied in place. The class registration
    // and the hooks set by install() stay as they are.
    m_hasStore = false;
    m_contactOrder.clear();
    m_contacts.clear();
    m_hasGroupList = false;
    m_groupsInAddressBook.clear();
    m_sets = {};
    m_addressBook = nullptr;
    m_unreadableContacts.clear();
    m_unreadableGroupEntries.clear();
    m_unreadableMembers.clear();
}

void ContactsManager::ensureStore()
{
    m_hasStore = true;
}

void ContactsManager::ensureSets()
{
    // Only the missing sets are made, so texts gathered earlier survive a repeated call.
    for (auto &set : m_sets)
        if (!set)
            set = std::make_shared<KXMutableSortedSet>();
}

KXMutableSortedSet &ContactsManager::set(Completion which)
{
    // Makes the set at its first use, for callers that are about to write. Code that only reads or
    // removes goes to m_sets directly and tests for null, so that looking does not create a set.
    // The index is not checked here and must be below CompletionCount.
    if (!m_sets[which])
        m_sets[which] = std::make_shared<KXMutableSortedSet>();
    return *m_sets[which];
}

// --- The store ------------------------------------------------------------------------------------------------

QList<PersonPtr> ContactsManager::contacts() const
{
    QList<PersonPtr> people;
    // m_contactOrder lists the keys of m_contacts once each, and the hash itself has no order.
    // Whatever changes one must change the other, or this loop would append null people.
    for (const QString &key : m_contactOrder)
        people.append(m_contacts.value(key));
    return people;
}

PersonPtr ContactsManager::contactForKey(const QString &key) const
{
    return m_contacts.value(key);
}

bool ContactsManager::storeContact(const PersonPtr &person)
{
    // A null person gets an empty key and is refused in the same way as a person without a name.
    const QString key = person ? fullName(*person) : QString();
    if (key.isEmpty())
        return false;
    ensureStore();
    // A name already stored keeps its place and only its person is replaced: storing A, B and then
    // another A leaves the order A, B, with the later A in it.
    if (!m_contacts.contains(key))
        m_contactOrder.append(key);
    m_contacts.insert(key, person);
    return true;
}

void ContactsManager::setContacts(const QList<PersonPtr> &people)
{
    m_contactOrder.clear();
    m_contacts.clear();
    // Emptying and refilling the set run inside one change of contactNames. The name is added only
    // when storeContact() took the person, so null and nameless people leave no trace; of two
    // people with the same name the later one remains. The other eight sets are left alone.
    changeValueForKey(ContactNamesKey, [&] {
        set(Names).removeAllObjects();
        for (const PersonPtr &person : people)
            if (storeContact(person))
                set(Names).addObject(fullName(*person));
    });
}

void ContactsManager::removeContactWithFullName(const QString &name)
{
    // The list is searched only when the hash really held the name, which keeps the two in step
    // and spares the walk for an unknown name.
    if (m_contacts.remove(name))
        m_contactOrder.removeAll(name);
}

bool ContactsManager::isDuplicate(const Person &person) const
{
    const PersonPtr stored = m_contacts.value(fullName(person));
    if (!stored)
        return false;
    // Only the first address of each side counts. A stored person with addresses a and b does not
    // match one with b and a, while two people without any address do match.
    return firstOf(emails(*stored)) == firstOf(emails(person));
}

// --- Completion -----------------------------------------------------------------------------------------------

QStringList ContactsManager::completionsForString(Completion which, const QString &text)
{
    // Shared ownership matters here: the array made from the local group set must outlive that
    // set, which ends with its branch. The pointer stays null when the wanted set was never made,
    // and the answer is then an empty list.
    std::shared_ptr<const QStringList> sorted;
    if (which == Groups) {
        // The library's group names are offered without being counted into the set, so that removing a group
        // from the library takes its name out of the completions again.
        KXMutableSortedSet offered;
        if (m_sets[Groups])
            offered.setSet(m_sets[Groups]->set());
        for (const auto &group : ObjectManager::sharedManager().groups())
            if (!offered.containsObject(group->name()))
                offered.addObject(group->name());
        sorted = offered.sortedArray();
    } else if (m_sets[which]) {
        sorted = m_sets[which]->sortedArray();
    }
    QStringList matches;
    if (!sorted)
        return matches;
    // Filtering in a single pass keeps the order of the sorted array, so the matches need no
    // sorting of their own.
    for (const QString &candidate : *sorted)
        if (platform::beginsWithIgnoringCaseAndDiacritics(candidate, text))
            matches.append(candidate);
    return matches;
}

void ContactsManager::addKnownValue(Completion which, const QString &value)
{
    static const QString keys[CompletionCount]
        = {ContactNamesKey,  ContactGroupsKey, ContactEmailsKey, ContactMobilesKey, ContactStreetsKey,
           ContactCitiesKey, ContactStatesKey, ContactZipsKey,   ContactCountrysKey};
    const QString text = value.trimmed();
    // The range test must come before m_sets is indexed. A text already known returns before
    // changeValueForKey(), so typing " Paris " when "Paris" is in the set changes nothing and
    // announces nothing.
    if (which < 0 || which >= CompletionCount || text.isEmpty()
        || (m_sets[which] && m_sets[which]->containsObject(text)))
        return;
    changeValueForKey(keys[which], [&] { set(which).addObject(text); });
}

// --- Contacts from tags ---------------------------------------------------------------------------------------

QImage ContactsManager::contactImageForTag(const Tag &tag)
{
    QImage image = boxImage(tag.keyBox());
    // The count is tested first because first() may not be called on an empty list.
    if (image.isNull() && tag.boxCount() > 0)
        image = boxImage(tag.boxList().first());
    if (image.isNull())
        image = tag.defaultImage();
    return image;
}

bool ContactsManager::isAddressComplete(const TagPtr &tag)
{
    if (!tag)
        return false;
    const QList<QString> fields = tagAddressFields(*tag);
    return std::none_of(fields.begin(), fields.end(), [](const QString &field) { return field.isEmpty(); });
}

// Not the opposite of isAddressComplete(): a tag with nothing but a city is neither complete nor
// empty. A null tag counts as empty and as not complete.
bool ContactsManager::isAddressEmpty(const TagPtr &tag)
{
    if (!tag)
        return true;
    const QList<QString> fields = tagAddressFields(*tag);
    return std::all_of(fields.begin(), fields.end(), [](const QString &field) { return field.isEmpty(); });
}

std::optional<QStringList> ContactsManager::getNameComponentsFromFullName(const QString &text)
{
    if (text.isNull())
        return std::nullopt;
    // split() gives at least one element even for an empty text, so first() is valid and an empty
    // text yields one empty component. Two blanks in a row leave an empty word: "Ann  Lee" splits
    // into "Ann", "" and "Lee", and the rest becomes " Lee" with a leading blank.
    const QStringList words = text.trimmed().split(QLatin1Char(' '));
    QStringList components {words.first()};
    if (words.size() > 1)
        components.append(words.mid(1).join(QLatin1Char(' ')));
    return components;
}

PersonPtr ContactsManager::findContactUsingTag(const TagPtr &tag) const
{
    if (!tag || tag->name().isEmpty())
        return nullptr;
    return m_contacts.value(tag->name());
}

PersonGroupPtr ContactsManager::findGroupUsingName(const QString &name) const
{
    for (const PersonGroupPtr &group : m_groupsInAddressBook)
        if (group->name() == name)
            return group;
    return nullptr;
}

void ContactsManager::feedAddress(const QVariantMap &address)
{
    const QStringList fields = {street(address), city(address), state(address), zip(address), country(address)};
    // The fields stand in the order of the enum from Streets on, so the position gives the set:
    // the zip at index 3 goes to 4 + 3 = 7, which is Zips.
    for (int i = 0; i < fields.size(); ++i)
        if (!fields[i].isEmpty())
            set(Completion(Streets + i)).addObject(fields[i]);
}

QVariantMap ContactsManager::addressFromTag(const Tag &tag)
{
    QVariantMap address;
    const QList<QString> fields = tagAddressFields(tag);
    // Must stay in the order of tagAddressFields(), since both lists are walked with one index.
    // Empty fields get no entry in the table, and carryAddress() relies on that.
    const QList<void (*)(const QString &, QVariantMap &)> setters = {setStreet, setCity, setState, setZip, setCountry};
    for (int i = 0; i < fields.size(); ++i)
        if (!fields[i].isEmpty())
            setters[i](fields[i], address);
    return address;
}

void ContactsManager::carryAddress(Person &person, const Tag &before, const Tag &after)
{
    // An empty street names no address; without this test it would match the first stored address
    // that has no street.
    if (!before.street().isEmpty()) {
        for (const QVariant &entry : addresses(person)) {
            const QVariantMap table = entry.toMap();
            QVariantMap address = table.value(QStringLiteral("value")).toMap();
            if (street(address) != before.street())
                continue;
            // The edited fields are laid over the stored table, so entries for which the tag has
            // no value keep what they had. Only the first address with the old street is changed.
            const QVariantMap edited = addressFromTag(after);
            for (auto it = edited.begin(); it != edited.end(); ++it)
                address.insert(it.key(), it.value());
            replaceAddress(person, address, QString(), table.value(QStringLiteral("identifier")).toString());
            return;
        }
    }
    addAddress(person, addressFromTag(after), 0);
}

void ContactsManager::addContactFromTag(const TagPtr &tag)
{
    if (!tag || tag->name().isEmpty())
        return;
    const PersonPtr person = Person::create();
    setFullName(*person, tag->name());
    const QImage image = contactImageForTag(*tag);
    if (!image.isNull())
        setTagImage(*person, image);
    // The label given here is the one the completion sets are filled from further down; values
    // added under another label would not be offered.
    for (const QString &email : tag->emails())
        addEmail(*person, email, 2, QStringLiteral("home"));
    for (const QString &mobile : tag->mobiles())
        addPhoneNumber(*person, mobile, 3, QStringLiteral("mobile"));
    const QVariantMap address = addressFromTag(*tag);
    if (!address.isEmpty())
        addAddress(*person, address, 2, QStringLiteral("home"));
    if (!tag->note().isEmpty())
        setNotes(*person, tag->note());
    // The sets are fed only after the person is stored, so a refused contact leaves no texts
    // behind. Storing replaces any contact of the same name, which is why updateTag() looks for
    // one before it calls this method.
    if (!storeContact(person))
        return;
    set(Names).addObject(fullName(*person));
    for (const QString &group : groups(*person))
        set(Groups).addObject(group);
    set(Emails).addObjectsFromArray(emailsForLabel(*person, QStringLiteral("home")).value_or(QStringList()));
    set(Mobiles).addObjectsFromArray(phoneNumbersForLabel(*person, QStringLiteral("mobile")));
    const QList<QVariantMap> homes = addressesForLabel(*person, QStringLiteral("home"));
    if (!homes.isEmpty())
        feedAddress(homes.first());
}

void ContactsManager::updateTag(const TagPtr &before, const TagPtr &after)
{
    if (!after)
        return;
    // The contact is looked up under the name the tag had before the edit, as that is the key it
    // was stored under. When there is none, a new contact is made only if the edited name is free
    // too; an existing contact of that name is left untouched.
    const PersonPtr contact = before && !before->name().isEmpty() ? findContactUsingTag(before) : nullptr;
    if (!contact) {
        if (!findContactUsingTag(after))
            addContactFromTag(after);
        return;
    }
    const QImage image = contactImageForTag(*after);
    if (!image.isNull())
        setTagImage(*contact, image);

    // Only the first e-mail and the first mobile number take part: the entry that held the previous one is
    // changed, else the new one is added.
    auto carryFirst = [&](const QStringList &now, const QStringList &previous, const QVariantList &entries,
                          auto replace, auto add) {
        // A list that was emptied in the tag does not erase what the contact holds.
        if (now.isEmpty())
            return;
        for (const QVariant &entry : entries) {
            const QVariantMap table = entry.toMap();
            // With stored numbers 111 and 333, a change of the first number from 111 to 222
            // rewrites the entry 111 by its identifier and leaves 333 alone. If 111 is not stored,
            // 222 is added as a further entry.
            if (!previous.isEmpty() && table.value(QStringLiteral("value")).toString() == previous.first()) {
                replace(*contact, now.first(), QString(), table.value(QStringLiteral("identifier")).toString());
                return;
            }
        }
        add(*contact, now.first());
    };
    carryFirst(after->emails(), before->emails(), emailDicts(*contact).value_or(QVariantList()), replaceEmail,
               [](Person &person, const QString &value) { addEmail(person, value, 0); });
    carryFirst(after->mobiles(), before->mobiles(), phoneNumbers(*contact), replacePhoneNumber,
               [](Person &person, const QString &value) { addPhoneNumber(person, value, 2); });

    // An address with even one empty field is not carried over, and an empty note below does not
    // clear the stored one.
    if (isAddressComplete(after))
        carryAddress(*contact, *before, *after);
    if (!after->note().isEmpty())
        setNotes(*contact, after->note());
    updateContact(contact);
}

void ContactsManager::updateContact(const PersonPtr &person)
{
    if (!storeContact(person))
        return;
    for (const QString &group : groups(*person))
        set(Groups).addObject(group);
    set(Emails).addObjectsFromArray(emailsForLabel(*person, QStringLiteral("home")).value_or(QStringList()));
    set(Mobiles).addObjectsFromArray(phoneNumbersForLabel(*person, QStringLiteral("mobile")));
    // Every home address is fed here, while addContactFromTag() feeds only the first.
    for (const QVariantMap &address : addressesForLabel(*person, QStringLiteral("home")))
        feedAddress(address);
}

// --- The library's group names --------------------------------------------------------------------------------

void ContactsManager::addContactGroup(const QString &name)
{
    set(Groups).addObject(name);
}

void ContactsManager::removeContactGroup(const QString &name)
{
    // Goes past set() so that removing a name does not create the group set.
    if (m_sets[Groups])
        m_sets[Groups]->removeObject(name);
}

// --- Archive --------------------------------------------------------------------------------------------------

QVariant ContactsManager::valueForKey(const QString &key) const
{
    // A completion key answers with the sorted texts, and with an empty list when its set was not
    // made yet; other keys are left to the base class.
    for (int i = 0; i < CompletionCount; ++i)
        if (kFieldKeys[i] == key)
            return m_sets[i] ? QVariant(*m_sets[i]->sortedArray()) : QVariant(QStringList());
    return Observable::valueForKey(key);
}

void ContactsManager::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    // Each person's card is made once, and every list it stands in holds that one card: the archive writes it
    // once and the lists refer to it, however many groups the person is in.
    QHash<const Person *, QByteArray> cards;
    const auto cardOf = [&cards](const PersonPtr &person) {
        // Keyed by the object, not by its contents: two separate people with equal data get a card
        // each.
        auto card = cards.constFind(person.get());
        if (card == cards.constEnd())
            card = cards.insert(person.get(), person->vCardRepresentation());
        return card.value();
    };
    QVariantList contactCards;
    for (const PersonPtr &person : contacts())
        contactCards.append(cardOf(person));
    // What could not be read goes back as it came.
    contactCards += m_unreadableContacts;
    coder.encodeObject(contactCards, kContactsKey);
    QVariantList groups;
    QSet<QString> written;
    for (const PersonGroupPtr &group : m_groupsInAddressBook) {
        QVariantList members;
        for (const PersonPtr &member : group->members())
            members.append(cardOf(member));
        // Unreadable members are kept by group name, so only the first group of a name may take
        // them back. With two groups of one name, a single unreadable card would otherwise be
        // written twice, gathered as two at the next load and written as four after that.
        if (!written.contains(group->name()))
            members += m_unreadableMembers.value(group->name());
        written.insert(group->name());
        groups.append(QVariantMap {{kNameKey, group->name()}, {kMembersKey, members}});
    }
    groups += m_unreadableGroupEntries;
    coder.encodeObject(groups, kGroupsKey);
    for (int i = 0; i < CompletionCount; ++i) {
        // A set that was not made is written as an empty one, so all nine keys stand in the
        // archive.
        const auto set = m_sets[i] ? m_sets[i] : std::make_shared<KXMutableSortedSet>();
        coder.encodeObject(platform::objectVariant(set), kArchiveKeys[i]);
    }
}

void ContactsManager::initWithCoder(platform::KeyedUnarchiver &coder)
{
    ensureStore();
    // A card the archive holds once for many lists comes back as one block of data: it is read once per list,
    // and the groups share the member made from it.
    PersonsByCard contactsByCard, membersByCard;
    for (const QVariant &card : decodeArrayForKey(coder, kContactsKey)) {
        // Storing replaces an imported person of the same full name, and this is how the archived
        // contact wins.
        const PersonPtr contact = personForCard(contactsByCard, card);
        // A card without a name has no key to be stored under, but it is a card all the same.
        if (!contact || !storeContact(contact))
            m_unreadableContacts.append(card);
    }
    m_hasGroupList = true;
    // The first group of each name, as findGroupUsingName() finds it, without a walk through them all for each;
    // and the names of each group's members, gathered once however many entries name the group.
    QHash<QString, PersonGroupPtr> groupsByName;
    // The default argument keeps the first group: for a second group of the same name, value()
    // answers the one already entered, and that one is inserted again.
    for (const PersonGroupPtr &group : std::as_const(m_groupsInAddressBook))
        groupsByName.insert(group->name(), groupsByName.value(group->name(), group));
    QHash<const PersonGroup *, QSet<QString>> memberNamesOf;
    for (const QVariant &entry : decodeArrayForKey(coder, kGroupsKey)) {
        const QVariantMap table = entry.toMap();
        const QString name = table.value(kNameKey).toString();
        // An entry that is not a table, or has no group name, is kept whole and written back as it
        // came.
        if (entry.typeId() != QMetaType::QVariantMap || name.isEmpty()) {
            m_unreadableGroupEntries.append(entry);
            continue;
        }
        PersonGroupPtr group = groupsByName.value(name);
        if (!group) {
            group = PersonGroup::create(name);
            m_groupsInAddressBook.append(group);
            groupsByName.insert(name, group);
        }
        // This iterator is used throughout the member loop below. Nothing may be inserted into
        // memberNamesOf there, since a growing hash would invalidate it.
        auto names = memberNamesOf.find(group.get());
        if (names == memberNamesOf.end()) {
            names = memberNamesOf.insert(group.get(), {});
            for (const PersonPtr &existing : group->members())
                names->insert(fullName(*existing));
        }
        for (const QVariant &card : table.value(kMembersKey).toList()) {
            // Members have a map of their own, so a card that stands in both the store and a group
            // becomes two separate people, and editing the stored contact does not change the
            // group's member.
            const PersonPtr member = personForCard(membersByCard, card);
            if (!member) {
                m_unreadableMembers[name].append(card);
                continue;
            }
            const QString memberName = fullName(*member);
            // Within a group the member already there stays and an archived one of the same name
            // is passed over, the reverse of the rule for the store.
            if (!names->contains(memberName)) {
                names->insert(memberName);
                group->addMember(member);
            }
        }
    }
    for (int i = 0; i < CompletionCount; ++i) {
        const std::shared_ptr<KXMutableSortedSet> decoded = decodeKXMutableSortedSetForKey(coder, kArchiveKeys[i]);
        // Without a set the decoded one is taken over as it is; otherwise its texts are added to
        // the existing set, so those from the import remain.
        if (!m_sets[i]) {
            m_sets[i] = decoded;
            continue;
        }
        changeValueForKey(kFieldKeys[i], [&] {
            for (const QString &text : decoded->allObjects())
                m_sets[i]->addObject(text);
        });
    }
}

// --- What could not be read -------------------------------------------------------------------------------------

int ContactsManager::unreadableArchiveEntries() const
{
    qsizetype members = 0;
    // Members are counted over all groups: 2 contacts, 1 group entry and groups with 1 and 3
    // unreadable members make 7.
    for (const QVariantList &cards : m_unreadableMembers)
        members += cards.size();
    return int(m_unreadableContacts.size() + m_unreadableGroupEntries.size() + members);
}

QStringList ContactsManager::unreadableFolderCards() const
{
    return addressBook().problems();
}

void ContactsManager::reportUnreadableCards() const
{
    QStringList sentences;
    if (const int entries = unreadableArchiveEntries(); entries > 0)
        sentences.append(entries == 1
                             ? QCoreApplication::translate("ContactsManager",
                                                           "1 contact in Contacts.data could not be read; it is kept "
                                                           "as it is.")
                             : QCoreApplication::translate("ContactsManager",
                                                           "%1 contacts in Contacts.data could not be read; they are "
                                                           "kept as they are.")
                                   .arg(entries));
    const QStringList cards = unreadableFolderCards();
    if (!cards.isEmpty())
        sentences.append(cards.size() == 1
                             ? QCoreApplication::translate("ContactsManager",
                                                           "1 card of your contacts could not be read and is left as "
                                                           "it is.")
                             : QCoreApplication::translate("ContactsManager",
                                                           "%1 cards of your contacts could not be read and are left "
                                                           "as they are.")
                                   .arg(cards.size()));
    // Start-up calls this after every load that did not fail, so with nothing to tell it must end
    // without an alert.
    if (sentences.isEmpty())
        return;
    // The log names each card with its reason, while the window shows only the numbers.
    for (const QString &card : cards)
        qWarning("Corvane: a contact card could not be read: %s", qPrintable(card));
    // Both sentences go into one alert. The text is captured by value because the call runs after
    // this method has returned.
    const QString text = sentences.join(u' ');
    // On the next turn: the window's alert bar is ready by then.
    platform::MainThread::performOnNextTurn([text] {
        SharingShellHooks::current().showAlertWithType(SharingShellHooks::SharingNotice,
                                                       {{SharingShellHooks::MessageKey, text}});
    });
}
