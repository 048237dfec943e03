#pragma once

#include "VRKObject.h"

class Tag;
class VRKMetaPerson;
class VRKUser;

// The web mirror of one library tag (a person or a place) and the tag commands that need only the tag.
class VRKTag : public VRKObject
{
public:
    // The current user owns a new tag record.
    VRKTag();
    static std::shared_ptr<VRKTag> initWithTag(const std::shared_ptr<Tag> &tag);
    static std::shared_ptr<VRKTag> initWithXML(const XmlElement &element);

    std::shared_ptr<Tag> tag() const { return m_tag; }
    void setTag(const std::shared_ptr<Tag> &tag) { m_tag = tag; }
    std::shared_ptr<VRKUser> owner() const { return m_owner; }
    void setOwner(const std::shared_ptr<VRKUser> &owner) { m_owner = owner; }
    std::shared_ptr<VRKMetaPerson> person() const { return m_person; }
    void setPerson(const std::shared_ptr<VRKMetaPerson> &person) { m_person = person; }
    const std::optional<TextSet> &placeIds() const { return m_placeIds; }
    const std::optional<TextSet> &iconIds() const { return m_iconIds; }
    const std::optional<TextSet> &mediaIds() const { return m_mediaIds; }
    QString created() const { return m_created; }
    QString modified() const { return m_modified; }

    void setVrkId(const QString &vrkId) override;
    void copyDataFrom(const VRKObject &other) override;

    std::shared_ptr<VRKRequest> createTagRequest();
    std::shared_ptr<VRKRequest> getInfoRequest();
    // Null when the record already has a person.
    std::shared_ptr<VRKRequest> addPersonToTagRequest();
    // Null when the library tag has no place data.
    std::shared_ptr<VRKRequest> addPlaceToTagRequest();

    QString description() const override;
    QString className() const override { return QStringLiteral("VRKTag"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    std::shared_ptr<VRKRequest> newTagCommand(const QString &command);

    std::shared_ptr<Tag> m_tag;
    std::shared_ptr<VRKUser> m_owner;
    std::shared_ptr<VRKMetaPerson> m_person;
    std::optional<TextSet> m_placeIds;
    std::optional<TextSet> m_iconIds;
    std::optional<TextSet> m_mediaIds;
    QString m_created;
    QString m_modified;
};
