#pragma once

#include "HaarCascade.h"

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <QString>

#include <memory>
#include <optional>

// Cuts the chip the face descriptor network reads out of a picture: 150 x 150 pixels, the face where the network
// expects it. The face's rectangle places and scales the chip, so a face gives the same chip whatever scale the
// picture was read at. The eyes, found by the same Haar machinery the detector uses with the stock eye cascade
// (of the same origin and licence as the face cascades) in the upper part of the face, turn a face tilted more
// than the network reads through.
class FaceAligner
{
public:
    static constexpr int ChipSide = 150;
    // How much of the picture around the face a chip is cut from, in the face's sides on every side: enough for
    // a chip whose face is turned by up to 45 degrees. Nothing beyond it is read.
    static constexpr double Margin = 1.0;

    // Where things sit in a chip, in chip pixels: the rectangle the detector finds on a face so placed, and the
    // centres of the eyes (as the eye cascade finds them) when the eyes are level.
    struct Geometry
    {
        double boxX, boxY, boxSide;
        double leftEyeX, rightEyeX, eyeY;
    };
    static const Geometry Chip;

    struct Eyes
    {
        cv::Point2d left, right; // as the picture shows them, left first
    };

    explicit FaceAligner(std::shared_ptr<const HaarCascade> eyeCascade);

    // The program's aligner: the eye cascade from the resources ("Classifiers"), loaded on first use. Without it
    // faces are placed by their rectangles.
    static const FaceAligner &shared();
    static QString eyeCascadeName();

    // The chip of the face whose rectangle (pixels of the picture, blue-green-red) is given; *eyesFound tells
    // whether the eyes were found. Empty for an empty picture or rectangle.
    cv::Mat chip(const cv::Mat &picture, const cv::Rect2d &face, bool *eyesFound = nullptr) const;

    // The eyes in a picture whose face rectangle is the chip's (Chip.box...), in its pixels; none when either
    // is missing or they are not where eyes of a face can be.
    std::optional<Eyes> findEyes(const cv::Mat &normalised) const;

private:
    std::shared_ptr<const HaarCascade> m_eyes;
};
