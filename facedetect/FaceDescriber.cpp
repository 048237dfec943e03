#include "FaceDescriber.h"

#include "WorkingImage.h"

#include <algorithm>
#include <cmath>

FaceDescriber::FaceDescriber(const FaceDescriptorModel &model, const FaceAligner &aligner)
    : m_model(model)
    , m_aligner(aligner)
{
}

QByteArray FaceDescriber::name() const
{
    return m_model.digest() + " align-" + QByteArray::number(AlignmentVersion);
}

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
    // Only the part of the picture around the faces that their chips are cut from.
    const WorkingImage::Part part
        = WorkingImage::uprightPart(imagePath, rotation, faces, FaceAligner::Margin + 0.05, decodeSide(faces));
    const cv::Mat picture = WorkingImage::toBgr(part.image);
    if (picture.empty() || part.rect.isEmpty())
        return std::vector<std::optional<FaceDescriptor>>(faces.size());
    std::vector<QRectF> inPart;
    for (const QRectF &face : faces)
        inPart.emplace_back((face.x() - part.rect.x()) / part.rect.width(), (face.y() - part.rect.y()) / part.rect.height(),
                            face.width() / part.rect.width(), face.height() / part.rect.height());
    return describeIn(picture, inPart, eyesFound);
}

std::vector<std::optional<FaceDescriptor>> FaceDescriber::describeIn(const cv::Mat &upright,
                                                                     const std::vector<QRectF> &faces,
                                                                     int *eyesFound) const
{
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
