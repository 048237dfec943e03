#pragma once

#include "VRKObject.h"

class Photo;
class VRKBox;
class VRKTag;
class VRKUser;

// The web mirror of one library photo: what the service reported about it and the addresses it has been
// or is waiting to be shared with. It builds the media commands.
class VRKMedia : public VRKObject
{
public:
    // The current user owns a new media record.
    VRKMedia();
    static std::shared_ptr<VRKMedia> initWithPhoto(const std::shared_ptr<Photo> &photo);
    static std::shared_ptr<VRKMedia> initWithXML(const XmlElement &element);

    std::shared_ptr<Photo> photo() const { return m_photo; }
    void setPhoto(const std::shared_ptr<Photo> &photo) { m_photo = photo; }
    std::shared_ptr<VRKUser> owner() const { return m_owner; }
    void setOwner(const std::shared_ptr<VRKUser> &owner) { m_owner = owner; }
    const TextSet &emailsSharedWith() const { return m_emailsSharedWith; }
    void setEmailsSharedWith(const TextSet &emails) { m_emailsSharedWith = emails; }
    const TextSet &emailsToShareWith() const { return m_emailsToShareWith; }
    void setEmailsToShareWith(const TextSet &emails) { m_emailsToShareWith = emails; }
    void addEmailToShare(const QString &email) { m_emailsToShareWith.addObject(email); }
    void addEmailsToShare(const QStringList &emails);

    // The reply's texts, kept as they came.
    QString title() const { return m_title; }
    QString descriptionString() const { return m_descriptionString; }
    QString originalUrl() const { return m_originalUrl; }
    QString largeUrl() const { return m_largeUrl; }
    QString mediumUrl() const { return m_mediumUrl; }
    QString smallUrl() const { return m_smallUrl; }
    QString created() const { return m_created; }
    QString modified() const { return m_modified; }
    QString processingState() const { return m_processingState; }
    QString rotationState() const { return m_rotationState; }
    QString ownerId() const { return m_ownerId; }
    QString ratingValue() const { return m_ratingValue; }
    QString thumbnailUrl() const { return m_thumbnailUrl; }
    QString thumbnailId() const { return m_thumbnailId; }
    const std::optional<TextSet> &tagIds() const { return m_tagIds; }
    const std::optional<TextSet> &boxIds() const { return m_boxIds; }

    // Both with photos: the photos decide; otherwise equal non-empty identifiers.
    bool isEqual(const VRKMedia &other) const;

    void setVrkId(const QString &vrkId) override;
    void copyDataFrom(const VRKObject &other) override;

    // media.upload; null when the photo yields no picture.
    std::shared_ptr<VRKRequest> uploadRequest();
    // media.exif_upload; null when the photo has no EXIF properties.
    std::shared_ptr<VRKRequest> exifUploadRequest();
    std::shared_ptr<VRKRequest> connectToBoundingBoxRequest(const std::shared_ptr<VRKBox> &box);
    std::shared_ptr<VRKRequest> connectToTagRequest(const std::shared_ptr<VRKTag> &tag);
    std::shared_ptr<VRKRequest> shareWithEmailsRequest();
    std::shared_ptr<VRKRequest> getInfoRequest();

    // JSON text of an EXIF value; the output is ASCII (other characters as \u escapes).
    static QString convertToJSONStringForObject(const QVariant &value);
    static QString convertToJSONStringForArray(const QVariantList &list);
    static QString convertToJSONStringForString(const QString &text);
    static QString convertToJSONStringForDictionary(const QVariantMap &map);

    QString description() const override;
    QString className() const override { return QStringLiteral("VRKMedia"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    // The reply texts in archive order, with their keys.
    static const QList<QPair<const char *, QString VRKMedia::*>> &archivedTexts();
    std::shared_ptr<VRKRequest> newMediaCommand(const QString &command);

    std::shared_ptr<Photo> m_photo;
    TextSet m_emailsSharedWith;
    TextSet m_emailsToShareWith;
    std::shared_ptr<VRKUser> m_owner;
    QString m_title;
    QString m_descriptionString;
    QString m_originalUrl;
    QString m_largeUrl;
    QString m_mediumUrl;
    QString m_smallUrl;
    QString m_created;
    QString m_modified;
    QString m_processingState;
    QString m_rotationState;
    QString m_ownerId;
    QString m_ratingValue;
    QString m_thumbnailUrl;
    QString m_thumbnailId;
    std::optional<TextSet> m_tagIds;
    std::optional<TextSet> m_boxIds;
};
