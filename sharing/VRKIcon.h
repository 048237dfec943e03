#pragma once

#include "VRKObject.h"

class Box;
class Tag;
class VRKUser;

// The web mirror of one face box used as the icon of one tag; it uploads the box's face image.
class VRKIcon : public VRKObject
{
public:
    // The current user owns a new icon.
    VRKIcon();
    static std::shared_ptr<VRKIcon> initWithBoxAndTag(const std::shared_ptr<Box> &box, const std::shared_ptr<Tag> &tag);
    static std::shared_ptr<VRKIcon> initWithXML(const XmlElement &element);

    std::shared_ptr<Tag> tag() const { return m_tag; }
    void setTag(const std::shared_ptr<Tag> &tag) { m_tag = tag; }
    std::shared_ptr<Box> box() const { return m_box; }
    void setBox(const std::shared_ptr<Box> &box) { m_box = box; }
    std::shared_ptr<VRKUser> owner() const { return m_owner; }
    void setOwner(const std::shared_ptr<VRKUser> &owner) { m_owner = owner; }
    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    QString width() const { return m_width; }
    QString height() const { return m_height; }
    QString url() const { return m_url; }
    QString created() const { return m_created; }

    void setVrkId(const QString &vrkId) override;
    // tag.add_icon with the box's face image; null once the icon has an identifier, or when the face
    // image cannot be read.
    std::shared_ptr<VRKRequest> addIconForTagRequest();

    QString description() const override;
    QString className() const override { return QStringLiteral("VRKIcon"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    std::shared_ptr<Tag> m_tag;
    std::shared_ptr<Box> m_box;
    std::shared_ptr<VRKUser> m_owner;
    QString m_path;
    QString m_width;
    QString m_height;
    QString m_url;
    QString m_created;
};
