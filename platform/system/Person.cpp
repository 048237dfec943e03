/*
 * Reads a person's fields out of a vCard, takes changes to them, and writes them back so that
 * lines whose values did not change stay as they were read. readFields gives each e-mail, phone
 * and address entry the index of its card line as its origin. The person holds that card, the
 * fields as read (m_saved) and the fields as edited (m_current); CardWriter walks the card and
 * compares the two to keep, replace, drop or add lines. When a written card becomes the stored
 * one, adoptWrittenCard has to take it over, because origins are indexes into the card held.
 */
#include "Person.h"

#include "AddressBook.h"
#include "AddressBookConstants.h"
#include "PersonGroup.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QUuid>

#include <atomic>
#include <optional>

namespace platform {

namespace {

enum class Kind { Email, Phone, Address };

const QString kLabelLine = QStringLiteral("X-ABLABEL");
// Type words that only say which label an entry has; they are replaced when the label changes.
const QStringList kLabelTypes
    = {QStringLiteral("HOME"), QStringLiteral("WORK"),  QStringLiteral("CELL"), QStringLiteral("MAIN"),
       QStringLiteral("FAX"),  QStringLiteral("PAGER"), QStringLiteral("OTHER")};

QString propertyName(Kind kind)
{
    switch (kind) {
    case Kind::Email:
        return QStringLiteral("EMAIL");
    case Kind::Phone:
        return QStringLiteral("TEL");
    case Kind::Address:
        break;
    }
    return QStringLiteral("ADR");
}

std::optional<Kind> kindOf(const QString &name)
{
    if (name == QLatin1String("EMAIL"))
        return Kind::Email;
    if (name == QLatin1String("TEL"))
        return Kind::Phone;
    if (name == QLatin1String("ADR"))
        return Kind::Address;
    return std::nullopt;
}

// The order of the tests decides when a line has several types: CELL with HOME is a mobile number,
// not a home one. FAX with WORK is a work fax, and FAX without WORK counts as a home fax. A line
// with none of these words gets the "other" label.
QString labelFromTypes(const QStringList &types, Kind kind)
{
    if (kind == Kind::Phone) {
        if (types.contains(QLatin1String("CELL")))
            return kABPhoneMobileLabel;
        if (types.contains(QLatin1String("PAGER")))
            return kABPhonePagerLabel;
        if (types.contains(QLatin1String("FAX")))
            return types.contains(QLatin1String("WORK")) ? kABPhoneWorkFAXLabel : kABPhoneHomeFAXLabel;
        if (types.contains(QLatin1String("MAIN")))
            return kABPhoneMainLabel;
    }
    if (types.contains(QLatin1String("HOME")))
        return kABHomeLabel;
    if (types.contains(QLatin1String("WORK")))
        return kABWorkLabel;
    return kABOtherLabel;
}

// The vCard types that stand for a built-in label; nothing for a label that needs an "X-ABLabel" line.
std::optional<QStringList> typesForLabel(const QString &label, Kind kind)
{
    if (label == kABHomeLabel)
        return QStringList {QStringLiteral("HOME")};
    if (label == kABWorkLabel)
        return QStringList {QStringLiteral("WORK")};
    // An empty list is not the same as nothing: "other" is written with no label type and no label
    // line, and labelFromTypes reads that back as "other".
    if (label == kABOtherLabel)
        return QStringList {};
    if (kind == Kind::Phone) {
        if (label == kABPhoneMobileLabel)
            return QStringList {QStringLiteral("CELL")};
        if (label == kABPhoneMainLabel)
            return QStringList {QStringLiteral("MAIN")};
        if (label == kABPhoneHomeFAXLabel)
            return QStringList {QStringLiteral("HOME"), QStringLiteral("FAX")};
        if (label == kABPhoneWorkFAXLabel)
            return QStringList {QStringLiteral("WORK"), QStringLiteral("FAX")};
        if (label == kABPhonePagerLabel)
            return QStringList {QStringLiteral("PAGER")};
    }
    // Also reached for a phone label on an e-mail or an address: "mobile" on an e-mail address is
    // written as a label line.
    return std::nullopt;
}

QVariantMap addressFromComponents(const QStringList &components)
{
    QVariantMap address;
    const QStringList keys
        = {kABAddressStreetKey, kABAddressCityKey, kABAddressStateKey, kABAddressZIPKey, kABAddressCountryKey};
    // The first two of the seven ADR components (post office box and extended address) have no key
    // here, hence the offset of 2. From ";;1 High St;Town;;12345;" come a street, a city and a
    // ZIP; the empty state and country get no key. A short list is fine, since value() answers an
    // empty string past the end.
    for (int i = 0; i < keys.size(); ++i)
        if (!components.value(i + 2).isEmpty())
            address.insert(keys[i], components.value(i + 2));
    return address;
}

QString joinComponents(const QStringList &components)
{
    QStringList escaped;
    // Each component is escaped before joining, so that a semicolon inside one is not read as a
    // separator.
    for (const QString &component : components)
        escaped.append(VCard::escape(component));
    return escaped.join(QLatin1Char(';'));
}

QStringList paddedComponents(const VCard::Property *property, int count)
{
    QStringList components;
    if (property)
        components = VCard::components(VCard::text(*property));
    // Callers index the result up to count - 1, so short lists and a null property are filled with
    // empty strings. Components beyond count are kept.
    while (components.size() < count)
        components.append(QString());
    return components;
}

// The fields' multi-value of that kind (const when the fields are).
auto &multiValue(auto &fields, Kind kind)
{
    switch (kind) {
    case Kind::Email:
        return fields.emails;
    case Kind::Phone:
        return fields.phones;
    case Kind::Address:
        break;
    }
    return fields.addresses;
}

const MultiValue::Entry *entryWithOrigin(const MultiValue &values, int origin)
{
    // The pointer leads into the list passed in and holds until that list changes. An origin of -1
    // would match the first added entry, so callers pass the index of a card line or check for -1
    // themselves.
    for (const MultiValue::Entry &entry : values.entries())
        if (entry.origin == origin)
            return &entry;
    return nullptr;
}

QString imageType(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // The format is found from the bytes, not from what a card declares; it is empty when no image
    // reader knows them.
    return QString::fromLatin1(QImageReader::imageFormat(&buffer)).toUpper();
}

// Writes a card: the lines of the base card, each kept as read unless the property it carries changed, with
// changed lines made anew and new values added before the card's END.
template<class Fields> class CardWriter
{
public:
    CardWriter(const VCard &base, const Fields &saved, const Fields &current)
        : m_base(base)
        , m_saved(saved)
        , m_current(current)
    {
        // All groups are noted before anything is written, so that a new group cannot take the
        // name of one further down the card.
        for (const VCard::Property &property : base.properties())
            noteGroup(property.group);
    }

    VCard write()
    {
        VCard out = m_base;
        QList<VCard::Property> &lines = out.properties();
        // The copy keeps what else the card holds, and its lines are built up again from none. The
        // loop reads m_base, not the copy, because origins are indexes into the base card.
        lines.clear();
        const QSet<QString> droppedLabelGroups = labelGroupsToDrop();
        const bool namesChanged = m_saved.first != m_current.first || m_saved.last != m_current.last;
        QSet<QString> seen;
        const auto &base = m_base.properties();
        for (int i = 0; i < base.size(); ++i) {
            const VCard::Property &property = base[i];
            // readFields takes N, FN's neighbours ORG, NOTE, UID and PHOTO from their first line,
            // so a change replaces that line and later ones of the same name stay as they are.
            const bool first = !seen.contains(property.name);
            seen.insert(property.name);
            // Entry lines come first in the chain because they are matched by their index, not by
            // being the first of their name.
            if (const auto kind = kindOf(property.name)) {
                writeEntry(lines, *kind, i);
            } else if (property.name == kLabelLine && droppedLabelGroups.contains(property.group.toLower())) {
                continue;
            } else if (property.name == QLatin1String("N") && namesChanged && first) {
                lines.append(nameLine(&property));
            } else if (property.name == QLatin1String("FN") && namesChanged && first) {
                lines.append(formattedNameLine());
            } else if (property.name == QLatin1String("ORG") && m_saved.organization != m_current.organization) {
                if (first && !m_current.organization.isEmpty())
                    lines.append(organizationLine(&property));
                else if (!first)
                    lines.append(property);
            } else if (!replaceText(lines, property, first, QStringLiteral("NOTE"), m_saved.note, m_current.note)
                       && !replaceText(lines, property, first, QStringLiteral("UID"), m_saved.uid, m_current.uid)
                       && !replacePhoto(lines, property, first) && !replaceCategories(lines, property, first)) {
                // New values have to stand inside the card, so they go in just before END. By then
                // the set holds the names of the lines above, which tells appendNew what the card
                // already has.
                if (property.name == QLatin1String("END"))
                    appendNew(lines, seen);
                lines.append(property);
            }
        }
        return out;
    }

private:
    void noteGroup(const QString &group)
    {
        // From "item1" and "item3" the highest number is 3, and the next new group is "item4". A
        // group such as "itemA" gives 0 and changes nothing.
        if (group.startsWith(QLatin1String("item"), Qt::CaseInsensitive))
            m_lastItem = qMax(m_lastItem, group.mid(4).toInt());
    }

    QString newGroup() { return QStringLiteral("item%1").arg(++m_lastItem); }

    // The groups whose "X-ABLabel" line goes: their entry was removed or got another label.
    QSet<QString> labelGroupsToDrop() const
    {
        QSet<QString> groups;
        const auto &base = m_base.properties();
        for (int i = 0; i < base.size(); ++i) {
            const auto kind = kindOf(base[i].name);
            if (!kind || base[i].group.isEmpty())
                continue;
            // Both lists are searched for the same card line. The label line goes if the entry is
            // no longer there or its label differs; for a new custom label, appendEntry writes a
            // fresh label line in the same group.
            const MultiValue::Entry *now = entryWithOrigin(multiValue(m_current, *kind), i);
            const MultiValue::Entry *before = entryWithOrigin(multiValue(m_saved, *kind), i);
            if (!now || !before || now->label != before->label)
                groups.insert(base[i].group.toLower());
        }
        return groups;
    }

    void writeEntry(QList<VCard::Property> &lines, Kind kind, int origin)
    {
        const VCard::Property &property = m_base.properties()[origin];
        const MultiValue::Entry *now = entryWithOrigin(multiValue(m_current, kind), origin);
        const MultiValue::Entry *before = entryWithOrigin(multiValue(m_saved, kind), origin);
        // An entry that was removed leaves no line behind.
        if (!now)
            return;
        // An unchanged entry is written from the property as read, which keeps its raw text and
        // its parameters.
        if (before && now->label == before->label && now->value == before->value) {
            lines.append(property);
            return;
        }
        appendEntry(lines, kind, *now, &property, before && now->label == before->label);
    }

    void appendEntry(QList<VCard::Property> &lines, Kind kind, const MultiValue::Entry &entry,
                     const VCard::Property *base, bool sameLabel)
    {
        VCard::Property property = base ? *base : VCard::makeProperty(QString(), propertyName(kind), {}, QString());
        // The copied raw text belongs to the old value and must not stand beside the new one.
        property.raw.clear();
        // What we write is plain UTF-8.
        property.parameters.removeIf([](const VCard::Parameter &parameter) {
            // A parameter naming the old encoding would make a reader decode the new value
            // wrongly. QUOTED-PRINTABLE can also stand alone as a parameter, as vCard 2.1 allows.
            return parameter.name == QLatin1String("ENCODING") || parameter.name == QLatin1String("CHARSET")
                || parameter.name == QLatin1String("QUOTED-PRINTABLE");
        });
        QString labelGroup;
        // With the same label, the types and the group stay, and so does the group's label line,
        // because labelGroupsToDrop does not name it.
        if (!sameLabel) {
            stripLabelTypes(property);
            if (const auto types = typesForLabel(entry.label, kind)) {
                QStringList values = *types;
                // A new work e-mail gets the types INTERNET and WORK. A line that came from the
                // card is left alone here, since stripLabelTypes does not take INTERNET away from
                // it.
                if (kind == Kind::Email && !base)
                    values.prepend(QStringLiteral("INTERNET"));
                if (!values.isEmpty())
                    property.parameters.append({QStringLiteral("TYPE"), values});
            } else {
                // The group is what ties the label line to its entry. A new phone labelled
                // "School" in a card whose groups end at item2 becomes an item3 TEL line, followed
                // by an item3 X-ABLabel line.
                if (property.group.isEmpty())
                    property.group = newGroup();
                labelGroup = property.group;
            }
        }
        if (kind == Kind::Address) {
            // Starting from the old components keeps the first two, which the address table does
            // not carry.
            QStringList components = paddedComponents(base, 7);
            const QVariantMap address = entry.value.toMap();
            const QStringList keys
                = {kABAddressStreetKey, kABAddressCityKey, kABAddressStateKey, kABAddressZIPKey, kABAddressCountryKey};
            // All five are overwritten, so a key missing from the table clears its component.
            for (int i = 0; i < keys.size(); ++i)
                components[i + 2] = address.value(keys[i]).toString();
            property.value = joinComponents(components).toUtf8();
        } else {
            property.value = VCard::escape(entry.value.toString()).toUtf8();
        }
        lines.append(property);
        if (!labelGroup.isEmpty())
            lines.append(VCard::makeProperty(labelGroup, QStringLiteral("X-ABLabel"), {}, VCard::escape(entry.label)));
    }

    static void stripLabelTypes(VCard::Property &property)
    {
        QList<VCard::Parameter> kept;
        for (VCard::Parameter parameter : property.parameters) {
            if (parameter.name == QLatin1String("TYPE")) {
                QStringList values;
                // One value may hold several words: "HOME,PREF" leaves "PREF". Words that are not
                // labels have to survive a change of label.
                for (const QString &value : parameter.values)
                    for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                        if (!kLabelTypes.contains(part.trimmed().toUpper()))
                            values.append(part.trimmed());
                // A TYPE that held nothing but label words goes entirely; "TYPE=HOME" would
                // otherwise stay behind as a TYPE without a value.
                if (values.isEmpty())
                    continue;
                parameter.values = values;
            } else if (parameter.values.isEmpty() && kLabelTypes.contains(parameter.name)) {
                continue;
            }
            kept.append(parameter);
        }
        property.parameters = kept;
    }

    VCard::Property nameLine(const VCard::Property *base) const
    {
        // The parts of N after the last and first name (middle names, prefix, suffix) are not
        // among the fields and are carried over from the old line. With the last name changed to
        // "New", "Old;Ann;M;;" becomes "New;Ann;M;;".
        QStringList components = paddedComponents(base, 5);
        components[0] = m_current.last;
        components[1] = m_current.first;
        VCard::Property line = base ? *base : VCard::makeProperty(QString(), QStringLiteral("N"), {}, QString());
        line.raw.clear();
        line.value = joinComponents(components).toUtf8();
        return line;
    }

    VCard::Property formattedNameLine() const
    {
        // FN is made from the two edited names alone. An empty one is left out, so that no space
        // is left at either end.
        QStringList parts;
        if (!m_current.first.isEmpty())
            parts.append(m_current.first);
        if (!m_current.last.isEmpty())
            parts.append(m_current.last);
        return VCard::makeProperty(QString(), QStringLiteral("FN"), {}, VCard::escape(parts.join(QLatin1Char(' '))));
    }

    VCard::Property organizationLine(const VCard::Property *base) const
    {
        // Components after the first are units within the organization and stay: "Old;Sales"
        // becomes "New;Sales".
        QStringList components = paddedComponents(base, 1);
        components[0] = m_current.organization;
        VCard::Property line = base ? *base : VCard::makeProperty(QString(), QStringLiteral("ORG"), {}, QString());
        line.raw.clear();
        line.value = joinComponents(components).toUtf8();
        return line;
    }

    VCard::Property photoLine() const
    {
        // JPEG is the fallback when the format is not recognised. The data goes in as base64,
        // which vCard 3.0 declares as ENCODING=b.
        const QString type = imageType(m_current.image);
        return VCard::makeProperty(QString(), QStringLiteral("PHOTO"),
                                   {{QStringLiteral("ENCODING"), {QStringLiteral("b")}},
                                    {QStringLiteral("TYPE"), {type.isEmpty() ? QStringLiteral("JPEG") : type}}},
                                   QString::fromLatin1(m_current.image.toBase64()));
    }

    VCard::Property categoriesLine() const
    {
        // The names are escaped one by one and joined by bare commas, so that a comma inside a
        // name does not split it into two categories.
        QStringList escaped;
        for (const QString &name : m_current.categories)
            escaped.append(VCard::escape(name));
        return VCard::makeProperty(QString(), QStringLiteral("CATEGORIES"), {}, escaped.join(QLatin1Char(',')));
    }

    // A single text property that changed: its first line is made anew (or goes when the text was cleared).
    bool replaceText(QList<VCard::Property> &lines, const VCard::Property &property, bool first, const QString &name,
                     const QString &saved, const QString &current) const
    {
        // False leaves the line to the caller, either because it has another name or because the
        // text did not change.
        if (property.name != name || saved == current)
            return false;
        if (!first)
            lines.append(property);
        else if (!current.isEmpty())
            lines.append(VCard::makeProperty(property.group, name, {}, VCard::escape(current)));
        return true;
    }

    bool replacePhoto(QList<VCard::Property> &lines, const VCard::Property &property, bool first) const
    {
        if (property.name != QLatin1String("PHOTO") || m_saved.image == m_current.image)
            return false;
        // A further PHOTO line was never read into the fields, so it is not this change's to
        // remove.
        if (!first)
            lines.append(property);
        else if (!m_current.image.isEmpty())
            lines.append(photoLine());
        return true;
    }

    bool replaceCategories(QList<VCard::Property> &lines, const VCard::Property &property, bool first) const
    {
        if (property.name != QLatin1String("CATEGORIES") || m_saved.categories == m_current.categories)
            return false;
        // Unlike the other properties, categories are gathered from all CATEGORIES lines. The
        // first line therefore gets the whole new list and the later ones go; if they stayed, a
        // removed category would come back at the next reading.
        if (first && !m_current.categories.isEmpty())
            lines.append(categoriesLine());
        return true;
    }

    void appendNew(QList<VCard::Property> &lines, const QSet<QString> &seen)
    {
        // N and FN are tested separately below, so a card that has one of them gets the one it
        // lacks.
        const bool hasName = !m_current.first.isEmpty() || !m_current.last.isEmpty();
        if (hasName && !seen.contains(QStringLiteral("N")))
            lines.append(nameLine(nullptr));
        if (hasName && !seen.contains(QStringLiteral("FN")))
            lines.append(formattedNameLine());
        if (!m_current.organization.isEmpty() && !seen.contains(QStringLiteral("ORG")))
            lines.append(organizationLine(nullptr));
        for (Kind kind : {Kind::Email, Kind::Phone, Kind::Address})
            for (const MultiValue::Entry &entry : multiValue(m_current, kind).entries())
                if (entry.origin < 0)
                    appendEntry(lines, kind, entry, nullptr, false);
        // A property already seen on the card was kept or replaced on the way down, so adding it
        // here would double it.
        if (!m_current.note.isEmpty() && !seen.contains(QStringLiteral("NOTE")))
            lines.append(VCard::makeProperty(QString(), QStringLiteral("NOTE"), {}, VCard::escape(m_current.note)));
        if (!m_current.categories.isEmpty() && !seen.contains(QStringLiteral("CATEGORIES")))
            lines.append(categoriesLine());
        if (!m_current.image.isEmpty() && !seen.contains(QStringLiteral("PHOTO")))
            lines.append(photoLine());
        if (!m_current.uid.isEmpty() && !seen.contains(QStringLiteral("UID")))
            lines.append(VCard::makeProperty(QString(), QStringLiteral("UID"), {}, VCard::escape(m_current.uid)));
    }

    // These are references, so the card and both sets of fields must outlive the writer.
    const VCard &m_base;
    const Fields &m_saved;
    const Fields &m_current;
    int m_lastItem = 0;
};

} // namespace

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Person", text);
}

bool sameFields(const auto &a, const auto &b)
{
    // A field added to the person has to be added here as well, or hasUnsavedChanges will not
    // notice when it changes.
    return a.first == b.first && a.last == b.last && a.organization == b.organization && a.note == b.note
        && a.emails == b.emails && a.phones == b.phones && a.addresses == b.addresses && a.image == b.image
        && a.categories == b.categories && a.uid == b.uid;
}

std::optional<Kind> kindOfProperty(const QString &property)
{
    if (property == kABEmailProperty)
        return Kind::Email;
    if (property == kABPhoneProperty)
        return Kind::Phone;
    if (property == kABAddressProperty)
        return Kind::Address;
    return std::nullopt;
}

// Entries of a multi-value that was not copied from this person keep no claim on the card's lines.
MultiValue anchoredTo(const MultiValue &values, const MultiValue &saved)
{
    MultiValue result;
    QSet<int> used;
    for (MultiValue::Entry entry : values.entries()) {
        const MultiValue::Entry *original = entryWithOrigin(saved, entry.origin);
        const bool anchored
            = entry.origin >= 0 && original && original->identifier == entry.identifier && !used.contains(entry.origin);
        if (anchored)
            used.insert(entry.origin);
        else
            entry.origin = -1;
        result.appendEntry(entry);
    }
    return result;
}

} // namespace

PersonPtr Person::create()
{
    PersonPtr person(new Person());
    // The identifier is set on the current fields alone, so the first card written for this person
    // gets a UID line through appendNew.
    person->m_current.uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return person;
}

PersonPtr Person::fromVCardRepresentation(const QByteArray &data, QString *error)
{
    const QList<VCard> cards = VCard::parse(data, error);
    // Further cards in the data are ignored.
    return cards.isEmpty() ? nullptr : fromCard(cards.first(), error);
}

PersonPtr Person::fromCard(const VCard &card, QString *error)
{
    Fields fields;
    if (!readFields(card, fields, error))
        return nullptr;
    PersonPtr person(new Person());
    person->m_card = card;
    person->m_hasCard = true;
    // Both sets start as the same copy, identifiers included. Until something is edited,
    // sameFields holds and the entries match line for line.
    person->m_saved = fields;
    person->m_current = fields;
    // Such a card is still read in full; the reason is only recorded here. For a UTF-16 card that
    // reason is given whatever its version is.
    if (card.wasUtf16())
        person->m_readOnlyReason = tr("the card is stored as UTF-16 text");
    else if (card.version() != QLatin1String("3.0"))
        person->m_readOnlyReason = tr("the card is a vCard %1 card").arg(card.version());
    return person;
}

bool Person::readFields(const VCard &card, Fields &fields, QString *error)
{
    const auto &properties = card.properties();
    QHash<QString, QString> labels; // group (lower-case) -> its X-ABLabel
    // Labels are collected in a pass of their own because a label line may stand after the entry
    // it belongs to. The first readable label of a group wins; one that cannot be decoded is
    // skipped, and the entry then takes its label from its types.
    for (const VCard::Property &property : properties) {
        if (property.name == kLabelLine && !property.group.isEmpty() && !labels.contains(property.group.toLower())) {
            bool ok = false;
            const QString label = VCard::unescape(VCard::text(property, &ok));
            if (ok)
                labels.insert(property.group.toLower(), label);
        }
    }
    QSet<QString> seen;
    QSet<QString> categories; // those in fields.categories, so that a long CATEGORIES line reads in linear time
    for (int i = 0; i < properties.size(); ++i) {
        const VCard::Property &property = properties[i];
        const auto kind = kindOf(property.name);
        const bool first = !seen.contains(property.name);
        seen.insert(property.name);
        static const QStringList textual = {QStringLiteral("N"), QStringLiteral("ORG"), QStringLiteral("NOTE"),
                                            QStringLiteral("CATEGORIES"), QStringLiteral("UID")};
        // Lines that feed no field are passed over before decoding, so a bad encoding in one of
        // them does not make the card unreadable.
        if (!kind && !textual.contains(property.name) && property.name != QLatin1String("PHOTO"))
            continue;
        bool ok = true;
        // A photo is binary data and is decoded further down, not as text.
        const QString text = property.name == QLatin1String("PHOTO") ? QString() : VCard::text(property, &ok);
        if (!ok) {
            if (error)
                *error = tr("the %1 line is not valid text in the encoding it declares").arg(property.name);
            // The fields may be partly filled by now, so callers must not use them after false.
            return false;
        }
        if (kind) {
            // A label line takes precedence over the types. Lines without a group have no label
            // here, since the first pass skips empty groups.
            const QString label = labels.contains(property.group.toLower()) ? labels.value(property.group.toLower())
                                                                            : labelFromTypes(property.types(), *kind);
            const QVariant value = *kind == Kind::Address ? QVariant(addressFromComponents(VCard::components(text)))
                                                          : QVariant(VCard::unescape(text));
            // The index becomes the entry's origin, by which the writer finds the line again.
            multiValue(fields, *kind).appendReadEntry(value, label, i);
        } else if (property.name == QLatin1String("N") && first) {
            const QStringList components = VCard::components(text);
            fields.last = components.value(0);
            fields.first = components.value(1);
        } else if (property.name == QLatin1String("ORG") && first) {
            fields.organization = VCard::components(text).value(0);
        } else if (property.name == QLatin1String("NOTE") && first) {
            fields.note = VCard::unescape(text);
        } else if (property.name == QLatin1String("UID") && first) {
            fields.uid = VCard::unescape(text);
        } else if (property.name == QLatin1String("PHOTO") && first) {
            fields.image = VCard::binary(property);
        } else if (property.name == QLatin1String("CATEGORIES")) {
            for (const QString &name : VCard::components(text, QLatin1Char(','))) {
                const QString trimmed = name.trimmed();
                if (!trimmed.isEmpty() && !categories.contains(trimmed)) {
                    categories.insert(trimmed);
                    fields.categories.append(trimmed);
                }
            }
        }
    }
    return true;
}

VCard Person::baseCard() const
{
    if (m_hasCard)
        return m_card;
    VCard card;
    // The writer adds new values when it reaches END, so even an empty card needs that line.
    // Version 3.0 is also what fromCard accepts without a read-only reason.
    card.properties()
        = {VCard::makeProperty(QString(), QStringLiteral("BEGIN"), {}, QStringLiteral("VCARD")),
           VCard::makeProperty(QString(), QStringLiteral("VERSION"), {}, QStringLiteral("3.0")),
           VCard::makeProperty(QString(), QStringLiteral("PRODID"), {}, QStringLiteral("-//Corvane//Contacts//EN")),
           VCard::makeProperty(QString(), QStringLiteral("END"), {}, QStringLiteral("VCARD"))};
    return card;
}

QByteArray Person::vCardRepresentation() const
{
    // Base card and empty fields are named variables because the writer keeps references to them.
    // A person without a card is compared with empty fields, and its values come in through
    // appendNew.
    const VCard base = baseCard();
    const Fields none;
    return CardWriter<Fields>(base, m_hasCard ? m_saved : none, m_current).write().toBytes();
}

namespace {
std::atomic<quint64> propertyReads {0};
} // namespace

quint64 Person::propertiesRead()
{
    // Relaxed order is enough, since the number is just a count and no other data is published
    // through it.
    return propertyReads.load(std::memory_order_relaxed);
}

QVariant Person::valueForProperty(const QString &property) const
{
    // Counts the calls over all persons, including those for a property that is not known.
    propertyReads.fetch_add(1, std::memory_order_relaxed);
    // An empty text is answered as an invalid QVariant, so callers see no difference between a
    // cleared property and one that was never set.
    auto text = [](const QString &value) { return value.isEmpty() ? QVariant() : QVariant(value); };
    if (property == kABFirstNameProperty)
        return text(m_current.first);
    if (property == kABLastNameProperty)
        return text(m_current.last);
    if (property == kABOrganizationProperty)
        return text(m_current.organization);
    if (property == kABNoteProperty)
        return text(m_current.note);
    if (const auto kind = kindOfProperty(property)) {
        // The caller gets a copy; changes to it count once it is passed to setValueForProperty.
        const MultiValue &values = multiValue(m_current, *kind);
        return values.count() ? QVariant::fromValue(values) : QVariant();
    }
    return QVariant();
}

bool Person::setValueForProperty(const QVariant &value, const QString &property)
{
    if (const auto kind = kindOfProperty(property)) {
        // An invalid value clears the list. Any other type is refused and leaves the person as it
        // was.
        if (value.isValid() && value.metaType() != QMetaType::fromType<MultiValue>())
            return false;
        const MultiValue values = value.isValid() ? value.value<MultiValue>() : MultiValue();
        // The comparison is with the saved list, not the current one, because origins refer to the
        // lines of the stored card. An entry that was removed and then put back thus gets its old
        // line again.
        multiValue(m_current, *kind) = anchoredTo(values, multiValue(m_saved, *kind));
        return true;
    }
    if (value.isValid() && value.typeId() != QMetaType::QString)
        return false;
    // An invalid value becomes an empty text here, which clears the property.
    const QString text = value.toString();
    if (property == kABFirstNameProperty)
        m_current.first = text;
    else if (property == kABLastNameProperty)
        m_current.last = text;
    else if (property == kABOrganizationProperty)
        m_current.organization = text;
    else if (property == kABNoteProperty)
        m_current.note = text;
    else
        return false;
    return true;
}

QByteArray Person::imageData() const
{
    return m_current.image;
}

bool Person::setImageData(const QByteArray &data)
{
    // Data that does not decode as an image is refused and the old picture stays; empty data
    // removes the picture. What is stored is the data as given, not an image encoded again.
    if (!data.isEmpty() && QImage::fromData(data).isNull())
        return false;
    m_current.image = data;
    return true;
}

QList<std::shared_ptr<PersonGroup>> Person::parentGroups() const
{
    return m_book ? m_book->groupsContaining(*this) : QList<std::shared_ptr<PersonGroup>>();
}

QStringList Person::parentGroupNames() const
{
    // Without a book there are no groups to ask, so the names noted by detachedCopy are answered.
    if (!m_book)
        return m_detachedGroupNames;
    QStringList names;
    for (const auto &group : parentGroups())
        names.append(group->name());
    return names;
}

PersonPtr Person::detachedCopy() const
{
    // Going through vCard data makes unsaved edits part of the copy's own card, and its entries
    // get new identifiers.
    PersonPtr copy = fromVCardRepresentation(vCardRepresentation());
    // If the written card cannot be read back, the copy still gets the current fields, but no
    // card.
    if (!copy) {
        copy.reset(new Person());
        copy->m_current = m_current;
    }
    copy->m_detachedGroupNames = parentGroupNames();
    return copy;
}

// The fields are compared instead of keeping a flag, so setting a name and then putting the old
// one back counts as no change.
bool Person::hasUnsavedChanges() const
{
    // A person added to a book from vCard data has no file there yet.
    return !m_hasCard || (m_book && m_filePath.isEmpty()) || !sameFields(m_saved, m_current);
}

void Person::adoptWrittenCard(const VCard &card)
{
    Fields fields;
    // If the card cannot be read, nothing is changed, and the edits still count as unsaved.
    if (!readFields(card, fields, nullptr))
        return;
    for (Kind kind : {Kind::Email, Kind::Phone, Kind::Address}) {
        MultiValue &read = multiValue(fields, kind);
        const MultiValue &before = multiValue(m_current, kind);
        // With different counts the positions do not match up, so this list keeps the new
        // identifiers from the reading.
        if (read.count() != before.count())
            continue;
        MultiValue kept;
        for (int i = 0; i < read.count(); ++i) {
            MultiValue::Entry entry = read.entries()[i];
            // Reading made new identifiers; the old ones are put back so that callers holding one
            // still find their entry. Position can link the two lists because the writer puts read
            // entries at their old lines and added ones after them, which is also the order
            // addValue gives.
            entry.identifier = before.identifierAtIndex(i);
            kept.appendEntry(entry);
        }
        read = kept;
    }
    m_card = card;
    m_hasCard = true;
    m_saved = fields;
    // Saved and current are equal again, including the identifiers put back above, which
    // sameFields compares too.
    m_current = fields;
}

void Person::addCategory(const QString &name)
{
    // A name already in the list is not added twice; the comparison minds upper and lower case.
    if (!m_current.categories.contains(name))
        m_current.categories.append(name);
}

} // namespace platform
