/*
 * Groups a phone number for display according to its length, and strips the grouping on the way
 * back.
 */
#include "KXPhoneTransformer.h"

QMetaType KXPhoneTransformer::transformedValueClass() const
{
    return QMetaType::fromType<QString>();
}

bool KXPhoneTransformer::allowsReverseTransformation() const
{
    return true;
}

// Only the length counts, not whether the characters are digits. Values that are not texts pass unchanged.
QVariant KXPhoneTransformer::transformedValue(const QVariant &value) const
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString s = value.toString();
    if (s.size() == 7)
        return QStringLiteral("%1-%2").arg(s.left(3), s.mid(3));
    if (s.size() == 10)
        return QStringLiteral("(%1) %2-%3").arg(s.left(3), s.mid(3, 3), s.mid(6));
    // Other lengths stay as they are, so an already grouped "555-1234", with 8 characters, is not
    // grouped twice.
    return s;
}

QVariant KXPhoneTransformer::reverseTransformedValue(const QVariant &value) const
{
    if (value.typeId() != QMetaType::QString)
        return value;
    QString s = value.toString();
    // Removes these characters wherever they stand, including a plus sign, which
    // transformedValue() never adds: "+1 555" becomes "1555".
    for (const QChar c : {u'-', u'(', u')', u'+', u' '})
        s.remove(c);
    return s;
}
