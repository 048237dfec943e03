#pragma once

#include "SlideshowRuleEntry.h"

#include <Group.h>

// A group of tags that a smart-slideshow template wants or refuses.
class SlideshowGroup : public SlideshowRuleEntry<Group>
{
public:
    // An entry for some group of the library (the first the library's group set yields), if any.
    SlideshowGroup();
    explicit SlideshowGroup(const GroupPtr &group)
        : SlideshowRuleEntry(QStringLiteral("Group"), group)
    { }
    static void registerCodableClass();

    GroupPtr group() const { return m_record; }
    void setGroup(const GroupPtr &group) { m_record = group; }

    QString className() const override { return QStringLiteral("SlideshowGroup"); }
};

using SlideshowGroupPtr = std::shared_ptr<SlideshowGroup>;
