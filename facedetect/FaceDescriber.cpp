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
                                                                   const std::vector<QRectF> &faces) const
{
    const cv::Mat upright = WorkingImage::toBgr(WorkingImage::uprightImage(imagePath, rotation, decodeSide(faces)));
    if (upright.empty())
        return std::vector<std::optional<FaceDescriptor>>(faces.size());
    return describeIn(upright, faces);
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
