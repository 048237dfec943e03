#pragma once

#include <QCollator>
#include <QString>

namespace platform {

// Names in the order a person looks for them in a list: as the user's language sorts them, letter case aside,
// accented letters with their plain ones ("Émile" among the E's) and numbers by their value ("Eva 9" before
// "Eva 10"). Under the C or POSIX locale, which name no language, English's order stands in for it.
class NameOrder
{
public:
    NameOrder();

    int compare(const QString &a, const QString &b) const { return m_collator.compare(a, b); }
    bool operator()(const QString &a, const QString &b) const { return compare(a, b) < 0; }

private:
    QCollator m_collator;
};

} // namespace platform
