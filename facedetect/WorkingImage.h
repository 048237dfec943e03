#pragma once

#include <opencv2/core/mat.hpp>

#include <QImage>
#include <QString>

// The small upright copy of a photo that faces are looked for in.
class WorkingImage
{
public:
    static constexpr int MaxSide = 640;

    // The picture file decoded upright (its EXIF orientation applied, then turned by the photo's rotation
    // code: n quarter turns clockwise) and scaled to at most maxSide pixels on its longer side (never
    // enlarged). Large pictures are decoded at a reduced size where the format allows it. A null image
    // when the file cannot be read.
    static QImage uprightImage(const QString &path, int rotation, int maxSide = MaxSide);

    // The image's pixels as 8-bit blue, green and red channels (alpha dropped).
    static cv::Mat toBgr(const QImage &image);
};
