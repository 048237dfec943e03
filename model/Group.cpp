/*
 * Keeps a named set of tags, tells observers when a tag joins or leaves, and reads and writes
 * itself in the library archive. The archive holds tags by identifier, so loading has two steps:
 * initWithCoder stores the identifiers, and rebuildObjectReferences later turns them into tags. A
 * loaded group must go through the second step before it is encoded again, since encoding takes
 * the identifiers from the tag set.
 */
#include "Group.h"

#include "KXCoderAdditions.h"
#include "ObjectManager.h"
#include "Tag.h"
#include "Utilities.h"

namespace {

// Both the change notices and valueForKey use this key, so observers can read back what they were
// told about.
const QString TagsKey = QStringLiteral("tags");

} // namespace

Group::Group() = default;

GroupPtr Group::create()
{
    GroupPtr group(new Group);
    group->m_name = QStringLiteral("New Group");
    group->m_groupId = ObjectManager::sharedManager().nextObjectId();
    return group;
}

GroupPtr Group::createWithName(const QString &name)
{
    GroupPtr group = create();
    group->setName(name);
    return group;
}

void Group::addTag(const std::shared_ptr<Tag> &tag)
{
    // Leaving early keeps a null tag or a repeated one from announcing a change that did not
    // happen.
    if (!tag || m_tags.containsObject(tag))
        return;
    changeValueForKey(TagsKey, [&] { m_tags.addObject(tag); });
}

void Group::removeTag(const std::shared_ptr<Tag> &tag)
{
    if (!tag || !m_tags.containsObject(tag))
        return;
    changeValueForKey(TagsKey, [&] { m_tags.removeObject(tag); });
}

int Group::compareByObjectId(const Group &other) const
{
    // A group whose identifier is still NaN compares as 0 with any other, since both tests fail.
    return m_groupId < other.m_groupId ? -1 : (other.m_groupId < m_groupId ? 1 : 0);
}

QVariant Group::valueForKey(const QString &key) const
{
    // Observers get the number of tags under this key, not the tags themselves.
    if (key == TagsKey)
        return m_tags.count();
    return Observable::valueForKey(key);
}

// --- Archive ------------------------------------------------------------------------------------------------

void Group::registerCodableClass()
{
    // The lambda sits inside a member function, which lets it reach the private constructor. The
    // group it makes has a NaN identifier and no name until initWithCoder fills it.
    platform::CodableRegistry::registerClass(QStringLiteral("Group"), [] { return platform::CodablePtr(new Group); });
}

void Group::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    encodeNumberAsDouble(coder, m_groupId, QStringLiteral("GroupId"));
    encodeStringCustom(coder, m_name, QStringLiteral("Name"));
    encodeCollection(coder, objectIdsOf(m_tags), QStringLiteral("TagIds"));
}

void Group::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_groupId = decodeRecordIdentifierForKey(coder, QStringLiteral("GroupId"));
    // Older archives hold the tags themselves, so the set is filled at once and m_tagIds stays
    // empty. The archive version must be known to the manager before any group is decoded.
    if (ObjectManager::sharedManager().archiveVersion() >= ARCHIVE_VERSION_2)
        m_tagIds = decodeArrayForKey(coder, QStringLiteral("TagIds"));
    else
        m_tags = TagSet::fromRange(coder.decodeArrayOfObjects<Tag>(QStringLiteral("Tags")));
    m_name = coder.decodeString(QStringLiteral("Name"));
}

void Group::rebuildObjectReferences()
{
    // Adds straight to the set, without the change notice that addTag gives.
    for (const auto &tag : recordsOfClassForObjectIds<Tag>(m_tagIds))
        m_tags.addObject(tag);
    m_tagIds.clear();
}
