#include "SyntheticCascades.h"

#include <opencv2/core.hpp>

namespace synthetic {

HaarClassifier constantClassifier(float leaf, QSize window)
{
    HaarNode node;
    node.feature.rectCount = 2;
    node.feature.rect[0] = {0, 0, window.width(), window.height(), -1.0f};
    node.feature.rect[1] = {0, 0, window.width(), window.height() / 2, 2.0f};
    node.left = 0;
    node.right = -1;
    return {{node}, {leaf, leaf}};
}

TrainedHaarCascade constantCascade(const std::vector<bool> &passes, QSize window)
{
    TrainedHaarCascade t;
    t.windowSize = window;
    for (bool pass : passes) {
        TrainedHaarCascade::Stage stage;
        stage.threshold = 0.0f;
        stage.parent = int(t.stages.size()) - 1;
        stage.classifiers = {constantClassifier(pass ? 1.0f : -1.0f, window)};
        t.stages.push_back(stage);
    }
    return t;
}

TrainedHaarCascade patternCascade(float ratio)
{
    // -whole + 2 x bottom = bottom - top. Prepared, the weights become 2/A for the bottom half and -1/A for
    // the whole window (A the normalisation area), so the feature is (bottom - top) / A, compared with
    // ratio x sd.
    HaarNode node;
    node.feature.rectCount = 2;
    node.feature.rect[0] = {0, 0, 20, 20, -1.0f};
    node.feature.rect[1] = {0, 10, 20, 10, 2.0f};
    node.threshold = ratio;
    node.left = 0;
    node.right = -1;
    TrainedHaarCascade t;
    t.windowSize = QSize(20, 20);
    TrainedHaarCascade::Stage stage;
    stage.threshold = 0.0f;
    stage.classifiers = {HaarClassifier {{node}, {-1.0f, 1.0f}}};
    t.stages.push_back(stage);
    return t;
}

std::shared_ptr<const HaarCascade> prepared(const TrainedHaarCascade &trained)
{
    auto cascade = std::make_shared<HaarCascade>();
    QString error;
    if (!HaarCascade::prepare(trained, cascade.get(), &error))
        return nullptr;
    return cascade;
}

void drawPattern(cv::Mat &grey, int x, int y, int size)
{
    grey(cv::Rect(x, y, size, size / 2)).setTo(0);
    grey(cv::Rect(x, y + size / 2, size, size - size / 2)).setTo(255);
}

cv::Mat noise(int rows, int cols)
{
    cv::Mat m(rows, cols, CV_8UC1);
    cv::RNG rng(12345);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

} // namespace synthetic
