#include "Predicate.h"

#include "Observable.h"

#include <algorithm>

namespace platform {

Predicate Predicate::compare(const QString &key, Comparison comparison, const QVariant &value)
{
    return Predicate([key, comparison, value](const Observable &object) {
        const QPartialOrdering order = QVariant::compare(object.valueForKey(key), value);
        switch (comparison) {
        case Comparison::Equal:
            return order == QPartialOrdering::Equivalent;
        case Comparison::NotEqual:
            return order != QPartialOrdering::Equivalent;
        case Comparison::Less:
            return order == QPartialOrdering::Less;
        case Comparison::LessOrEqual:
            return order == QPartialOrdering::Less || order == QPartialOrdering::Equivalent;
        case Comparison::Greater:
            return order == QPartialOrdering::Greater;
        case Comparison::GreaterOrEqual:
            return order == QPartialOrdering::Greater || order == QPartialOrdering::Equivalent;
        }
        return false;
    });
}

Predicate Predicate::contains(const QString &key, const QString &text, bool caseInsensitive)
{
    const Qt::CaseSensitivity sensitivity = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return Predicate([key, text, sensitivity](const Observable &object) {
        const QVariant value = object.valueForKey(key);
        return value.typeId() == QMetaType::QString && value.toString().contains(text, sensitivity);
    });
}

Predicate Predicate::all(std::vector<Predicate> predicates)
{
    return Predicate([predicates = std::move(predicates)](const Observable &object) {
        return std::all_of(predicates.begin(), predicates.end(),
                           [&object](const Predicate &p) { return p.evaluate(object); });
    });
}

Predicate Predicate::any(std::vector<Predicate> predicates)
{
    return Predicate([predicates = std::move(predicates)](const Observable &object) {
        return std::any_of(predicates.begin(), predicates.end(),
                           [&object](const Predicate &p) { return p.evaluate(object); });
    });
}

Predicate Predicate::negation(Predicate predicate)
{
    return Predicate(
        [predicate = std::move(predicate)](const Observable &object) { return !predicate.evaluate(object); });
}

Predicate Predicate::block(std::function<bool(const Observable &)> test)
{
    return Predicate(std::move(test));
}

} // namespace platform
