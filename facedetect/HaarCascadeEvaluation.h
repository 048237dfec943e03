#pragma once

#include "HaarCascadeBinding.h"
#include "HaarError.h"

#include <opencv2/core/types.hpp>

// Decides whether the window at pt is accepted by a bound cascade. Answers 1 when accepted; 0 when stage 0
// rejects it (or a cascade whose stages form a tree rejects it); -i when stage i >= 1 rejects it; -1 when
// the window reaches the image's last two columns or rows, its grey-level standard deviation is below
// minStdDev, or a failure was reported (an unbound binding).
int kxRunHaarClassifierCascade(const HaarCascadeBinding *binding, cv::Point pt, int startStage, double minStdDev,
                               HaarError *error = nullptr);
