#include "ImportPicture.h"

#include "ImportThumbnails.h"

#include <Box.h>
#include <FaceAligner.h>
#include <FaceDescriber.h>
#include <ImageSource.h>
#include <ObjectManager.h>
#include <Utilities.h>
#include <WorkingImage.h>
#include <WorkingImageCache.h>

#include <QFile>

#include <algorithm>

ImportPicture::Made ImportPicture::make(const platform::ImageSource &source, const PhotoPtr &photo,
                                        const platform::XmpPeople &people, bool makesThumbnail)
{
    Made made;
    if (!photo || !source)
        return made;
    // The face regions, as the boxes made for them will lie on the new photo (shown as its file shows it).
    std::vector<QRectF> faces;
    for (const platform::XmpPeople::Region &region : people.regions) {
        made.regionBoxIds.append(0);
        if (region.isFace) {
            faces.push_back(Box::faceScaleRectTurned(region.area, Photo::quarterTurnsBetween(0, photo->rotation())));
            made.regionBoxIds.back() = ObjectManager::sharedManager().nextObjectId();
        }
    }
    int side = WorkingImage::MaxSide;
    if (!faces.empty())
        side = std::max({side, Utilities::faceDecodeSide(source.pixelSize(), Utilities::faceCropRects(faces)),
                         FaceDescriber::decodeSide(faces)});
    const QImage decoded = source.createThumbnail(source.reducedDecodeSide(side));
    if (decoded.isNull()) {
        made.regionBoxIds.clear();
        return made;
    }
    made.decoded = true;
    if (makesThumbnail)
        if (ImportThumbnails *thumbnails = ImportThumbnails::installed())
            thumbnails->prepare(photo, decoded);
    WorkingImageCache::shared().put(photo->objectId(), photo->imagePath(), photo->rotation(),
                                    WorkingImage::toGrey(WorkingImage::uprightImage(decoded, photo->rotation())));
    if (!faces.empty()) {
        const Utilities::PhotoImageInfo info = photo->imageInfo();
        const std::vector<KXImage> pictures = Utilities::subImagesFromDecoded(decoded, info, faces);
        size_t face = 0;
        for (double &id : made.regionBoxIds) {
            if (id == 0)
                continue;
            if (pictures[face])
                Utilities::saveIconImage(pictures[face], info, id);
            ++face;
        }
        // And their chips, for their descriptors.
        FaceDescriber::keepChips(WorkingImage::uprightImage(decoded, photo->rotation(), 0), photo->imagePath(),
                                 photo->rotation(), faces, FaceAligner::shared());
    }
    return made;
}

void ImportPicture::discardUnusedFaces(const PhotoPtr &photo, const QList<double> &regionBoxIds,
                                       const QList<double> &made)
{
    if (!photo)
        return;
    for (const double id : regionBoxIds)
        if (id != 0 && !made.contains(id))
            QFile::remove(Box::imagePathWithId(id, photo->objectId()));
}

void ImportPicture::discard(const PhotoPtr &photo, const QList<double> &regionBoxIds)
{
    if (!photo)
        return;
    discardUnusedFaces(photo, regionBoxIds, {});
    WorkingImageCache::shared().forget(photo->objectId());
}
