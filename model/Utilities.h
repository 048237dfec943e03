#pragma once

#include "KXImage.h"
#include "Record.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Program-wide helpers (class operations only). Each group of operations is implemented in a source file
// of its own.
class Utilities
{
public:
    Utilities() = delete;

    // ---- Images: thumbnails, face images and the keyword picture --------------------------------

    // What the image operations need to know of a photo.
    struct PhotoImageInfo
    {
        double photoId = 0;
        QString imagePath;
        int rotation = 0; // quarter turns clockwise, 0 to 3
        float rotatedDegrees = 0;
        QVariantMap exifData;
    };
    // The two box operations the face images rely on: widening a face rectangle to the face image's
    // area, and the face image's file path. Installed at start-up by the records.
    struct BoxGeometry
    {
        std::function<QRectF(const QRectF &)> iconScaleRectForFaceScaleRect;
        std::function<QString(double boxId, double photoId)> imagePathWithId;
    };
    static void setBoxGeometry(const BoxGeometry &geometry);

    // Largest side of the decoded photo from which a face image is cut, and of a face image.
    static constexpr float KXUploadMaxSize = 1280.0f;
    static constexpr float KXIconMaxSize = 360.0f;

    // A 10-pixel thumbnail can be decoded from the file.
    static bool validImageAtPath(const QString &path);
    // The file's picture with its orientation applied, its longer side at most maxSize (-1: no
    // limit), as one representation at one point per pixel; nil when it cannot be decoded.
    static KXImage thumbnailFromPath(const QString &path, int maxSize);
    // The same from a decode of the picture made already (its orientation applied), scaled down as a decode of
    // that size would be.
    static KXImage thumbnailFromDecoded(const QImage &decoded, int maxSize);
    // The image scaled down to at most maxSize on its longer side (-1: no limit); an image that cannot
    // be drawn gives an empty image.
    static KXImage thumbnailFromImage(const platform::Image &image, int maxSize);
    // A premultiplied RGBA bitmap image of the decoded pixels (sRGB); nil for null pixels.
    static KXImage imageWithCGImage(const QImage &pixels);
    // Sets the image's size to the pixel size of its best representation; answers the image.
    static platform::Image scalePhoto(platform::Image image);
    // The face image of a rectangle in unit coordinates of the photo as shown (origin top-left): cut
    // from a decode of at most 1280 pixels, turned as the photo is shown, at most 360 pixels.
    static KXImage subImageFromPhoto(const PhotoImageInfo &photo, const QRectF &scaleRect);
    // The face images of several rectangles of one photo, cut from one decode of its picture, made at the
    // size the smallest of them needs for a whole face image (faceDecodeSide). One image per rectangle, null
    // where none could be cut; all null when the picture cannot be decoded.
    static std::vector<KXImage> subImagesFromPhoto(const PhotoImageInfo &photo, const std::vector<QRectF> &scaleRects);
    // The same from a decode of the photo's picture made already (its orientation applied, as
    // ImageSource::createThumbnail gives it) at least as large as faceDecodeSide asks: the faces come out as
    // they would from a decode of that size.
    static std::vector<KXImage> subImagesFromDecoded(const QImage &decoded, const PhotoImageInfo &photo,
                                                     const std::vector<QRectF> &scaleRects);
    // The crop rectangles of the face images of these face rectangles.
    static std::vector<QRectF> faceCropRects(const std::vector<QRectF> &scaleRects);
    // The longer side a picture of the stored size is decoded at for face images of these crop rectangles (unit
    // coordinates of the photo as shown): each crop gets KXIconMaxSize pixels on its longer side whichever way the
    // photo is shown, within KXIconMaxSize and KXUploadMaxSize.
    static int faceDecodeSide(QSize storedSize, const std::vector<QRectF> &cropRects);
    // Writes the face image as JPEG (quality 0.75, the photo's EXIF) to the box's image path,
    // atomically; nothing for images below one point.
    static void saveIconImage(const platform::Image &image, const PhotoImageInfo &photo, double boxId);
    // The keyword carrier picture with exactly these IPTC keywords, written as "keyword_synch_vrk.jpg"
    // in the user's private temporary folder; the path, or an empty string on failure.
    static QString iPhotoKeywordPhotoWithKeywords(const QStringList &keywords);

    // ---- Drawing, geometry and other utilities ----------------------------------------------------
    // All drawing goes into the current graphics context in the caller's flipped view coordinates.

    static void drawPhotoOutlineForRect(const QRectF &rect, bool selected);
    static void drawSelectionGradientForRect(const QRectF &rect);
    static void drawQueuedForFacialDetectionOverlayInRect(const QRectF &rect);
    static void drawImageLoadingOverlayInRect(const QRectF &rect);
    static void drawImageNotFoundOverlayInRect(const QRectF &rect);

    // A rectangle of a's size centred in b, made integral.
    static QRectF centerRect(const QRectF &a, const QRectF &b);
    // Of all screens, the frame size with the greatest width plus height; zero without screens.
    static QSizeF maxScreenResolution();
    // The slideshow's easing curve from start to end at a progress of 0 to 1.
    static float arctanCurveFromStart(float start, float end, float progress);
    static void systemVersionMajor(int *major, int *minor, int *bugfix);
    // The one check of an e-mail address: wherever the program takes, keeps or sends one.
    static bool validEmail(const QString &email);

    // Tests replace the screen list and the system version query.
    static void setScreenSizesForTesting(std::optional<std::vector<QSizeF>> sizes);
    // A version query answers whether it succeeded and the value for a selector ("sysv", "sys1"... packed
    // big-endian into 32 bits).
    using Gestalt = std::function<bool(std::uint32_t selector, int *value)>;
    static void setGestaltForTesting(Gestalt gestalt);

    // ---- Archive references (UtilitiesArchive.cpp) ----
    // Resolving arrays of record identifiers read from an archive through the shared RecordLookup.
    // Identifiers that are not numbers or name no record are skipped; nothing happens without a lookup.

    // Appends each named record, in array order.
    static void populateCollection(QList<RecordPtr> &collection, const QVariantList &objectIds);
    static void populateCollection(RecordSet &collection, const QVariantList &objectIds);
    static void populateCollection(RecordCountedSet &collection, const QVariantList &objectIds);
    // A dictionary target maps each resolving identifier to its record.
    static void populateCollection(QMap<double, RecordPtr> &collection, const QVariantList &objectIds);

    // Adds each named record as many times as its count says. Nothing when either array is empty or the
    // two differ in length; counts of 0 or less (or not numbers) add nothing.
    static void populateCountedSet(RecordCountedSet &countedSet, const QVariantList &objectIds,
                                   const QVariantList &objectCounts);
    // The walk behind populateCountedSet: add(record, count) for each named record, in array order, the
    // count 0 where it is not a positive number.
    static void forEachCountedRecord(const QVariantList &objectIds, const QVariantList &objectCounts,
                                     const std::function<void(const RecordPtr &, int)> &add);
};
