#pragma once

#include "FaceAligner.h"
#include "FaceDescriptorModel.h"

#include <opencv2/core/mat.hpp>

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

// Describes the faces of one photo as the program does: the picture decoded upright at a size where its smallest
// face is large enough for a chip, each face aligned (FaceAligner) and run through the network.
class FaceDescriber
{
public:
    FaceDescriber(const FaceDescriptorModel &model, const FaceAligner &aligner);

    // What made the descriptors: the network's SHA-256 and the alignment's version. Descriptors of another
    // name are not comparable with these.
    QByteArray name() const;

    // One descriptor per face rectangle (unit coordinates of the photo as shown); none for a face that could not
    // be described, and none at all when the picture cannot be read. A face whose chip FaceChipCache keeps is
    // described from it; for the others only the part of the picture around the faces is read where the format
    // allows it. *eyesFound counts the chips the eyes placed. Any thread.
    std::vector<std::optional<FaceDescriptor>> describe(const QString &imagePath, int rotation,
                                                        const std::vector<QRectF> &faces,
                                                        int *eyesFound = nullptr) const;
    // The same in a picture already decoded upright (blue-green-red).
    std::vector<std::optional<FaceDescriptor>> describeIn(const cv::Mat &upright, const std::vector<QRectF> &faces,
                                                          int *eyesFound = nullptr) const;

    // Keeps in FaceChipCache the chips of faces in a decode of their picture made already (upright, its rotation
    // applied, at least decodeSide on its longer side), for describe to take.
    static void keepChips(const QImage &upright, const QString &path, int rotation, const std::vector<QRectF> &faces,
                          const FaceAligner &aligner);

    // The longer side the picture is decoded at for these faces: a face's rectangle gets at least about
    // FaceSidePixels pixels, within the bounds below.
    static int decodeSide(const std::vector<QRectF> &faces);
    static constexpr int FaceSidePixels = 110;
    static constexpr int LeastSide = 640;
    static constexpr int MostSide = 4096;
    // Changes whenever the alignment places chips differently.
    static constexpr int AlignmentVersion = 2;

private:
    const FaceDescriptorModel &m_model;
    const FaceAligner &m_aligner;
};
