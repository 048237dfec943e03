/*
 * Turns the face rectangles of one photo into descriptors by cutting an aligned chip for each face
 * and running it through the network. describe first takes the chips that keepChips left in
 * FaceChipCache, then decodes the picture once for the remaining faces and passes them to
 * describeIn. For its chips to be found, keepChips has to run first, with the same path, rotation
 * and rectangles.
 */
#include "FaceDescriber.h"

#include "FaceChipCache.h"
#include "WorkingImage.h"

#include <algorithm>
#include <cmath>

// Both are held by reference, so the model and the aligner must outlive this object.
FaceDescriber::FaceDescriber(const FaceDescriptorModel &model, const FaceAligner &aligner)
    : m_model(model)
    , m_aligner(aligner)
{
}

QByteArray FaceDescriber::name() const
{
    return m_model.digest() + " align-" + QByteArray::number(AlignmentVersion);
}

// A smallest side of 0.1 gives 1.5 * 110 / 0.1 = 1650; 0.02 would give 8250 and is held to 4096.
// Without a usable face, smallest stays 1.0 and the resulting 165 is raised to 640.
int FaceDescriber::decodeSide(const std::vector<QRectF> &faces)
{
    double smallest = 1.0;
    for (const QRectF &face : faces)
        if (face.width() > 0 && face.height() > 0)
            smallest = std::min({smallest, face.width(), face.height()});
    // The face's fraction is of one side; the longer side may be half as long again as the shorter.
    const double side = 1.5 * FaceSidePixels / smallest;
    return int(std::clamp(std::ceil(side), double(LeastSide), double(MostSide)));
}

std::vector<std::optional<FaceDescriptor>> FaceDescriber::describe(const QString &imagePath, int rotation,
                                                                   const std::vector<QRectF> &faces,
                                                                   int *eyesFound) const
{
    std::vector<std::optional<FaceDescriptor>> descriptors(faces.size());
    // The faces whose chips were cut already; the picture is read for the others only.
    std::vector<QRectF> rest;
    // The index in faces of each entry of rest: with three faces and only the second one cached,
    // it holds 0 and 2.
    std::vector<size_t> restAt;
    for (size_t i = 0; i < faces.size(); ++i) {
        if (const auto chip = FaceChipCache::shared().take(imagePath, rotation, faces[i])) {
            // The count is added to and not reset here, so the caller sets it to zero beforehand.
            if (chip->eyesFound && eyesFound)
                ++*eyesFound;
            descriptors[i] = m_model.describe(chip->image);
        } else {
            rest.push_back(faces[i]);
            restAt.push_back(i);
        }
    }
    if (rest.empty())
        return descriptors;
    // Only the part of the picture around the faces that their chips are cut from.
    const WorkingImage::Part part
        = WorkingImage::uprightPart(imagePath, rotation, rest, FaceAligner::Margin + 0.05, decodeSide(rest));
    const cv::Mat picture = WorkingImage::toBgr(part.image);
    // Faces already described from cached chips are still returned; the others stay empty.
    if (picture.empty() || part.rect.isEmpty())
        return descriptors;
    // Rebases the rectangles from the whole photo to the part: x = 0.5 in a part that starts at
    // 0.4 and is 0.4 wide becomes 0.25.
    std::vector<QRectF> inPart;
    for (const QRectF &face : rest)
        inPart.emplace_back((face.x() - part.rect.x()) / part.rect.width(), (face.y() - part.rect.y()) / part.rect.height(),
                            face.width() / part.rect.width(), face.height() / part.rect.height());
    const auto described = describeIn(picture, inPart, eyesFound);
    for (size_t i = 0; i < restAt.size(); ++i)
        descriptors[restAt[i]] = described[i];
    return descriptors;
}

void FaceDescriber::keepChips(const QImage &upright, const QString &path, int rotation,
                              const std::vector<QRectF> &faces, const FaceAligner &aligner)
{
    const double W = upright.width(), H = upright.height();
    for (const QRectF &face : faces) {
        // The face and what its chip may reach around it, cut alone.
        const double widen = (FaceAligner::Margin + 0.05) * std::sqrt(face.width() * W * face.height() * H) + 2.0;
        // Rounded outward to whole pixels, then clipped, since a face near the border reaches past
        // the picture.
        const QRect part = QRectF(face.x() * W - widen, face.y() * H - widen, face.width() * W + 2 * widen,
                                  face.height() * H + 2 * widen)
                               .toAlignedRect()
                               .intersected(upright.rect());
        if (part.isEmpty())
            continue;
        const cv::Mat picture = WorkingImage::toBgr(upright.copy(part));
        // Relative to the corner of the clipped part, so a face keeps its place even where the
        // border cut the margin short.
        const cv::Rect2d pixels(face.x() * W - part.x(), face.y() * H - part.y(), face.width() * W, face.height() * H);
        FaceChipCache::Chip chip;
        chip.image = aligner.chip(picture, pixels, &chip.eyesFound);
        FaceChipCache::shared().put(path, rotation, face, chip);
    }
}

std::vector<std::optional<FaceDescriptor>> FaceDescriber::describeIn(const cv::Mat &upright,
                                                                     const std::vector<QRectF> &faces,
                                                                     int *eyesFound) const
{
    // Gets exactly one entry per face, in order, because describe matches the results to its faces
    // by index.
    std::vector<std::optional<FaceDescriptor>> descriptors;
    for (const QRectF &face : faces) {
        const cv::Rect2d pixels(face.x() * upright.cols, face.y() * upright.rows, face.width() * upright.cols,
                                face.height() * upright.rows);
        bool eyes = false;
        const cv::Mat chip = m_aligner.chip(upright, pixels, &eyes);
        if (eyes && eyesFound)
            ++*eyesFound;
        descriptors.push_back(chip.empty() ? std::nullopt : m_model.describe(chip));
    }
    return descriptors;
}
