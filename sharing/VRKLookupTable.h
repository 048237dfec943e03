#pragma once

#include "Codable.h"

#include <QMap>
#include <QString>

#include <memory>

class Box;
class Photo;
class Tag;
class VRKBox;
class VRKIcon;
class VRKMedia;
class VRKObject;
class VRKTag;

// The one map from library records to their web mirror records ("KX_<id>", "KX_<box>_<tag>") and from web
// identifiers back to records ("VRK_<kind>_<web id>"). Entries are never removed; the first record that
// registers a web identifier keeps it.
class VRKLookupTable : public platform::Codable
{
public:
    // Makes the archive classes of the table and its records known to the unarchiver.
    static void registerCodableClasses();

    static QString keyForKXId(const QString &identifier);
    static QString keyForKXIdWithSecondaryId(const QString &first, const QString &second);
    static QString keyForVRKTypeWithId(const QString &kind, const QString &vrkId);
    // The text form of a library identifier, as the library's file names use it.
    static QString identifierText(double identifier);

    std::shared_ptr<VRKMedia> vrkObjectForPhoto(const std::shared_ptr<Photo> &photo);
    std::shared_ptr<VRKTag> vrkObjectForTag(const std::shared_ptr<Tag> &tag);
    std::shared_ptr<VRKBox> vrkObjectForBox(const std::shared_ptr<Box> &box);
    // A box without a tag gives the key text "(null)" for the tag, as archives have always written it.
    std::shared_ptr<VRKIcon> vrkObjectForBoxAndTag(const std::shared_ptr<Box> &box, const std::shared_ptr<Tag> &tag);
    std::shared_ptr<VRKMedia> vrkMediaForVRKId(const QString &vrkId) const;

    void setVrkIdForVRKMedia(const QString &vrkId, const std::shared_ptr<VRKMedia> &record);
    void setVrkIdForVRKTag(const QString &vrkId, const std::shared_ptr<VRKTag> &record);
    void setVrkIdForVRKBox(const QString &vrkId, const std::shared_ptr<VRKBox> &record);
    void setVrkIdForVRKIcon(const QString &vrkId, const std::shared_ptr<VRKIcon> &record);
    void setVrkKeyForVRKObject(const QString &key, const std::shared_ptr<VRKObject> &record);

    std::shared_ptr<VRKObject> objectForKey(const QString &key) const { return m_lookupTable.value(key); }
    const QMap<QString, std::shared_ptr<VRKObject>> &lookupTable() const { return m_lookupTable; }

    QString className() const override { return QStringLiteral("VRKLookupTable"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    template<class T, class Make> std::shared_ptr<T> findOrCreate(const QString &key, Make make);

    QMap<QString, std::shared_ptr<VRKObject>> m_lookupTable;
};
