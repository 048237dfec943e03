/*
 * Mirrors one photo on the web service and builds the commands that act on it. uploadRequest sends
 * the picture; the other commands name the media by its web identifier, so they belong after the
 * upload has given one. Replies are read by initWithXML, and copyDataFrom can carry their data
 * into another record without touching that one's photo, owner or addresses. The EXIF command
 * turns the metadata into JSON with the convertToJSON methods, which call each other for nested
 * values. archivedTexts is the one list that both archive methods walk for the plain texts.
 */
#include "VRKMedia.h"

#include "Box.h"
#include "KXImageAdditions.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "Metadata.h"
#include "Photo.h"
#include "Utilities.h"
#include "VRKBox.h"
#include "VRKLookupTable.h"
#include "VRKRequest.h"
#include "VRKTag.h"
#include "VRKUser.h"
#include "WebMirrorContext.h"
#include "XmlElement.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

QString fixed6(double value)
{
    // Six decimals with a dot in every locale: 0.25 becomes 0.250000.
    return QString::number(value, 'f', 6);
}

} // namespace

VRKMedia::VRKMedia()
    : m_owner(WebMirrorContext::currentUser())
{ }

std::shared_ptr<VRKMedia> VRKMedia::initWithPhoto(const std::shared_ptr<Photo> &photo)
{
    auto record = std::make_shared<VRKMedia>();
    record->m_photo = photo;
    record->m_owner = WebMirrorContext::currentUser();
    return record;
}

std::shared_ptr<VRKMedia> VRKMedia::initWithXML(const XmlElement &element)
{
    auto record = std::make_shared<VRKMedia>();
    VRKMedia &r = *record;
    // From here on the sets exist but are empty, so a reply without tags differs from no reply at
    // all, and the addObject calls below have a set to work on.
    r.m_tagIds = TextSet();
    r.m_boxIds = TextSet();
    Q_ASSERT_X(element.hasName(QStringLiteral("media")), "VRKMedia", "element is named media");
    // Pairs each attribute name with the address of the text it fills in this record; a new text
    // attribute needs only a line here.
    const QList<QPair<const char *, QString *>> fields = {
        {"title", &r.m_title},
        {"description", &r.m_descriptionString},
        {"original_url", &r.m_originalUrl},
        {"large_url", &r.m_largeUrl},
        {"medium_url", &r.m_mediumUrl},
        {"small_url", &r.m_smallUrl},
        {"created", &r.m_created},
        {"modified", &r.m_modified},
        {"processing_state", &r.m_processingState},
        {"rotation_state", &r.m_rotationState},
        {"owner_id", &r.m_ownerId},
    };
    r.readAttributes(element, [&](const QString &name, const QString &value) {
        for (const auto &field : fields) {
            if (isNamed(name, field.first)) {
                *field.second = value;
                return true;
            }
        }
        return false;
    });
    int position = 0;
    for (const auto &child : element.children()) {
        if (child->hasName(QStringLiteral("icon"))) {
            r.m_thumbnailId = child->attribute(QStringLiteral("id"));
            r.m_thumbnailUrl = child->attribute(QStringLiteral("url"));
        } else if (child->hasName(QStringLiteral("tag"))) {
            // Boxes sit inside their tag; their identifiers go into one set for the whole media,
            // which does not record the tag each came from.
            r.m_tagIds->addObject(child->attribute(QStringLiteral("id")));
            for (const auto &box : child->children())
                if (box->hasName(QStringLiteral("bounding_box")))
                    r.m_boxIds->addObject(box->attribute(QStringLiteral("id")));
        } else if (child->hasName(QStringLiteral("ratings"))) {
            r.m_ratingValue = child->attribute(QStringLiteral("value"));
        } else {
            r.keepUnknownChild(*child, position);
        }
        // Counts known children too, so an unknown one is kept with its place among all siblings:
        // in icon, extra, tag the extra gets 1.
        ++position;
    }
    return record;
}

void VRKMedia::addEmailsToShare(const QStringList &emails)
{
    for (const QString &email : emails)
        m_emailsToShareWith.addObject(email);
}

bool VRKMedia::isEqual(const VRKMedia &other) const
{
    // The photo decides when both records have one, whatever their web identifiers say.
    if (m_photo && other.m_photo)
        return m_photo->objectId() == other.m_photo->objectId();
    // Otherwise both need an identifier, so a record with neither photo nor identifier equals
    // nothing, not even itself.
    return hasVrkId() && other.hasVrkId() && vrkId() == other.vrkId();
}

void VRKMedia::setVrkId(const QString &vrkId)
{
    // The identifier has to be stored before the table is told, as the table skips records without
    // one.
    VRKObject::setVrkId(vrkId);
    if (const auto table = WebMirrorContext::lookupTable())
        table->setVrkIdForVRKMedia(vrkId, std::static_pointer_cast<VRKMedia>(shared_from_this()));
}

void VRKMedia::copyDataFrom(const VRKObject &other)
{
    VRKObject::copyDataFrom(other);
    const auto *media = dynamic_cast<const VRKMedia *>(&other);
    if (!media)
        return;
    // Only what a reply can report is copied; the photo, the owner and the two address sets keep
    // this record's values.
    m_title = media->m_title;
    m_descriptionString = media->m_descriptionString;
    m_originalUrl = media->m_originalUrl;
    m_largeUrl = media->m_largeUrl;
    m_mediumUrl = media->m_mediumUrl;
    m_smallUrl = media->m_smallUrl;
    m_created = media->m_created;
    m_modified = media->m_modified;
    m_processingState = media->m_processingState;
    m_rotationState = media->m_rotationState;
    m_ownerId = media->m_ownerId;
    m_ratingValue = media->m_ratingValue;
    m_thumbnailUrl = media->m_thumbnailUrl;
    m_thumbnailId = media->m_thumbnailId;
    m_tagIds = media->m_tagIds;
    m_boxIds = media->m_boxIds;
}

std::shared_ptr<VRKRequest> VRKMedia::newMediaCommand(const QString &command)
{
    // Returned unsigned, so that the caller can still add values before finishCommand.
    auto request = newCommand(command, m_owner);
    request->setPostValue(vrkId(), QStringLiteral("media_id"));
    return request;
}

std::shared_ptr<VRKRequest> VRKMedia::uploadRequest()
{
    // The owner filled in here also serves later commands, since newMediaCommand uses m_owner as
    // it is.
    if (!m_owner)
        m_owner = WebMirrorContext::currentUser();
    if (!m_photo)
        return nullptr;
    const platform::Image image = m_photo->rotatedImageForMaxSize(Utilities::KXUploadMaxSize);
    // A null image and a failed encoding both give empty bytes, so the one check below covers
    // them.
    const QByteArray jpeg = image.isNull() ? QByteArray() : JPEGRepresentationWithQuality(image, 1.0f);
    if (jpeg.isEmpty())
        return nullptr;
    auto request = newCommand(QStringLiteral("media.upload"), m_owner);
    request->setPostValue(QStringLiteral("2"), QStringLiteral("processing_state"));
    request->setPostValue(QStringLiteral("1"), QStringLiteral("is_finished"));
    request->setPostValue(QStringLiteral("xml-short"), QStringLiteral("response_type"));
    // The name is sent without its folder: /a/b/c.jpg goes as c.jpg.
    request->uploadData(jpeg, QFileInfo(m_photo->imagePath()).fileName(), QStringLiteral("Filedata"));
    return signRequest(request);
}

std::shared_ptr<VRKRequest> VRKMedia::exifUploadRequest()
{
    if (!m_photo)
        return nullptr;
    const auto metadata = m_photo->metadata();
    // Missing metadata becomes an empty map, so one test covers both cases.
    const QVariantMap exif = metadata ? metadata->exifData() : QVariantMap();
    if (exif.isEmpty())
        return nullptr;
    auto request = finishCommand(newMediaCommand(QStringLiteral("media.exif_upload")));
    // Set after signing: the service does not sign the EXIF text.
    const QByteArray text = convertToJSONStringForDictionary(exif).toLatin1();
    // The JSON is plain ASCII, because convertToJSONStringForString escapes the rest, so toLatin1
    // above loses nothing.
    request->setPostValue(QString::fromLatin1(text.toBase64()), QStringLiteral("file_data"));
    return request;
}

std::shared_ptr<VRKRequest> VRKMedia::connectToBoundingBoxRequest(const std::shared_ptr<VRKBox> &box)
{
    auto request = newMediaCommand(QStringLiteral("media.create_bounding_box"));
    // Taken from the library box, not from the texts in the VRKBox; without a library box, four
    // zeros are sent.
    const QRectF rect = box && box->box() ? box->box()->faceScaleRect() : QRectF();
    request->setPostValue(fixed6(rect.x()), QStringLiteral("x"));
    request->setPostValue(fixed6(rect.y()), QStringLiteral("y"));
    request->setPostValue(fixed6(rect.width()), QStringLiteral("width"));
    request->setPostValue(fixed6(rect.height()), QStringLiteral("height"));
    return finishCommand(request);
}

std::shared_ptr<VRKRequest> VRKMedia::connectToTagRequest(const std::shared_ptr<VRKTag> &tag)
{
    auto request = newMediaCommand(QStringLiteral("media.connect_to_tag"));
    request->setPostValue(tag ? tag->vrkId() : QString(), QStringLiteral("tag_id"));
    return finishCommand(request);
}

std::shared_ptr<VRKRequest> VRKMedia::shareWithEmailsRequest()
{
    auto request = newMediaCommand(QStringLiteral("media.share_with_emails"));
    // Two addresses go as a,b in one value. They stay in m_emailsToShareWith; moving them to the
    // shared set is not done here.
    request->setPostValue(m_emailsToShareWith.allObjects().join(u','), QStringLiteral("email"));
    return finishCommand(request);
}

std::shared_ptr<VRKRequest> VRKMedia::getInfoRequest()
{
    return finishCommand(newMediaCommand(QStringLiteral("media.get_info")));
}

QString VRKMedia::convertToJSONStringForString(const QString &text)
{
    QString json = QStringLiteral("\"");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == u'"' || c == u'\\') {
            json += u'\\';
            json += c;
        } else if (u == '\n') {
            json += QStringLiteral("\\n");
        } else if (u == '\r') {
            json += QStringLiteral("\\r");
        } else if (u == '\t') {
            json += QStringLiteral("\\t");
        } else if (u < 0x20 || u > 0x7e) {
            json += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        } else {
            json += c;
        }
    }
    json += u'"';
    return json;
}

QString VRKMedia::convertToJSONStringForArray(const QVariantList &list)
{
    QStringList parts;
    for (const QVariant &value : list)
        parts << convertToJSONStringForObject(value);
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

QString VRKMedia::convertToJSONStringForDictionary(const QVariantMap &map)
{
    QStringList parts;
    // QVariantMap iterates in key order, so the members come out sorted, as in {"A": 1, "B": [2,
    // 3]}.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << convertToJSONStringForString(it.key()) + QStringLiteral(": ")
                + convertToJSONStringForObject(it.value());
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

QString VRKMedia::convertToJSONStringForObject(const QVariant &value)
{
    // Decides by the stored type, not by what the value could convert to, so the text 12 is quoted
    // and the number 12 is not.
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return convertToJSONStringForArray(value.toList());
    case QMetaType::QVariantMap:
        return convertToJSONStringForDictionary(value.toMap());
    case QMetaType::QString:
        return convertToJSONStringForString(value.toString());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    case QMetaType::Float: {
        const double v = value.toFloat();
        // Seven digits suit a float: 2.8f prints as 2.8, where sixteen would show
        // 2.799999952316284. JSON has no NaN or infinity, so those become null.
        return qIsFinite(v) ? QString::number(v, 'g', 7) : QStringLiteral("null");
    }
    case QMetaType::Double: {
        const double v = value.toDouble();
        // Sixteen digits keep 0.1 as 0.1; seventeen would give 0.10000000000000001.
        return qIsFinite(v) ? QString::number(v, 'g', 16) : QStringLiteral("null");
    }
    case QMetaType::QDateTime:
        // Qt::ISODate writes whole seconds; a fraction is dropped.
        return convertToJSONStringForString(value.toDateTime().toString(Qt::ISODate));
    case QMetaType::QByteArray:
        // JSON has no byte type, so raw bytes travel as Base64 text.
        return convertToJSONStringForString(QString::fromLatin1(value.toByteArray().toBase64()));
    default:
        // An invalid variant stands for no value; the remaining types go as quoted text, whatever
        // QVariant can make of them.
        if (!value.isValid())
            return QStringLiteral("null");
        return convertToJSONStringForString(value.toString());
    }
}

QString VRKMedia::description() const
{
    return descriptionOf(QStringLiteral("VRKMedia"), vrkId(),
                         {{QStringLiteral("title"), m_title},
                          {QStringLiteral("originalUrl"), m_originalUrl},
                          {QStringLiteral("processingState"), m_processingState},
                          {QStringLiteral("emailsToShareWith"), m_emailsToShareWith.allObjects()},
                          {QStringLiteral("emailsSharedWith"), m_emailsSharedWith.allObjects()}});
}

void VRKMedia::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    VRKObject::encodeWithCoder(coder);
    encodeLibraryRecord(coder, m_photo, QStringLiteral("PhotoId"));
    encodeTextSet(coder, m_emailsSharedWith, QStringLiteral("EmailsSharedWith"), true);
    encodeTextSet(coder, m_emailsToShareWith, QStringLiteral("EmailsToShareWith"), true);
    coder.encodeObject(m_owner, QStringLiteral("Owner"));
    // Walks the same list as initWithCoder, so written and read keys cannot drift apart.
    for (const auto &text : archivedTexts())
        coder.encodeString(this->*text.second, QLatin1String(text.first));
    encodeTextSet(coder, m_tagIds, QStringLiteral("TagIds"));
    encodeTextSet(coder, m_boxIds, QStringLiteral("BoxIds"));
}

void VRKMedia::initWithCoder(platform::KeyedUnarchiver &coder)
{
    VRKObject::initWithCoder(coder);
    m_photo = decodeLibraryRecord<Photo>(coder, QStringLiteral("PhotoId"), QStringLiteral("Photo"));
    // The address sets are plain sets, so a missing entry becomes an empty one, whereas the tag
    // and box sets below may stay absent.
    m_emailsSharedWith = decodeTextSet(coder, QStringLiteral("EmailsSharedWith")).value_or(TextSet());
    m_emailsToShareWith = decodeTextSet(coder, QStringLiteral("EmailsToShareWith")).value_or(TextSet());
    m_owner = coder.decodeObjectOfClass<VRKUser>(QStringLiteral("Owner"));
    for (const auto &text : archivedTexts())
        this->*text.second = coder.decodeString(QLatin1String(text.first));
    m_tagIds = decodeTextSet(coder, QStringLiteral("TagIds"));
    m_boxIds = decodeTextSet(coder, QStringLiteral("BoxIds"));
}

const QList<QPair<const char *, QString VRKMedia::*>> &VRKMedia::archivedTexts()
{
    // Member pointers serve every record, so the list is built once. A text added here is both
    // written and read; a changed key no longer finds the text in archives written before.
    static const QList<QPair<const char *, QString VRKMedia::*>> texts = {
        {"Title", &VRKMedia::m_title},
        {"Description", &VRKMedia::m_descriptionString},
        {"OriginalUrl", &VRKMedia::m_originalUrl},
        {"LargeUrl", &VRKMedia::m_largeUrl},
        {"MediumUrl", &VRKMedia::m_mediumUrl},
        {"SmallUrl", &VRKMedia::m_smallUrl},
        {"Created", &VRKMedia::m_created},
        {"Modified", &VRKMedia::m_modified},
        {"ProcessingState", &VRKMedia::m_processingState},
        {"RotationState", &VRKMedia::m_rotationState},
        {"OwnerId", &VRKMedia::m_ownerId},
        {"RatingValue", &VRKMedia::m_ratingValue},
        {"ThumbnailUrl", &VRKMedia::m_thumbnailUrl},
        {"ThumbnailId", &VRKMedia::m_thumbnailId},
    };
    return texts;
}
