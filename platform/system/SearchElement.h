#pragma once

#include <QList>
#include <QString>

namespace platform {

class Person;
class PersonGroup;

// A condition on address-book records: a property equal to a text (for a multi-value property, any entry's
// value equal to it), or a conjunction of conditions. Comparison is exact.
class SearchElement
{
public:
    static SearchElement searchElementForProperty(const QString &property, const QString &value);
    static SearchElement searchElementForConjunction(const QList<SearchElement> &children);

    bool matches(const Person &person) const;
    bool matches(const PersonGroup &group) const;

private:
    QString m_property;
    QString m_value;
    QList<SearchElement> m_children;
    bool m_conjunction = false;
};

} // namespace platform
