#pragma once

#include <Person.h>

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// What the contacts code and the tag views read and write of an address-book person: names, note, groups,
// and the labelled e-mail addresses, phone numbers and postal addresses behind name-, label- and type-based
// operations.
//
// Label rule: a label given as plain text ("home", "mobile") matches an entry labelled with that text and
// one labelled with the built-in form of it, "_$!<Home>!$_" (each word capitalised). Comparison is exact.
//
// Label types of the adding operations:
//   e-mail, address: 0 built-in home, 1 built-in work, 2 the label name (or "Other" when none is given)
//   phone:           0 built-in home, 1 built-in work, 2 built-in mobile, 3 the label name
// Any other type adds nothing.

bool labelMatches(const QString &entryLabel, const QString &label);

QString firstName(const platform::Person &person);
QString lastName(const platform::Person &person);
// The first name and the last name joined by one blank; the first name alone without a last name.
QString fullName(const platform::Person &person);
QString notes(const platform::Person &person);
// The names of the groups that hold the person.
QStringList groups(const platform::Person &person);

QStringList emails(const platform::Person &person);
// Entry tables ("identifier", "label", "value"); nothing when the person has no e-mail entry.
std::optional<QVariantList> emailDicts(const platform::Person &person);
// Nothing when the person has no e-mail entry at all; an empty list when none matches the label.
std::optional<QStringList> emailsForLabel(const platform::Person &person, const QString &label);
QVariantList phoneNumbers(const platform::Person &person);
QStringList phoneNumbersForLabel(const platform::Person &person, const QString &label);
// Entry tables whose values are address tables.
QVariantList addresses(const platform::Person &person);
QList<QVariantMap> addressesForLabel(const platform::Person &person, const QString &label);

QString street(const QVariantMap &address);
QString city(const QVariantMap &address);
QString state(const QVariantMap &address);
QString zip(const QVariantMap &address);
QString country(const QVariantMap &address);

void setFirstName(platform::Person &person, const QString &name);
void setLastName(platform::Person &person, const QString &name);
void setNotes(platform::Person &person, const QString &note);
// The first word of the trimmed text (split at every single blank) becomes the first name and, with more
// than one word, the last word the last name; words between are dropped. A text with no word changes nothing.
void setFullName(platform::Person &person, const QString &name);
// The image as the person's picture; a null image removes the picture. Whether the picture was taken.
bool setTagImage(platform::Person &person, const QImage &image);

// The new entry's identifier; empty when the label type adds nothing.
QString addEmail(platform::Person &person, const QString &value, int labelType, const QString &labelName = QString());
QString addPhoneNumber(platform::Person &person, const QString &value, int labelType,
                       const QString &labelName = QString());
QString addAddress(platform::Person &person, const QVariantMap &address, int labelType,
                   const QString &labelName = QString());

// Changes the entry with the identifier: its label when one is given (not null), then its value when one is
// given (valid). With neither, the entry is removed. False when the person has no such entry.
bool replaceEmail(platform::Person &person, const QVariant &value, const QString &label, const QString &identifier);
bool replacePhoneNumber(platform::Person &person, const QVariant &value, const QString &label,
                        const QString &identifier);
bool replaceAddress(platform::Person &person, const QVariant &value, const QString &label, const QString &identifier);

void setStreet(const QString &value, QVariantMap &address);
void setCity(const QString &value, QVariantMap &address);
void setState(const QString &value, QVariantMap &address);
void setZip(const QString &value, QVariantMap &address);
void setCountry(const QString &value, QVariantMap &address);
