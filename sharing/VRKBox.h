#pragma once

#include "VRKObject.h"

class Box;
class VRKMedia;
class VRKUser;

// The web mirror of one face box: the rectangle as the service reported it, as texts.
class VRKBox : public VRKObject
{
public:
    VRKBox() = default;
    // Mirrors the box for the current user.
    static std::shared_ptr<VRKBox> initWithBox(const std::shared_ptr<Box> &box);
    static std::shared_ptr<VRKBox> initWithXML(const XmlElement &element);

    std::shared_ptr<Box> box() const { return m_box; }
    void setBox(const std::shared_ptr<Box> &box) { m_box = box; }
    std::shared_ptr<VRKUser> owner() const { return m_owner; }
    void setOwner(const std::shared_ptr<VRKUser> &owner) { m_owner = owner; }
    // The media record a reply named; set only by the reply reader.
    std::shared_ptr<VRKMedia> media() const { return m_media; }
    QString x() const { return m_x; }
    QString y() const { return m_y; }
    QString width() const { return m_width; }
    QString height() const { return m_height; }
    void setX(const QString &v) { m_x = v; }
    void setY(const QString &v) { m_y = v; }
    void setWidth(const QString &v) { m_width = v; }
    void setHeight(const QString &v) { m_height = v; }

    void setVrkId(const QString &vrkId) override;
    void copyDataFrom(const VRKObject &other) override;
    void processMediaIdFromXML(const XmlElement &element);

    QString description() const override;
    QString className() const override { return QStringLiteral("VRKBox"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    std::shared_ptr<Box> m_box;
    std::shared_ptr<VRKUser> m_owner;
    std::shared_ptr<VRKMedia> m_media;
    QString m_x;
    QString m_y;
    QString m_width;
    QString m_height;
};
