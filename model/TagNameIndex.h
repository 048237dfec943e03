#pragma once

#include "Tag.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

// The library's tags sorted by their names folded for comparison (case and diacritics ignored), so that the
// tags whose names begin with a typed text are found by binary search instead of a pass over every name.
// It follows the library by itself: before answering it checks that the tags and their names are still the
// ones it was built from, and rebuilds from them if not, folding only the names it has not folded before.
class TagNameIndex
{
public:
    // The tags of `tags` (the library's, in its order) whose folded name begins with the folded prefix, in
    // that order. An empty prefix matches every tag.
    QList<TagPtr> tagsWhoseNameStartWith(const QList<TagPtr> &tags, const QString &prefix);

private:
    struct Entry
    {
        QString folded;
        qsizetype place; // in the library's order
    };

    bool isCurrent(const QList<TagPtr> &tags) const;
    void rebuild(const QList<TagPtr> &tags);

    QList<TagPtr> m_tags;
    QList<QString> m_names;
    std::vector<Entry> m_sorted;
    QHash<QString, QString> m_folded; // name -> folded name
};
