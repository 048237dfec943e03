/*
 * Binds the shared rule entry to tags, fixing "Tag" as the archive key of the record and as its
 * type; flag, comparison and coding come from the base.
 */
#pragma once

#include "SlideshowRuleEntry.h"

#include <Tag.h>

// A tag that a smart-slideshow template wants or refuses.
class SlideshowTag : public SlideshowRuleEntry<Tag>
{
public:
    // Without an argument the entry has no tag and equals only another such entry.
    explicit SlideshowTag(const TagPtr &tag = nullptr)
        : SlideshowRuleEntry(QStringLiteral("Tag"), tag)
    { }
    static std::shared_ptr<SlideshowTag> slideshowTagWithTag(const TagPtr &tag)
    {
        return std::make_shared<SlideshowTag>(tag);
    }
    static void registerCodableClass() { platform::registerCodableClass<SlideshowTag>(QStringLiteral("SlideshowTag")); }

    TagPtr tag() const { return m_record; }
    void setTag(const TagPtr &tag) { m_record = tag; }

    QString className() const override { return QStringLiteral("SlideshowTag"); }
};

using SlideshowTagPtr = std::shared_ptr<SlideshowTag>;
