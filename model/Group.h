#pragma once

#include "Record.h"
#include "RecordHashing.h"

#include "Observable.h"
#include "OrderedSet.h"

#include <QString>

#include <memory>

class Tag;
class Group;
using GroupPtr = std::shared_ptr<Group>;

// A named set of tags (a family, a team). The tags decide their membership through their setGroups.
class Group : public Record, public platform::Observable, public std::enable_shared_from_this<Group>
{
public:
    using TagSet = platform::OrderedSet<std::shared_ptr<Tag>, RecordHash, RecordEqual>;

    // "New Group" with a new identifier.
    static GroupPtr create();
    static GroupPtr createWithName(const QString &name);

    double objectId() const override { return m_groupId; }
    int objectType() const override { return 0; }
    double groupId() const { return m_groupId; }
    void setGroupId(double groupId) { m_groupId = groupId; }

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString description() const { return m_name; }
    bool isEqualToString(const QString &text) const { return m_name == text; }

    const TagSet &tags() const { return m_tags; }
    void setTags(const TagSet &tags) { m_tags = tags; }
    void addTag(const std::shared_ptr<Tag> &tag);
    void removeTag(const std::shared_ptr<Tag> &tag);

    int compareByObjectId(const Group &other) const;

    QVariant valueForKey(const QString &key) const override;

    // Lets the keyed unarchiver make empty Group records.
    static void registerCodableClass();
    QString className() const override { return QStringLiteral("Group"); }
    // A copy of what the library archive keeps of this record, for a save that encodes it away from the
    // main thread while the library goes on changing. Its relations still name the library's own records.
    std::shared_ptr<Group> archiveCopy() const;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;
    void rebuildObjectReferences();
    void breakRelations() { m_tags.removeAllObjects(); }

private:
    Group();

    double m_groupId = qQNaN();
    QString m_name;
    TagSet m_tags;
    QVariantList m_tagIds;
};
