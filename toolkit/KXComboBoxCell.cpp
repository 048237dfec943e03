/*
 * Finds the completion by scanning the cell's values as strings; empty typed text gets the first
 * value, if there is one.
 */
#include "KXComboBoxCell.h"

QString KXComboBoxCell::completedString(const QString &typed) const
{
    for (const QVariant &value : objectValues()) {
        const QString item = value.toString();
        if (item.size() >= typed.size() && item.startsWith(typed, Qt::CaseInsensitive))
            return item;
    }
    return QString();
}
