#pragma once

#include "ArchivedReferences.h"
#include "Record.h"
#include "RecordHashing.h"
#include "SharedFields.h"

#include "CountedSet.h"
#include "Image.h"
#include "Observable.h"
#include "OrderedSet.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Box;
class Group;
class Photo;
class Tag;
using TagPtr = std::shared_ptr<Tag>;

// A name the user puts on faces: a person, or a place or thing. It owns its boxes (in the user's order)
// and counts its photos, once per box on the photo and once per direct tagging; it lists its groups and
// keeps the contact data.
class Tag : public Record, public platform::Observable, public std::enable_shared_from_this<Tag>
{
public:
    using BoxList = platform::OrderedSet<std::shared_ptr<Box>, RecordHash, RecordEqual>;
    using PhotoCounts = platform::CountedSet<std::shared_ptr<Photo>, RecordHash, RecordEqual>;
    using GroupList = QList<std::shared_ptr<Group>>;

    // A new tag with a new identifier; it joins the group the tag grid is filtered by, if any.
    static TagPtr create();
    static TagPtr createWithBoxes(const QList<std::shared_ptr<Box>> &boxes);
    // A detached copy for the tag editor's undo of its edits: the same identifier and field values, with
    // auto-share and address-book off. Making it changes nothing else (no identifier drawn, no group or
    // sharing-manager calls); the copy shares nothing mutable with the tag.
    TagPtr mutableCopy() const;

    double objectId() const override { return m_tagId; }
    int objectType() const override { return 2; }
    double tagId() const { return m_tagId; }
    void setTagId(double tagId);

    // Setters that stamp the modification date.
    QString name() const { return m_fields.read().m_name; }
    void setName(const QString &name);
    QString note() const { return m_fields.read().m_note; }
    void setNote(const QString &note);
    QString city() const { return m_fields.read().m_city; }
    void setCity(const QString &city);
    QString country() const { return m_fields.read().m_country; }
    void setCountry(const QString &country);
    QString state() const { return m_fields.read().m_state; }
    void setState(const QString &state);
    QString street() const { return m_fields.read().m_street; }
    void setStreet(const QString &street);
    QString zip() const { return m_fields.read().m_zip; }
    void setZip(const QString &zip);
    QString latitude() const { return m_fields.read().m_latitude; }
    void setLatitude(const QString &latitude);
    QString longitude() const { return m_fields.read().m_longitude; }
    void setLongitude(const QString &longitude);
    QStringList mobiles() const { return m_fields.read().m_mobiles; }
    void setMobiles(const QStringList &mobiles);
    QStringList emails() const { return m_fields.read().m_emails; }
    // An empty list also turns auto-share off.
    void setEmails(const QStringList &emails);
    bool person() const { return m_fields.read().m_person; }
    // A tag that is no person does not auto-share.
    void setPerson(bool person);
    bool autoshare() const { return m_fields.read().m_autoshare; }
    // Tells the sharing manager while the tag is in the library's tag list.
    void setAutoshare(bool autoshare);
    std::shared_ptr<Box> keyBox() const { return m_fields.read().m_keyBox; }
    void setKeyBox(const std::shared_ptr<Box> &box);
    const BoxList &boxes() const { return m_fields.read().m_boxes; }
    void setBoxes(const BoxList &boxes);
    const PhotoCounts &photos() const { return m_fields.read().m_photos; }
    void setPhotos(const PhotoCounts &photos);
    const GroupList &groups() const { return m_fields.read().m_groups; }
    // Moves the tag out of the groups it leaves and into the ones it joins.
    void setGroups(const GroupList &groups);

    // Setters without stamp.
    QDateTime date() const { return m_fields.read().m_date; }
    QDateTime dateCreated() const { return m_fields.read().m_date; }
    void setDate(const QDateTime &date) { m_fields.write().m_date = date; }
    void setDateCreated(const QDateTime &date) { m_fields.write().m_date = date; }
    QDateTime modDate() const { return m_fields.read().m_modDate; }
    QDateTime dateModified() const { return m_fields.read().m_modDate; }
    void setModDate(const QDateTime &date) { m_fields.write().m_modDate = date; }
    void setDateModified(const QDateTime &date) { m_fields.write().m_modDate = date; }
    QImage defaultImage() const { return m_defaultImage; }
    void setDefaultImage(const QImage &image) { m_defaultImage = image; }
    bool addressBook() const { return m_fields.read().m_addressBook; }
    void setAddressBook(bool linked) { m_fields.write().m_addressBook = linked; }
    // The address-book card the user took for this tag while naming it (its file), so that only that card is
    // ever written, however many people share the name; empty when none was taken. Not archived.
    QString contactCard() const { return m_contactCard; }
    void setContactCard(const QString &card) { m_contactCard = card; }
    QDateTime dateUploaded() const { return m_fields.read().m_dateUploaded; }
    void setDateUploaded(const QDateTime &date) { m_fields.write().m_dateUploaded = date; }

    // Membership, kept by the library.
    void addBoxes(const QList<std::shared_ptr<Box>> &boxes);
    void removeBox(const std::shared_ptr<Box> &box);
    void moveBoxFromIndex(int from, int to);
    void addPhoto(const std::shared_ptr<Photo> &photo);
    void removePhoto(const std::shared_ptr<Photo> &photo);
    void removeAllOccurrencesOfPhoto(const std::shared_ptr<Photo> &photo);
    // The boxes in the user's order.
    QList<std::shared_ptr<Box>> boxList() const { return m_fields.read().m_boxes.allObjects(); }

    // Derived properties.
    // The tag's picture: the key box's face, else the first box's, else the default image, else the
    // application image "tag_empty". flippedImage is the same choice, flipped.
    platform::Image image() const;
    platform::Image flippedImage() const;
    // The parts of that choice: the box whose face stands for the tag (the key box, else the first box),
    // and the picture when that face has none (the default image, else "tag_empty").
    std::shared_ptr<Box> pictureBox() const;
    platform::Image placeholderImage() const;
    int boxCount() const { return m_fields.read().m_boxes.count(); }
    QString groupNames() const;
    bool trash() const;
    QSet<QString> validEmails() const;
    // The valid addresses in the order the user wrote them, each once: where shared photos go.
    QStringList shareableEmails() const;

    int compareByObjectId(const Tag &other) const;
    int compareByName(const Tag &other) const;
    // More boxes first.
    int compareByIconCount(const Tag &other) const;

    QVariant valueForKey(const QString &key) const override;

    // Lets the keyed unarchiver make empty Tag records.
    static void registerCodableClass();
    QString className() const override { return QStringLiteral("Tag"); }
    // What the library archive keeps of a tag, shared with the library's snapshots until the tag writes it.
    struct Fields final : public RecordFields
    {
        double objectId() const override { return m_tagId; }
        QString className() const override { return QStringLiteral("Tag"); }
        void encodeWithCoder(platform::KeyedArchiver &coder) const override;

        QString m_city;
        QString m_country;
        QDateTime m_date;
        QString m_latitude;
        QString m_longitude;
        QDateTime m_modDate;
        QString m_name;
        QString m_note;
        bool m_person = true;
        QString m_state;
        QString m_street;
        double m_tagId = qQNaN();
        QString m_zip;
        BoxList m_boxes;
        GroupList m_groups;
        QStringList m_emails;
        QStringList m_mobiles;
        std::shared_ptr<Box> m_keyBox;
        PhotoCounts m_photos;
        bool m_autoshare = false;
        bool m_addressBook = false;
        QDateTime m_dateUploaded;
    };
    const SharedFields<Fields> &archivedFields() const { return m_fields; }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;
    void rebuildObjectReferences();
    void breakRelations();

private:
    Tag();
    // Only Tag itself can name it: lets std::make_shared keep the record and its counts in one block.
    struct Made
    {
        explicit Made() = default;
    };

public:
    explicit Tag(Made)
        : Tag()
    { }

private:
    void stamp();
    void storeTagId(double tagId);

    SharedFields<Fields> m_fields;
    // Read in every hash of the tag: kept here as well, and written with the fields.
    double m_tagId = qQNaN();
    QImage m_defaultImage;
    QString m_contactCard;
    // References read from an archive, until the library resolves them.
    struct ArchivedRelations
    {
        double keyBoxId = -1;
        std::vector<double> boxIds;
        std::vector<double> groupIds;
        std::vector<CountedIdentifier> photos;
    };
    std::unique_ptr<ArchivedRelations> m_archived;
};
