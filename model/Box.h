#pragma once

#include "KXImage.h"
#include "Record.h"
#include "RecordHashing.h"
#include "SharedFields.h"

#include <QDateTime>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class Photo;
class Tag;
class Box;
using BoxPtr = std::shared_ptr<Box>;

// One face rectangle on one photo, in unit coordinates of the photo as shown (origin top-left, y down).
// A box belongs to one photo and carries at most one tag; both back references are weak, since the photo
// and the tag own their boxes.
class Box : public Record, public std::enable_shared_from_this<Box>
{
public:
    // x of a rectangle that was never set.
    static constexpr double UnsetX = -999.0;

    // A box with no identifier and no photo.
    static BoxPtr create();
    // A box on the photo (not yet added to it); a new identifier is drawn when none is given.
    static BoxPtr createWithFaceScaleRect(const QRectF &rect, const std::shared_ptr<Photo> &photo,
                                          std::optional<double> boxId = std::nullopt);

    double objectId() const override { return m_boxId; }
    int objectType() const override { return 1; }
    double boxId() const { return m_boxId; }
    void setBoxId(double boxId);

    // The rectangle is read on the main thread, which alone writes it (the face-image thread reads it under
    // the box's lock).
    QRectF faceScaleRect() const { return m_fields.read().m_faceScaleRect; }
    void setFaceScaleRect(const QRectF &rect);
    bool hasFaceScaleRect() const { return m_fields.read().m_faceScaleRect.x() != UnsetX; }
    double xOrigin() const { return m_fields.read().m_faceScaleRect.x(); }

    bool trash() const { return m_fields.read().m_trash; }
    void setTrash(bool trash) { fieldsToWrite().m_trash = trash; }
    bool isHovered() const { return m_isHovered; }
    void setIsHovered(bool hovered) { m_isHovered = hovered; }
    bool imageBeingCreated() const { return m_fields.read().m_imageBeingCreated; }
    void setImageBeingCreated(bool creating) { fieldsToWrite().m_imageBeingCreated = creating; }

    // Any thread: the face-image and thumbnail threads ask for it while the main thread adds or removes the box.
    std::shared_ptr<Photo> photo() const { return m_photo.load().lock(); }
    void setPhoto(const std::shared_ptr<Photo> &photo);
    std::shared_ptr<Tag> tag() const { return m_fields.read().m_tag.lock(); }
    void setTag(const std::shared_ptr<Tag> &tag) { fieldsToWrite().m_tag = tag; }
    bool isTagged() const { return !m_fields.read().m_tag.expired(); }

    QDateTime dateCreated() const { return m_fields.read().m_dateCreated; }
    void setDateCreated(const QDateTime &date) { fieldsToWrite().m_dateCreated = date; }
    QDateTime dateModified() const { return m_fields.read().m_dateModified; }
    void setDateModified(const QDateTime &date) { fieldsToWrite().m_dateModified = date; }
    QDateTime dateUploaded() const { return m_fields.read().m_dateUploaded; }
    void setDateUploaded(const QDateTime &date) { fieldsToWrite().m_dateUploaded = date; }

    // The face image file: "<photo id>_<box id>.jpg" in the library's face-image folder.
    static QString imagePathWithId(double boxId, double photoId);
    QString imagePath() const;
    bool imageExists() const;
    // The face image file; else the fast grid thumbnail of the box redrawn; null for a rectangle never set
    // or when neither exists. No photo identifier is set on it.
    KXImage image() const;
    // The same turned upside down, for flipped views.
    platform::Image flippedImage() const;
    // The face image file read lazily, marked flipped; else as flippedImage.
    platform::Image flippedImageByReferencingFile() const;
    // Cuts the face image out of the photo's picture and writes it, unless the file exists or the picture
    // is missing; then stores the box's fast grid thumbnail. Runs on the face-image thread.
    void createImage() const;
    // The same for several boxes: the faces of one photo are cut from one decode of its picture.
    static void createImages(const QList<BoxPtr> &boxes);
    // Makes the face image again after the rectangle changed.
    void recreateImage() const;
    // The next createImage makes the face image again even though a file exists (the rectangle or the photo's
    // turn changed after it was made).
    void markImageOutdated() { m_imageOutdated = true; }

    // Geometry for a photo drawn in `photoRect` (y down, as the photo views draw).
    QRectF faceRectWithPhotoRect(const QRectF &photoRect) const;
    // The face rectangle in the photo rectangle as a rounded rectangle (corner radius KXRoundRectRadius).
    QPainterPath bezierPathWithPhotoRect(const QRectF &photoRect) const;
    QRectF faceRectInPhotoRect(const QRectF &photoRect) const;
    QRectF iconRectWithPhotoRect(const QRectF &photoRect) const;
    // The face rectangle enlarged for the face image crop, kept inside the unit square.
    static QRectF iconScaleRectForFaceScaleRect(const QRectF &faceScaleRect);
    // A face rectangle of a photo as shown, after the photo turned clockwise by the quarter turns.
    static QRectF faceScaleRectTurned(const QRectF &faceScaleRect, int quarterTurns);
    // Turns the face rectangle with its photo from one rotation code to another and marks the face image
    // outdated. Turns follow on from the rectangle as it was before the first of them, so turning back, or four
    // quarter turns, give back exactly that rectangle; a rectangle changed in between starts afresh.
    void turnWithPhoto(int fromRotation, int toRotation);
    QRectF iconScaleRect() const { return iconScaleRectForFaceScaleRect(faceScaleRect()); }

    // Filmstrip object.
    std::shared_ptr<Photo> fsPhoto() const { return photo(); }
    BoxPtr fsBox() { return shared_from_this(); }
    double fsImageAspectRatio() const { return 1.0; }
    // The fast grid thumbnail while animating, else the face image.
    KXImage fsImageIsAnimating(bool animating) const;

    // The photo the box's archive names, until the library resolves it (-1 after, or when it names none).
    double archivedPhotoIdentifier() const { return m_photoId; }

    // Lets the keyed unarchiver make empty Box records.
    static void registerCodableClass();
    QString className() const override { return QStringLiteral("Box"); }
    // What the library archive keeps of a box, shared with the library's snapshots until the box writes it.
    struct Fields final : public RecordFields
    {
        double objectId() const override { return m_boxId; }
        QString className() const override { return QStringLiteral("Box"); }
        void encodeWithCoder(platform::KeyedArchiver &coder) const override;
        bool trash() const { return m_trash; }
        bool imageBeingCreated() const { return m_imageBeingCreated; }
        bool isTagged() const { return !m_tag.expired(); }

        double m_boxId = qQNaN();
        QRectF m_faceScaleRect {UnsetX, 0, 0, 0};
        bool m_trash = false;
        bool m_imageBeingCreated = false;
        std::weak_ptr<Photo> m_photo;
        std::weak_ptr<Tag> m_tag;
        QDateTime m_dateCreated;
        QDateTime m_dateModified;
        QDateTime m_dateUploaded;
    };
    const SharedFields<Fields> &archivedFields() const { return m_fields; }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;
    void rebuildObjectReferences();

private:
    Box();
    // Only Box itself can name it: lets std::make_shared keep the record and its counts in one block.
    struct Made
    {
        explicit Made() = default;
    };

public:
    explicit Box(Made)
        : Box()
    { }

private:
    // A write may give the box a new block (when a save's snapshot holds the current one): it takes the box's
    // lock for that, so that the face-image thread can read the rectangle from the block under the same lock.
    Fields &fieldsToWrite();
    QRectF faceScaleRectOnAnyThread() const;

    SharedFields<Fields> m_fields;
    // Read on every thread (in every hash of the box, by the face-image and thumbnail threads) while the main
    // thread may give the box a new block: kept here as well, and written with the fields. The photo is atomic (as
    // small as a plain weak pointer), as the main thread sets it while the other threads read it.
    double m_boxId = qQNaN();
    std::atomic<std::weak_ptr<Photo>> m_photo;
    static_assert(sizeof(m_photo) == sizeof(std::weak_ptr<Photo>), "a box is one of millions of records");
    bool m_isHovered = false;
    mutable std::atomic<bool> m_imageOutdated {false};
    struct TurnStart
    {
        QRectF rect; // before the first turn
        int rotation = 0; // the photo's rotation code then
        QRectF turned; // what the last turn made of it
    };
    // Only a box whose photo was turned has one.
    std::unique_ptr<TurnStart> m_turnStart;
    // Identifiers read from an archive, until the references are rebuilt.
    double m_photoId = -1;
    double m_tagId = -1;
};
