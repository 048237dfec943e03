#include "SlideshowGroup.h"

#include <ObjectManager.h>

SlideshowGroup::SlideshowGroup()
    : SlideshowRuleEntry(QStringLiteral("Group"), nullptr)
{
    const auto &groups = ObjectManager::sharedManager().groups();
    if (!groups.isEmpty())
        m_record = *groups.begin();
}

void SlideshowGroup::registerCodableClass()
{
    // Entries read from an archive get their group from it, not from the library.
    platform::CodableRegistry::registerClass(QStringLiteral("SlideshowGroup"),
                                             [] { return std::make_shared<SlideshowGroup>(GroupPtr()); });
}
