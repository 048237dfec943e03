#include "FaceAligner.h"

#include "HaarCascadeLoader.h"
#include "HaarObjectDetection.h"

#include <Bundle.h>

#include <opencv2/imgproc.hpp>

#include <QDebug>

#include <cmath>

// Measured on chips of the layout the network was trained on (faces of five people, eleven each): the mean of the
// detector's rectangle and of the eyes the eye cascade finds.
const FaceAligner::Geometry FaceAligner::Chip {4.8, -7.8, 135.8, 45.4, 99.2, 45.0};

namespace {

// The tilt of the eyes the descriptor network reads through unharmed (radians): it tells labelled faces turned
// by up to 8 degrees besides their own tilt apart without any turning.
constexpr double TiltTolerated = 10.0 * CV_PI / 180.0;

} // namespace

FaceAligner::FaceAligner(std::shared_ptr<const HaarCascade> eyeCascade)
    : m_eyes(std::move(eyeCascade))
{
}

QString FaceAligner::eyeCascadeName()
{
    return QStringLiteral("eye_size20_stumps");
}

const FaceAligner &FaceAligner::shared()
{
    static const FaceAligner aligner([] {
        const QString path = platform::Bundle::mainBundle().pathForResource(eyeCascadeName(), QStringLiteral("xml"),
                                                                            QStringLiteral("Classifiers"));
        QString error;
        auto cascade = path.isEmpty() ? nullptr : HaarCascadeLoader::load(path, &error);
        if (!cascade)
            qWarning().noquote() << "Face alignment: no eye cascade" << (path.isEmpty() ? eyeCascadeName() : error)
                                 << "- faces are placed by their rectangles";
        return cascade;
    }());
    return aligner;
}

std::optional<FaceAligner::Eyes> FaceAligner::findEyes(const cv::Mat &normalised) const
{
    if (!m_eyes)
        return std::nullopt;
    // The band of the face where eyes are: the upper part of the rectangle, a little beyond its sides.
    const double side = Chip.boxSide;
    const cv::Rect band = cv::Rect(int(Chip.boxX - 0.05 * side), int(Chip.boxY + 0.1 * side), int(1.1 * side),
                                   int(0.45 * side))
        & cv::Rect(0, 0, normalised.cols, normalised.rows);
    if (band.width < 40 || band.height < 20)
        return std::nullopt;
    const HaarCascade *cascades[] = {m_eyes.get()};
    const auto found = kxHaarDetectObjectsVerified(normalised(band), cascades, {}, 1.1, 0,
                                                   cv::Size(int(0.12 * side), int(0.12 * side)), 0.0);
    if (!found)
        return std::nullopt;
    // The strongest eye on each side of the middle, of a plausible size.
    const double middle = Chip.boxX + side / 2 - band.x;
    const WeightedRect *best[2] = {nullptr, nullptr};
    for (const WeightedRect &r : *found) {
        if (r.width > 0.4 * side || r.weight < 2)
            continue;
        const double cx = r.x + r.width / 2.0;
        const int which = cx < middle ? 0 : 1;
        if (std::abs(cx - middle) < 0.08 * side)
            continue;
        if (!best[which] || r.weight > best[which]->weight)
            best[which] = &r;
    }
    if (!best[0] || !best[1])
        return std::nullopt;
    const auto centre = [&band](const WeightedRect *r) {
        return cv::Point2d(band.x + r->x + r->width / 2.0, band.y + r->y + r->height / 2.0);
    };
    Eyes eyes {centre(best[0]), centre(best[1])};
    const cv::Point2d between = eyes.right - eyes.left;
    const double apart = std::hypot(between.x, between.y);
    const double expected = Chip.rightEyeX - Chip.leftEyeX;
    // Eyes of one face: about as far apart as the rectangle says, and not turned by more than 30 degrees.
    if (apart < 0.6 * expected || apart > 1.5 * expected || std::abs(between.y) > 0.58 * between.x)
        return std::nullopt;
    return eyes;
}

cv::Mat FaceAligner::chip(const cv::Mat &picture, const cv::Rect2d &face, bool *eyesFound) const
{
    if (eyesFound)
        *eyesFound = false;
    if (picture.empty() || !(face.width > 0) || !(face.height > 0))
        return {};
    // The face and a margin around it, scaled so that its rectangle is the chip's; what lies beyond the
    // picture repeats its edge.
    const double side = std::sqrt(face.width * face.height);
    const double scale = Chip.boxSide / side;
    const cv::Point2d centre(face.x + face.width / 2, face.y + face.height / 2);
    const double half = side * (0.5 + Margin);
    const cv::Rect want(int(std::floor(centre.x - half)), int(std::floor(centre.y - half)),
                        int(std::ceil(2 * half)) + 1, int(std::ceil(2 * half)) + 1);
    const cv::Rect inside = want & cv::Rect(0, 0, picture.cols, picture.rows);
    if (inside.empty())
        return {};
    cv::Mat region;
    cv::copyMakeBorder(picture(inside), region, inside.y - want.y, want.y + want.height - inside.y - inside.height,
                       inside.x - want.x, want.x + want.width - inside.x - inside.width, cv::BORDER_REPLICATE);
    cv::Mat normalised;
    const int normalisedSide = std::max(1, int(std::lround(want.width * scale)));
    cv::resize(region, normalised, cv::Size(normalisedSide, normalisedSide), 0, 0,
               scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    // In the scaled region the face's rectangle lies at `offset` from where the chip has it.
    const double realScale = double(normalisedSide) / want.width;
    const cv::Point2d boxCorner((centre.x - side / 2 - want.x) * realScale, (centre.y - side / 2 - want.y) * realScale);
    const cv::Point2d offset = boxCorner - cv::Point2d(Chip.boxX, Chip.boxY);

    cv::Mat shifted;
    // The eyes are looked for where the chip would show them.
    const cv::Mat shiftToChip = (cv::Mat_<double>(2, 3) << 1, 0, -offset.x, 0, 1, -offset.y);
    cv::warpAffine(normalised, shifted, shiftToChip, cv::Size(ChipSide, ChipSide), cv::INTER_LINEAR,
                   cv::BORDER_REPLICATE);
    const std::optional<Eyes> eyes = findEyes(shifted);
    if (eyesFound)
        *eyesFound = bool(eyes);
    const double tilt = eyes ? std::atan2(eyes->right.y - eyes->left.y, eyes->right.x - eyes->left.x) : 0.0;
    // The eye cascade's boxes move by a few pixels with the scale the picture was read at, so the eyes only level
    // a face tilted more than the network tolerates, and only by what lies beyond that: the chip of a face changes
    // smoothly with the eyes found, and the rectangle alone places and scales it.
    const double turn = std::copysign(std::max(0.0, std::abs(tilt) - TiltTolerated), tilt);
    if (turn == 0.0)
        return shifted;
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(float(Chip.boxX + Chip.boxSide / 2), float(Chip.boxY + Chip.boxSide / 2)),
                                        turn * 180.0 / CV_PI, 1.0);
    // The turn applied to the shifted chip's pixels (the scaled region's less the offset).
    m.at<double>(0, 2) -= m.at<double>(0, 0) * offset.x + m.at<double>(0, 1) * offset.y;
    m.at<double>(1, 2) -= m.at<double>(1, 0) * offset.x + m.at<double>(1, 1) * offset.y;
    cv::Mat chip;
    cv::warpAffine(normalised, chip, m, cv::Size(ChipSide, ChipSide), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return chip;
}
