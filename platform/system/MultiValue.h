#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace platform {

// A person's list of labelled values (e-mail addresses, phone numbers, postal addresses): entries in order,
// each with a value, a label and an identifier that stays with the entry while the record is in memory.
// A value type: take a copy, change it and store it back with Person::setValueForProperty.
class MultiValue
{
public:
    static constexpr int NotFound = -1;

    struct Entry
    {
        QString identifier;
        QString label;
        QVariant value; // a text, or an address table (QVariantMap)
        int origin = -1; // the card line the entry was read from; -1 for an entry added here
    };

    int count() const { return int(m_entries.size()); }
    QVariant valueAtIndex(int index) const;
    QString labelAtIndex(int index) const;
    QString identifierAtIndex(int index) const;
    int indexForIdentifier(const QString &identifier) const;

    // Appends an entry and answers its new identifier.
    QString addValue(const QVariant &value, const QString &label);
    bool replaceValueAtIndex(int index, const QVariant &value);
    bool replaceLabelAtIndex(int index, const QString &label);
    bool removeValueAndLabelAtIndex(int index);

    const QList<Entry> &entries() const { return m_entries; }
    // For the card reader: an entry read from the card line at origin.
    void appendReadEntry(const QVariant &value, const QString &label, int origin);
    // An entry as it is, identifier included.
    void appendEntry(const Entry &entry) { m_entries.append(entry); }

    friend bool operator==(const MultiValue &a, const MultiValue &b);

private:
    QList<Entry> m_entries;
};

bool operator==(const MultiValue::Entry &a, const MultiValue::Entry &b);

} // namespace platform

Q_DECLARE_METATYPE(platform::MultiValue)
