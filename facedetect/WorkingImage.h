#pragma once

#include <opencv2/core/mat.hpp>

#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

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
    // The same from a decode of the picture made already (its EXIF orientation applied, at least maxSide on its
    // longer side or whole): scaled as the decoder scales, then turned. Decoded at a reduced scale of the JPEG
    // decoder's own, it is pixel for pixel what uprightImage gives.
    static QImage uprightImage(const QImage &decoded, int rotation, int maxSide = MaxSide);

    // The part of the upright picture around some rectangles (unit coordinates of the upright picture), each
    // widened on every side by `margin` times the square root of its area in pixels, and where that part lies in
    // the whole upright picture (unit coordinates), at least at the scale of uprightImage with maxSide. A JPEG
    // stored upright is decoded in that part alone, at a half, a quarter or an eighth of its size where that
    // scale allows (so at most twice it); any other picture is decoded whole (where the format allows at a
    // reduced size) and the part cut from it. A null image when the file cannot be read.
    struct Part
    {
        QImage image;
        QRectF rect;
    };
    static Part uprightPart(const QString &path, int rotation, const std::vector<QRectF> &around, double margin,
                            int maxSide);

    // The image's pixels as 8-bit blue, green and red channels (alpha dropped).
    static cv::Mat toBgr(const QImage &image);
    // The grey image the detection scans (8-bit, one channel), as it makes it from toBgr's.
    static cv::Mat toGrey(const QImage &image);
};
