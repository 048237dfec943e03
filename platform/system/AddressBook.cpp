#include "AddressBook.h"

#include "PropertyList.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

namespace platform {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("AddressBook", text);
}

bool isGroupCard(const VCard &card)
{
    for (const char *name : {"KIND", "X-ADDRESSBOOKSERVER-KIND"}) {
        const int index = card.indexOf(QString::fromLatin1(name));
        if (index >= 0
            && VCard::text(card.properties()[index]).trimmed().compare(QLatin1String("group"), Qt::CaseInsensitive)
                == 0)
            return true;
    }
    return false;
}

} // namespace

AddressBook::AddressBook(const QString &folder)
    : m_folder(folder)
{ }

AddressBook::~AddressBook()
{
    detachAll();
}

AddressBook &AddressBook::sharedAddressBook()
{
    static AddressBook book(defaultFolder());
    return book;
}

QString AddressBook::defaultFolder()
{
    QString folder = UserDefaults::standardUserDefaults().stringForKey(FolderSettingKey);
    if (folder.startsWith(QLatin1String("~/")))
        folder = QDir::homePath() + folder.mid(1);
    if (!folder.isEmpty())
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts");
}

QList<PersonPtr> AddressBook::people()
{
    refresh();
    return m_people;
}

QList<PersonGroupPtr> AddressBook::groups()
{
    refresh();
    return m_groups;
}

namespace {

template<class Record> QList<Record> matching(const QList<Record> &records, const SearchElement &element)
{
    QList<Record> found;
    for (const Record &record : records)
        if (element.matches(*record))
            found.append(record);
    return found;
}

} // namespace

QList<PersonPtr> AddressBook::peopleMatchingSearchElement(const SearchElement &element)
{
    return matching(people(), element);
}

QList<PersonGroupPtr> AddressBook::groupsMatchingSearchElement(const SearchElement &element)
{
    return matching(groups(), element);
}

QList<PersonGroupPtr> AddressBook::groupsContaining(const Person &person) const
{
    QList<PersonGroupPtr> found;
    for (const PersonGroupPtr &group : m_groups)
        for (const PersonPtr &member : group->members())
            if (member.get() == &person) {
                found.append(group);
                break;
            }
    return found;
}

bool AddressBook::addRecord(const PersonPtr &person)
{
    refresh();
    if (!person || person->m_book)
        return false;
    person->m_book = this;
    person->m_readOnlyReason.clear();
    m_people.append(person);
    return true;
}

bool AddressBook::addRecord(const PersonGroupPtr &group)
{
    refresh();
    if (!group || group->m_book)
        return false;
    group->m_book = this;
    m_groups.append(group);
    for (const PersonPtr &member : group->members())
        if (member->m_book == this && !group->name().isEmpty())
            member->addCategory(group->name());
    return true;
}

bool AddressBook::hasUnsavedChanges() const
{
    return std::any_of(m_people.begin(), m_people.end(),
                       [](const PersonPtr &person) { return person->hasUnsavedChanges(); });
}

bool AddressBook::save(QString *error)
{
    QStringList failures;
    QList<PersonPtr> unsaved;
    for (const PersonPtr &person : m_people) {
        if (!person->hasUnsavedChanges())
            continue;
        QString reason;
        if (!writeCard(*person, &reason)) {
            failures.append(reason);
            unsaved.append(person);
        }
    }
    // A change that could not be written is given up (and reported), so that it neither lingers to be
    // written by a later save nor keeps the book from reading the folder again.
    for (const PersonPtr &person : unsaved) {
        if (person->m_hasCard && !person->m_filePath.isEmpty()) {
            person->m_current = person->m_saved;
        } else {
            m_people.removeAll(person);
            for (const PersonGroupPtr &group : m_groups)
                group->removeMember(person);
            person->m_book = nullptr;
        }
    }
    if (error)
        *error = failures.join(QLatin1Char('\n'));
    return failures.isEmpty();
}

bool AddressBook::writeCard(Person &person, QString *error)
{
    const QString name = person.filePath().isEmpty() ? QString() : QFileInfo(person.filePath()).fileName();
    if (!person.readOnlyReason().isEmpty()) {
        *error = tr("%1 was not changed: %2").arg(name, person.readOnlyReason());
        return false;
    }
    QString path = person.filePath();
    if (!path.isEmpty() && stampOf(path) != m_stamps.value(&person)) {
        *error = tr("%1 was not changed: another program changed it since it was read").arg(name);
        return false;
    }
    if (path.isEmpty()) {
        if (!QDir().mkpath(m_folder)) {
            *error = tr("cannot create the contacts folder %1").arg(m_folder);
            return false;
        }
        path = newCardPath(person);
    }
    QByteArray bytes = person.vCardRepresentation();
    const QList<VCard> written = VCard::parse(bytes);
    if (written.size() != 1) {
        *error = tr("%1 was not changed: its new card could not be read back").arg(name);
        return false;
    }
    if (person.m_hasCard && person.m_card.hadByteOrderMark())
        bytes.prepend("\xEF\xBB\xBF");
    if (!writeFileAtomically(path, bytes, error))
        return false;
    person.adoptWrittenCard(written.first());
    person.m_filePath = path;
    m_stamps.insert(&person, stampOf(path));
    // Only what was written here counts as read; a change by another program is still noticed.
    m_fingerprint.insert(QDir(m_folder).relativeFilePath(path), stampOf(path));
    return true;
}

QString AddressBook::newCardPath(const Person &person) const
{
    // The file name comes from the card's UID only when that is a plain identifier.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
    QString stem = person.uniqueId();
    while (!plain.match(stem).hasMatch() || QFileInfo::exists(m_folder + QLatin1Char('/') + stem + ".vcf"))
        stem = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return m_folder + QLatin1Char('/') + stem + QStringLiteral(".vcf");
}

void AddressBook::refresh()
{
    if (!m_loaded || (!hasUnsavedChanges() && fingerprint() != m_fingerprint))
        load();
}

AddressBook::Fingerprint AddressBook::fingerprint() const
{
    Fingerprint result;
    addCardsOf(QString(), 0, result);
    return result;
}

// The cards of the folder at `relative` (empty: the contacts folder itself) and of its sub-folders, one for
// each address book a synchroniser keeps, by their paths under the contacts folder. Symbolic links are not
// followed, hidden folders (a synchroniser's own state) are left out, and the walk stops a few levels down.
void AddressBook::addCardsOf(const QString &relative, int depth, Fingerprint &cards) const
{
    const QDir dir(relative.isEmpty() ? m_folder : m_folder + QLatin1Char('/') + relative);
    const QString prefix = relative.isEmpty() ? QString() : relative + QLatin1Char('/');
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.vcf"), QStringLiteral("*.VCF")},
                                                  QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo &info : files)
        cards.insert(prefix + info.fileName(), {info.lastModified().toMSecsSinceEpoch(), info.size()});
    if (depth >= kMaximumFolderDepth)
        return;
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        addCardsOf(prefix + sub, depth + 1, cards);
}

AddressBook::Stamp AddressBook::stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.lastModified().toMSecsSinceEpoch(), info.size()};
}

void AddressBook::detachAll()
{
    for (const PersonPtr &person : m_people)
        person->m_book = nullptr;
    for (const PersonGroupPtr &group : m_groups)
        group->m_book = nullptr;
    m_people.clear();
    m_groups.clear();
    m_stamps.clear();
}

void AddressBook::load()
{
    detachAll();
    m_problems.clear();
    m_loaded = true;
    m_fingerprint = fingerprint();
    QStringList names = m_fingerprint.keys();
    names.sort();
    // Cards may name many groups: each is found by its name, not by a walk through those made so far.
    QHash<QString, PersonGroupPtr> groupsByName;
    for (const QString &name : names) {
        const QString path = m_folder + QLatin1Char('/') + name;
        QByteArray bytes;
        QString error;
        if (m_fingerprint.value(name).size > VCard::kMaximumBytes) {
            m_problems.append(tr("%1: the card is larger than %2 bytes").arg(name).arg(VCard::kMaximumBytes));
            continue;
        }
        if (!readWholeFile(path, bytes, &error, VCard::kMaximumBytes)) {
            m_problems.append(tr("%1: %2").arg(name, error));
            continue;
        }
        const QList<VCard> cards = VCard::parse(bytes, &error);
        if (cards.isEmpty())
            m_problems.append(tr("%1: %2").arg(name, error));
        for (const VCard &card : cards) {
            if (isGroupCard(card))
                continue;
            const PersonPtr person = Person::fromCard(card, &error);
            if (!person) {
                m_problems.append(tr("%1: %2").arg(name, error));
                continue;
            }
            person->m_book = this;
            person->m_filePath = path;
            if (cards.size() > 1)
                person->m_readOnlyReason = tr("the file holds several cards");
            m_stamps.insert(person.get(), stampOf(path));
            m_people.append(person);
            for (const QString &category : person->m_current.categories) {
                PersonGroupPtr &group = groupsByName[category];
                if (!group) {
                    group = PersonGroup::create(category);
                    group->m_book = this;
                    m_groups.append(group);
                }
                group->appendMember(person);
            }
        }
    }
}

} // namespace platform
