/*
 * Each operation builds a complete new list and hands it to one private step, which stores it and
 * calls the handler only when it differs from the current list.
 */
#include "TagTrayContents.h"

#include <Tag.h>

namespace {

// Works on its own copy of the list and skips null pointers and tags already in it.
QList<TagTrayContents::TagPtr> withNewTags(QList<TagTrayContents::TagPtr> list,
                                           const QList<TagTrayContents::TagPtr> &tags)
{
    for (const auto &tag : tags)
        if (tag && !list.contains(tag))
            list.append(tag);
    return list;
}

} // namespace

void TagTrayContents::setTags(const QList<TagPtr> &tags)
{
    replace(withNewTags({}, tags));
}

void TagTrayContents::appendTags(const QList<TagPtr> &tags)
{
    replace(withNewTags(m_tags, tags));
}

void TagTrayContents::clearTags()
{
    replace({});
}

void TagTrayContents::removeTags(const QList<TagPtr> &tags)
{
    QList<TagPtr> list = m_tags;
    list.removeIf([&tags](const TagPtr &tag) { return tags.contains(tag); });
    replace(std::move(list));
}

void TagTrayContents::replace(QList<TagPtr> tags)
{
    if (tags == m_tags)
        return;
    m_tags = std::move(tags);
    if (m_changed)
        m_changed();
}
