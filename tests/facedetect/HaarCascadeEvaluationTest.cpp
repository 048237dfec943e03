#include "HaarCascadeEvaluation.h"
#include "HaarObjectDetection.h"
#include "SyntheticCascades.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

HaarIntegralImages integralsOf(const cv::Mat &grey)
{
    HaarIntegralImages images;
    images.rows = grey.rows;
    images.cols = grey.cols;
    cv::integral(grey, images.sum, images.sqsum, images.tilted, CV_32S, CV_64F);
    return images;
}

// Evaluates a cascade at one window of a picture at the given scale.
int evaluate(const TrainedHaarCascade &trained, const cv::Mat &grey, cv::Point pt, double minStdDev = 0.0,
             int startStage = 0, double scale = 1.0)
{
    const auto cascade = synthetic::prepared(trained);
    EXPECT_TRUE(cascade);
    const HaarIntegralImages images = integralsOf(grey);
    HaarCascadeBinding binding(cascade.get());
    binding.setImages(images.sum, images.sqsum, images.tilted, scale);
    return kxRunHaarClassifierCascade(&binding, pt, startStage, minStdDev);
}

cv::Mat patternPicture(int size, int x, int y, int patternSize = 20)
{
    cv::Mat grey(size, size, CV_8UC1, cv::Scalar(128));
    synthetic::drawPattern(grey, x, y, patternSize);
    return grey;
}

} // namespace

TEST(HaarCascadeEvaluation, resultNamesTheRejectingStage)
{
    const cv::Mat picture = synthetic::noise(40, 40);
    struct Case
    {
        std::vector<bool> passes;
        int startStage;
        int expected;
    };
    const Case cases[] = {
        {{true, true, true, true, true, true}, 0, 1},       {{false, true, true, true, true, true}, 0, 0},
        {{true, false, true, true, true, true}, 0, -1},     {{true, true, true, true, true, false}, 0, -5},
        {{true, false, true, true, true, true}, 2, 1}, // stages before the start are not run
        {{false, false, false, false, false, false}, 6, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.passes) + " from " + std::to_string(c.startStage));
        EXPECT_EQ(evaluate(synthetic::constantCascade(c.passes), picture, {5, 5}, 0.0, c.startStage), c.expected);
    }
}

TEST(HaarCascadeEvaluation, windowsAtTheBorderAndFlatWindowsAreRefused)
{
    const TrainedHaarCascade accept = synthetic::constantCascade({true});
    const cv::Mat picture = synthetic::noise(40, 40);
    struct Case
    {
        cv::Point pt;
        double scale;
        int expected;
    };
    // The window may not reach the last two columns or rows of the picture.
    const Case cases[] = {{{18, 0}, 1.0, 1},  {{19, 0}, 1.0, -1}, {{0, 18}, 1.0, 1}, {{0, 19}, 1.0, -1},
                          {{-1, 0}, 1.0, -1}, {{0, -1}, 1.0, -1}, {{8, 8}, 1.5, 1},  {{9, 8}, 1.5, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pt << " at scale " << c.scale);
        EXPECT_EQ(evaluate(accept, picture, c.pt, 0.0, 0, c.scale), c.expected);
    }

    const cv::Mat flat(40, 40, CV_8UC1, cv::Scalar(77));
    EXPECT_EQ(evaluate(accept, flat, {5, 5}, 0.5), -1);
    EXPECT_EQ(evaluate(accept, flat, {5, 5}, 0.0), 1);
    EXPECT_EQ(evaluate(accept, picture, {5, 5}, 8.0), 1);
}

TEST(HaarCascadeEvaluation, bindingGeometryRoundsHalfToEven)
{
    const auto cascade = synthetic::prepared(synthetic::constantCascade({true}));
    const HaarIntegralImages images = integralsOf(synthetic::noise(80, 80));
    HaarCascadeBinding binding(cascade.get());
    struct Case
    {
        double scale;
        QSize window;
        double inverseArea;
    };
    // The normalisation window is (20 - 2) x scale on each side, rounded; 2.5 rounds down to 2 for the inset.
    const Case cases[] = {{1.0, {20, 20}, 1.0 / (18 * 18)},
                          {1.1, {22, 22}, 1.0 / (20 * 20)},
                          {1.25, {25, 25}, 1.0 / (22 * 22)},
                          {2.5, {50, 50}, 1.0 / (45 * 45)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        binding.setImages(images.sum, images.sqsum, images.tilted, c.scale);
        EXPECT_EQ(binding.realWindowSize(), c.window);
        EXPECT_DOUBLE_EQ(binding.inverseWindowArea(), c.inverseArea);
    }
}

TEST(HaarCascadeEvaluation, featureIsNormalisedByTheWindowsContrast)
{
    // For the exact pattern the bottom-minus-top difference is 1.2346 standard deviations of the
    // normalisation window, at any scale.
    EXPECT_EQ(evaluate(synthetic::patternCascade(1.23f), patternPicture(60, 20, 20), {20, 20}), 1);
    EXPECT_EQ(evaluate(synthetic::patternCascade(1.24f), patternPicture(60, 20, 20), {20, 20}), 0);
    EXPECT_EQ(evaluate(synthetic::patternCascade(1.23f), patternPicture(60, 10, 10, 40), {10, 10}, 0, 0, 2.0), 1);
    EXPECT_EQ(evaluate(synthetic::patternCascade(1.24f), patternPicture(60, 10, 10, 40), {10, 10}, 0, 0, 2.0), 0);
    // One pixel off, the window holds less of the pattern's contrast.
    EXPECT_EQ(evaluate(synthetic::patternCascade(1.2f), patternPicture(60, 20, 20), {21, 20}), 0);
    EXPECT_EQ(evaluate(synthetic::patternCascade(1.2f), patternPicture(60, 20, 20), {20, 21}), 0);
}

TEST(HaarCascadeEvaluation, nodeTreesFollowTheirLinksToTheLeaves)
{
    // Node 0 tests the pattern (left: leaf 0 = -1; right: node 1); node 1 asks whether the top is brighter
    // than the bottom (left: leaf 1 = 0.25; right: leaf 2 = 1).
    HaarNode pattern = synthetic::patternCascade(1.2f).stages[0].classifiers[0].nodes[0];
    pattern.left = 0;
    pattern.right = 1;
    HaarNode topBrighter;
    topBrighter.feature.rectCount = 2;
    topBrighter.feature.rect[0] = {0, 0, 20, 20, -1.0f};
    topBrighter.feature.rect[1] = {0, 0, 20, 10, 2.0f};
    topBrighter.threshold = 0.0f;
    topBrighter.left = -1;
    topBrighter.right = -2;
    auto cascadeWithThreshold = [&](float threshold) {
        TrainedHaarCascade t;
        t.windowSize = QSize(20, 20);
        TrainedHaarCascade::Stage stage;
        stage.threshold = threshold;
        stage.classifiers = {HaarClassifier {{pattern, topBrighter}, {-1.0f, 0.25f, 1.0f}}};
        t.stages.push_back(stage);
        return t;
    };
    const cv::Mat picture = patternPicture(60, 20, 20);
    EXPECT_EQ(evaluate(cascadeWithThreshold(0.2f), picture, {20, 20}), 1);
    EXPECT_EQ(evaluate(cascadeWithThreshold(0.5f), picture, {20, 20}), 0);
    EXPECT_EQ(evaluate(cascadeWithThreshold(-0.5f), synthetic::noise(60, 60), {20, 20}), 0);
}

TEST(HaarCascadeEvaluation, stagesOfATreeAreWalkedBySiblingsAndChildren)
{
    // Stage 0 and stage 2 are sibling roots; stage 1 is the child of stage 0.
    const cv::Mat picture = synthetic::noise(40, 40);
    struct Case
    {
        bool pass0, pass1, pass2;
        int expected;
    };
    const Case cases[] = {{true, true, false, 1},
                          {true, false, true, 1},
                          {true, false, false, 0},
                          {false, true, true, 1},
                          {false, true, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pass0 << c.pass1 << c.pass2);
        TrainedHaarCascade t = synthetic::constantCascade({c.pass0, c.pass1, c.pass2});
        t.stages[0].next = 2;
        t.stages[1].parent = 0;
        t.stages[2].parent = -1;
        EXPECT_EQ(evaluate(t, picture, {5, 5}), c.expected);
    }
}

TEST(HaarCascadeEvaluation, tiltedFeaturesReadTheTurnedIntegral)
{
    // A feature over two diamonds (rectangles turned by 45 degrees): the small central one against the one
    // that fills the window. A bright central diamond is accepted; a dark one on a bright ground is not.
    HaarNode node;
    node.feature.tilted = true;
    node.feature.rectCount = 2;
    node.feature.rect[0] = {10, 0, 10, 10, -1.0f};
    node.feature.rect[1] = {10, 5, 5, 5, 2.0f};
    node.left = 0;
    node.right = -1;
    TrainedHaarCascade t;
    t.windowSize = QSize(20, 20);
    TrainedHaarCascade::Stage stage;
    stage.classifiers = {HaarClassifier {{node}, {-1.0f, 1.0f}}};
    t.stages.push_back(stage);

    cv::Mat bright(40, 40, CV_8UC1, cv::Scalar(0));
    for (int v = 0; v < 20; ++v) {
        for (int u = 0; u < 20; ++u) {
            if (std::abs(u - 10) + std::abs(v - 10) <= 4)
                bright.at<uchar>(v + 5, u + 5) = 255;
        }
    }
    cv::Mat dark = 255 - bright;
    EXPECT_EQ(evaluate(t, bright, {5, 5}), 1);
    EXPECT_EQ(evaluate(t, dark, {5, 5}), 0);
}
