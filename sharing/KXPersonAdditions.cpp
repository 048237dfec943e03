/*
 * Reads and edits address-book persons through their property values. Names and notes are plain
 * strings, while e-mails, phones and addresses are MultiValue lists whose entries have an
 * identifier, a label and a value. The public functions choose the property and label and leave
 * the work to the shared helpers at the top. Edits to a list are made on a local copy that is then
 * written back to the person. The identifier returned by an adding function, or found in an entry
 * table, is what the replace functions take to find the entry again.
 */
#include "KXPersonAdditions.h"

#include <AddressBookConstants.h>
#include <MultiValue.h>

#include <QBuffer>

using platform::MultiValue;
using platform::Person;

namespace {

// Splitting at single blanks keeps empty words, so double blanks survive the join. "HOME fax"
// becomes "Home Fax".
QString capitalised(const QString &text)
{
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &word : words)
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

// A property that is unset or holds another type yields a default-constructed MultiValue, so
// callers that must tell "unset" apart ask hasEntries first.
MultiValue multiValue(const Person &person, const QString &property)
{
    return person.valueForProperty(property).value<MultiValue>();
}

bool hasEntries(const Person &person, const QString &property)
{
    return person.valueForProperty(property).isValid();
}

QVariantList entryTables(const Person &person, const QString &property)
{
    QVariantList tables;
    const MultiValue values = multiValue(person, property);
    for (int i = 0; i < values.count(); ++i)
        tables.append(QVariantMap {{QStringLiteral("identifier"), values.identifierAtIndex(i)},
                                   {QStringLiteral("label"), values.labelAtIndex(i)},
                                   {QStringLiteral("value"), values.valueAtIndex(i)}});
    return tables;
}

// Keeps the order of the entries, and repeated values stay repeated.
QVariantList valuesForLabel(const Person &person, const QString &property, const QString &label)
{
    QVariantList matching;
    const MultiValue values = multiValue(person, property);
    for (int i = 0; i < values.count(); ++i)
        if (labelMatches(values.labelAtIndex(i), label))
            matching.append(values.valueAtIndex(i));
    return matching;
}

QStringList strings(const QVariantList &values)
{
    QStringList result;
    for (const QVariant &value : values)
        result.append(value.toString());
    return result;
}

QString addValue(Person &person, const QString &property, const QVariant &value, const QString &label)
{
    MultiValue values = multiValue(person, property);
    // A null label is the sign from the label functions that the type is unknown. No entry is
    // added then, and the returned identifier is null.
    const QString identifier = label.isNull() ? QString() : values.addValue(value, label);
    // The list was changed in a local copy, so without this write the person would not get the new
    // entry.
    person.setValueForProperty(QVariant::fromValue(values), property);
    return identifier;
}

// The label for an e-mail or address label type (phones have one type more, see phoneLabel).
QString emailOrAddressLabel(int labelType, const QString &labelName)
{
    switch (labelType) {
    case 0:
        return platform::kABHomeLabel;
    case 1:
        return platform::kABWorkLabel;
    case 2:
        // A null and an empty name both fall back to "Other" here, so type 2 always adds an entry.
        return labelName.isEmpty() ? QStringLiteral("Other") : labelName;
    default:
        return QString();
    }
}

QString phoneLabel(int labelType, const QString &labelName)
{
    switch (labelType) {
    case 0:
        return platform::kABPhoneHomeLabel;
    case 1:
        return platform::kABPhoneWorkLabel;
    case 2:
        return platform::kABPhoneMobileLabel;
    case 3:
        // There is no fallback text as for e-mails: a null name gives a null label and adds
        // nothing, while an empty but non-null name is used as the label.
        return labelName.isNull() ? QString() : labelName;
    default:
        return QString();
    }
}

// Works in three steps: find the entry by identifier, change or remove it in a copy of the list,
// then write the copy back. Both false results come before the write, so the person is unchanged
// after them.
bool replaceValue(Person &person, const QString &property, const QVariant &value, const QString &label,
                  const QString &identifier)
{
    if (!hasEntries(person, property))
        return false;
    MultiValue values = multiValue(person, property);
    const int index = values.indexForIdentifier(identifier);
    if (index == MultiValue::NotFound)
        return false;
    // Null and empty differ here. An invalid value with a null label removes the entry, but a
    // QVariant holding an empty string is valid and sets an empty value. An invalid value with the
    // label "work" changes the label alone.
    if (!value.isValid() && label.isNull()) {
        values.removeValueAndLabelAtIndex(index);
    } else {
        if (!label.isNull())
            values.replaceLabelAtIndex(index, label);
        if (value.isValid())
            values.replaceValueAtIndex(index, value);
    }
    // When the last entry goes, an invalid QVariant is passed instead of a list without entries,
    // because hasEntries judges by validity and not by count.
    person.setValueForProperty(values.count() ? QVariant::fromValue(values) : QVariant(), property);
    return true;
}

} // namespace

bool labelMatches(const QString &entryLabel, const QString &label)
{
    // The label "home fax" matches entries labelled "home fax" or "_$!<Home Fax>!$_", but not one
    // labelled "Home Fax". Only the built-in form is tried with capitals.
    return entryLabel == label || entryLabel == QStringLiteral("_$!<%1>!$_").arg(capitalised(label));
}

QString firstName(const Person &person)
{
    return person.valueForProperty(platform::kABFirstNameProperty).toString();
}

QString lastName(const Person &person)
{
    return person.valueForProperty(platform::kABLastNameProperty).toString();
}

QString fullName(const Person &person)
{
    const QString last = lastName(person);
    // The two-argument arg() fills both places in one pass, so a "%2" inside a first name stays as
    // text.
    return last.isEmpty() ? firstName(person) : QStringLiteral("%1 %2").arg(firstName(person), last);
}

QString notes(const Person &person)
{
    return person.valueForProperty(platform::kABNoteProperty).toString();
}

QStringList groups(const Person &person)
{
    return person.parentGroupNames();
}

QStringList emails(const Person &person)
{
    QStringList result;
    const MultiValue values = multiValue(person, platform::kABEmailProperty);
    for (int i = 0; i < values.count(); ++i)
        result.append(values.valueAtIndex(i).toString());
    return result;
}

std::optional<QVariantList> emailDicts(const Person &person)
{
    // Checked separately because an empty list alone could not tell an unset property from a list
    // without entries.
    if (!hasEntries(person, platform::kABEmailProperty))
        return std::nullopt;
    return entryTables(person, platform::kABEmailProperty);
}

std::optional<QStringList> emailsForLabel(const Person &person, const QString &label)
{
    if (!hasEntries(person, platform::kABEmailProperty))
        return std::nullopt;
    return strings(valuesForLabel(person, platform::kABEmailProperty, label));
}

// Has no separate result for an unset property, unlike emailDicts.
QVariantList phoneNumbers(const Person &person)
{
    return entryTables(person, platform::kABPhoneProperty);
}

QStringList phoneNumbersForLabel(const Person &person, const QString &label)
{
    return strings(valuesForLabel(person, platform::kABPhoneProperty, label));
}

QVariantList addresses(const Person &person)
{
    return entryTables(person, platform::kABAddressProperty);
}

QList<QVariantMap> addressesForLabel(const Person &person, const QString &label)
{
    QList<QVariantMap> result;
    // Each matching entry gives one table; a value that cannot be converted to a map gives an
    // empty one.
    for (const QVariant &value : valuesForLabel(person, platform::kABAddressProperty, label))
        result.append(value.toMap());
    return result;
}

// Like the four readers after it, gives an empty string when the address has no such key.
QString street(const QVariantMap &address)
{
    return address.value(platform::kABAddressStreetKey).toString();
}

QString city(const QVariantMap &address)
{
    return address.value(platform::kABAddressCityKey).toString();
}

QString state(const QVariantMap &address)
{
    return address.value(platform::kABAddressStateKey).toString();
}

QString zip(const QVariantMap &address)
{
    return address.value(platform::kABAddressZIPKey).toString();
}

QString country(const QVariantMap &address)
{
    return address.value(platform::kABAddressCountryKey).toString();
}

void setFirstName(Person &person, const QString &name)
{
    person.setValueForProperty(name, platform::kABFirstNameProperty);
}

void setLastName(Person &person, const QString &name)
{
    person.setValueForProperty(name, platform::kABLastNameProperty);
}

void setNotes(Person &person, const QString &note)
{
    person.setValueForProperty(note, platform::kABNoteProperty);
}

void setFullName(Person &person, const QString &name)
{
    // split() returns at least one element, so first() is valid even for empty text. Trimming
    // leaves empty words only in the middle: " Ann  Mary Lee " gives "Ann", "", "Mary", "Lee",
    // hence first name "Ann" and last name "Lee".
    const QStringList words = name.trimmed().split(QLatin1Char(' '));
    if (words.first().isEmpty())
        return;
    setFirstName(person, words.first());
    if (words.size() > 1)
        setLastName(person, words.last());
}

bool setTagImage(Person &person, const QImage &image)
{
    if (image.isNull())
        return person.setImageData(QByteArray());
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no transparency, so images with an alpha channel are encoded as PNG. If encoding
    // fails, the return comes before setImageData and the person's picture is not touched.
    if (!image.save(&buffer, image.hasAlphaChannel() ? "PNG" : "JPEG", 90))
        return false;
    return person.setImageData(data);
}

QString addEmail(Person &person, const QString &value, int labelType, const QString &labelName)
{
    return addValue(person, platform::kABEmailProperty, value, emailOrAddressLabel(labelType, labelName));
}

// Uses phoneLabel and not the e-mail table, because type 2 means mobile for phones and a custom
// label elsewhere.
QString addPhoneNumber(Person &person, const QString &value, int labelType, const QString &labelName)
{
    return addValue(person, platform::kABPhoneProperty, value, phoneLabel(labelType, labelName));
}

QString addAddress(Person &person, const QVariantMap &address, int labelType, const QString &labelName)
{
    return addValue(person, platform::kABAddressProperty, address, emailOrAddressLabel(labelType, labelName));
}

bool replaceEmail(Person &person, const QVariant &value, const QString &label, const QString &identifier)
{
    return replaceValue(person, platform::kABEmailProperty, value, label, identifier);
}

bool replacePhoneNumber(Person &person, const QVariant &value, const QString &label, const QString &identifier)
{
    return replaceValue(person, platform::kABPhoneProperty, value, label, identifier);
}

bool replaceAddress(Person &person, const QVariant &value, const QString &label, const QString &identifier)
{
    return replaceValue(person, platform::kABAddressProperty, value, label, identifier);
}

// Like the four setters after it, changes just the given map, replacing a value already there. The
// person sees the change once the map is passed to addAddress or replaceAddress.
void setStreet(const QString &value, QVariantMap &address)
{
    address.insert(platform::kABAddressStreetKey, value);
}

void setCity(const QString &value, QVariantMap &address)
{
    address.insert(platform::kABAddressCityKey, value);
}

void setState(const QString &value, QVariantMap &address)
{
    address.insert(platform::kABAddressStateKey, value);
}

void setZip(const QString &value, QVariantMap &address)
{
    address.insert(platform::kABAddressZIPKey, value);
}

void setCountry(const QString &value, QVariantMap &address)
{
    address.insert(platform::kABAddressCountryKey, value);
}
