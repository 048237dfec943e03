/*
 * Keeps labelled entries in order and edits them by index, while each entry's identifier and
 * origin stay with it through changes of value or label. An index out of range gives an empty
 * answer or false and changes nothing.
 */
#include "MultiValue.h"

#include <QUuid>

namespace platform {

namespace {

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QVariant MultiValue::valueAtIndex(int index) const
{
    return index >= 0 && index < count() ? m_entries[index].value : QVariant();
}

QString MultiValue::labelAtIndex(int index) const
{
    return index >= 0 && index < count() ? m_entries[index].label : QString();
}

QString MultiValue::identifierAtIndex(int index) const
{
    return index >= 0 && index < count() ? m_entries[index].identifier : QString();
}

int MultiValue::indexForIdentifier(const QString &identifier) const
{
    for (int i = 0; i < count(); ++i)
        if (m_entries[i].identifier == identifier)
            return i;
    return NotFound;
}

QString MultiValue::addValue(const QVariant &value, const QString &label)
{
    // Origin -1 marks an entry without a card line, which the card writer adds as a new one.
    m_entries.append({newIdentifier(), label, value, -1});
    return m_entries.last().identifier;
}

bool MultiValue::replaceValueAtIndex(int index, const QVariant &value)
{
    if (index < 0 || index >= count())
        return false;
    m_entries[index].value = value;
    return true;
}

bool MultiValue::replaceLabelAtIndex(int index, const QString &label)
{
    if (index < 0 || index >= count())
        return false;
    m_entries[index].label = label;
    return true;
}

bool MultiValue::removeValueAndLabelAtIndex(int index)
{
    if (index < 0 || index >= count())
        return false;
    // Later entries move down by one, so an index held from before must be looked up again with
    // indexForIdentifier.
    m_entries.removeAt(index);
    return true;
}

void MultiValue::appendReadEntry(const QVariant &value, const QString &label, int origin)
{
    m_entries.append({newIdentifier(), label, value, origin});
}

bool operator==(const MultiValue::Entry &a, const MultiValue::Entry &b)
{
    // Identifiers count too, so two separate readings of the same card do not compare equal.
    return a.identifier == b.identifier && a.label == b.label && a.value == b.value && a.origin == b.origin;
}

bool operator==(const MultiValue &a, const MultiValue &b)
{
    return a.m_entries == b.m_entries;
}

} // namespace platform
