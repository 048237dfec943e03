#pragma once

#include "HaarCascade.h"

#include <opencv2/core/mat.hpp>

#include <memory>
#include <vector>

// Cascades built in code for exact tests, and the pictures they are meant for.
namespace synthetic {

// A stump whose two leaves are equal, so its stage passes or fails whatever the window holds.
HaarClassifier constantClassifier(float leaf, QSize window = QSize(20, 20));

// A plain chain of stages; stage i passes when passes[i] is true (leaves 1 against threshold 0).
TrainedHaarCascade constantCascade(const std::vector<bool> &passes, QSize window = QSize(20, 20));

// A 20 x 20 cascade of one stump that accepts a window whose bottom half is brighter than its top half
// by at least ratio standard deviations: (bottom sum - top sum) / (area of the normalisation window x sd).
TrainedHaarCascade patternCascade(float ratio);

std::shared_ptr<const HaarCascade> prepared(const TrainedHaarCascade &trained);

// The pattern: a size x size square whose top half is black and bottom half white.
void drawPattern(cv::Mat &grey, int x, int y, int size = 20);

// Reproducible noise of one channel.
cv::Mat noise(int rows, int cols);

} // namespace synthetic
