/*
 * Builds conditions and evaluates them against a person or a group. A condition is either a leaf
 * comparing one property with a text, or a conjunction that asks its children recursively; the
 * flag set by the factory decides which.
 */
#include "SearchElement.h"

#include "MultiValue.h"
#include "Person.h"
#include "PersonGroup.h"

#include <algorithm>

namespace platform {

SearchElement SearchElement::searchElementForProperty(const QString &property, const QString &value)
{
    SearchElement element;
    element.m_property = property;
    element.m_value = value;
    return element;
}

SearchElement SearchElement::searchElementForConjunction(const QList<SearchElement> &children)
{
    SearchElement element;
    element.m_children = children;
    element.m_conjunction = true;
    return element;
}

bool SearchElement::matches(const Person &person) const
{
    // The first failing child ends the check. A conjunction without children matches everyone.
    if (m_conjunction)
        return std::all_of(m_children.begin(), m_children.end(),
                           [&](const SearchElement &child) { return child.matches(person); });
    const QVariant value = person.valueForProperty(m_property);
    // One equal entry is enough, and entries that hold something other than text are passed over.
    if (value.metaType() == QMetaType::fromType<MultiValue>()) {
        const MultiValue values = value.value<MultiValue>();
        for (int i = 0; i < values.count(); ++i)
            if (values.valueAtIndex(i).typeId() == QMetaType::QString && values.valueAtIndex(i).toString() == m_value)
                return true;
        return false;
    }
    // The type check matters for an absent property: its invalid variant converts to an empty
    // string and would otherwise equal an empty search text.
    return value.typeId() == QMetaType::QString && value.toString() == m_value;
}

bool SearchElement::matches(const PersonGroup &group) const
{
    if (m_conjunction)
        return std::all_of(m_children.begin(), m_children.end(),
                           [&](const SearchElement &child) { return child.matches(group); });
    const QVariant value = group.valueForProperty(m_property);
    return value.typeId() == QMetaType::QString && value.toString() == m_value;
}

} // namespace platform
