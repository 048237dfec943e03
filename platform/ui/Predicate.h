#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Observable;

// A filter condition over objects' key values, built in code as a typed expression (never parsed from text).
class Predicate
{
public:
    enum class Comparison { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

    // The value of `key` compared with `value`; values that cannot be ordered make ordering comparisons false.
    static Predicate compare(const QString &key, Comparison comparison, const QVariant &value);
    // The text value of `key` contains `text` (without regard to case when asked).
    static Predicate contains(const QString &key, const QString &text, bool caseInsensitive = true);
    static Predicate all(std::vector<Predicate> predicates);
    static Predicate any(std::vector<Predicate> predicates);
    static Predicate negation(Predicate predicate);
    // A condition written as a function, for what the expressions above cannot say.
    static Predicate block(std::function<bool(const Observable &)> test);

    bool evaluate(const Observable &object) const { return m_test(object); }

private:
    explicit Predicate(std::function<bool(const Observable &)> test)
        : m_test(std::move(test))
    { }
    std::function<bool(const Observable &)> m_test;
};

} // namespace platform
