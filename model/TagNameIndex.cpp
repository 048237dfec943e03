#include "TagNameIndex.h"

#include <DiacriticFolding.h>

#include <algorithm>

namespace {

QString nameOf(const TagPtr &tag)
{
    return tag ? tag->name() : QString();
}

} // namespace

QList<TagPtr> TagNameIndex::tagsWhoseNameStartWith(const QList<TagPtr> &tags, const QString &prefix)
{
    if (!isCurrent(tags))
        rebuild(tags);
    const QString folded = platform::foldCaseAndDiacritics(prefix);
    const auto first = std::lower_bound(m_sorted.cbegin(), m_sorted.cend(), folded,
                                        [](const Entry &entry, const QString &text) { return entry.folded < text; });
    std::vector<qsizetype> places;
    for (auto it = first; it != m_sorted.cend() && it->folded.startsWith(folded); ++it)
        places.push_back(it->place);
    std::sort(places.begin(), places.end());
    QList<TagPtr> found;
    found.reserve(qsizetype(places.size()));
    for (qsizetype place : places)
        found.append(m_tags.at(place));
    return found;
}

bool TagNameIndex::isCurrent(const QList<TagPtr> &tags) const
{
    if (tags != m_tags)
        return false;
    for (qsizetype i = 0; i < tags.size(); ++i)
        if (nameOf(tags.at(i)) != m_names.at(i))
            return false;
    return true;
}

void TagNameIndex::rebuild(const QList<TagPtr> &tags)
{
    QHash<QString, QString> folded;
    m_tags = tags;
    m_names.clear();
    m_sorted.clear();
    m_sorted.reserve(size_t(tags.size()));
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const QString name = nameOf(tags.at(i));
        m_names.append(name);
        QString key = m_folded.value(name);
        if (key.isNull())
            key = platform::foldCaseAndDiacritics(name);
        folded.insert(name, key);
        m_sorted.push_back({key, i});
    }
    // Only the names still in use stay folded.
    m_folded = std::move(folded);
    std::sort(m_sorted.begin(), m_sorted.end(), [](const Entry &a, const Entry &b) { return a.folded < b.folded; });
}
