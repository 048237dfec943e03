#include "SlideshowGroup.h"

#include <LibraryFolders.h>
#include <ObjectManager.h>

#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>

SlideshowGroup::SlideshowGroup()
{
    const auto &groups = ObjectManager::sharedManager().groups();
    if (!groups.isEmpty())
        m_group = *groups.begin();
}

SlideshowGroup::SlideshowGroup(const GroupPtr &group)
    : m_group(group)
{ }

void SlideshowGroup::registerCodableClass()
{
    platform::CodableRegistry::registerClass(QStringLiteral("SlideshowGroup"),
                                             [] { return std::make_shared<SlideshowGroup>(GroupPtr()); });
}

void SlideshowGroup::setInclude(bool include)
{
    m_include = include;
    m_percentage = include ? 100 : 0;
}

QString SlideshowGroup::objectId() const
{
    const QString identifier = m_group ? LibraryFolders::identifierText(m_group->objectId()) : QString();
    return QStringLiteral("%1%2%3").arg(identifier).arg(int(m_include)).arg(m_percentage);
}

int SlideshowGroup::compareByObjectId(const SlideshowGroup &other) const
{
    const double a = m_group ? m_group->objectId() : -1;
    const double b = other.m_group ? other.m_group->objectId() : -1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool SlideshowGroup::isEqual(const SlideshowGroup &other) const
{
    if (!m_group || !other.m_group)
        return m_group == other.m_group;
    return m_group->objectId() == other.m_group->objectId();
}

void SlideshowGroup::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeObject(m_group, QStringLiteral("Group"));
    coder.encodeBool(m_include, QStringLiteral("Include"));
    coder.encodeInt32(m_percentage, QStringLiteral("Percentage"));
}

void SlideshowGroup::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_group = coder.decodeObjectOfClass<Group>(QStringLiteral("Group"));
    m_include = coder.decodeBool(QStringLiteral("Include"));
    m_percentage = coder.decodeInt32(QStringLiteral("Percentage"));
}
