#include "HaarObjectDetection.h"
#include "SyntheticCascades.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

// Readable rectangles in failure messages.
void PrintTo(const WeightedRect &r, std::ostream *os)
{
    *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ", " << r.weight << "}";
}

namespace haar_object_detection_test {

using Rects = std::vector<WeightedRect>;

struct Scan
{
    using Cascades = std::vector<std::shared_ptr<const HaarCascade>>;
    Scan(Cascades d, Cascades v = {}, int f = 0, cv::Size m = {0, 0}, double sd = 0.0)
        : detection(std::move(d))
        , verification(std::move(v))
        , flags(f)
        , minSize(m)
        , minStdDev(sd)
    { }

    std::vector<std::shared_ptr<const HaarCascade>> detection;
    std::vector<std::shared_ptr<const HaarCascade>> verification;
    int flags = 0;
    cv::Size minSize {0, 0};
    double minStdDev = 0.0;

    std::optional<Rects> run(const cv::Mat &image, HaarError *error = nullptr) const
    {
        std::vector<const HaarCascade *> d, v;
        for (const auto &c : detection)
            d.push_back(c.get());
        for (const auto &c : verification)
            v.push_back(c.get());
        return kxHaarDetectObjectsVerified(image, d, v, 1.1, flags, minSize, minStdDev, error);
    }
};

std::shared_ptr<const HaarCascade> accepting(int stages = 1)
{
    return synthetic::prepared(synthetic::constantCascade(std::vector<bool>(size_t(stages), true)));
}

std::shared_ptr<const HaarCascade> rejecting()
{
    return synthetic::prepared(synthetic::constantCascade({false}));
}

HaarIntegralImages integralsOf(const cv::Mat &grey)
{
    HaarIntegralImages images;
    images.rows = grey.rows;
    images.cols = grey.cols;
    cv::integral(grey, images.sum, images.sqsum, CV_32S, CV_64F);
    return images;
}

// A cascade that accepts every window on a 34 x 34 picture scans two scales (20 and 22 pixels), every
// other column (a pass skips the next column) of every row two pixels apart: 28 + 18 hits, all in one group.
// Averaged with rounding: x = (2 x 240 + 46) / 92 = 5, y = (2 x 258 + 46) / 92 = 6, size (2 x 956 + 46) / 92 = 21.
TEST(HaarObjectDetection, hitGridOfAnAcceptingCascade)
{
    const cv::Mat picture = synthetic::noise(34, 34);
    struct Case
    {
        const char *what;
        Scan scan;
        Rects expected;
    };
    const Case cases[] = {
        {"one stage", {{accepting()}}, {{5, 6, 21, 21, 46.0}}},
        {"two passes", {{accepting(4)}}, {{5, 6, 21, 21, 46.0}}},
        {"last stage rejects", {{synthetic::prepared(synthetic::constantCascade({true, true, true, false}))}}, {}},
        {"second stage rejects", {{synthetic::prepared(synthetic::constantCascade({true, false, true}))}}, {}},
        // minSize exactly the base window scans it; one pixel more leaves only the 22-pixel scale (18 hits).
        {"minimum size 20", {{accepting()}, {}, 0, {20, 20}}, {{5, 6, 21, 21, 46.0}}},
        {"minimum size 21", {{accepting()}, {}, 0, {21, 20}}, {{4, 5, 22, 22, 18.0}}},
        // Each accepting verification cascade votes at the 9 positions around the rectangle.
        {"verified", {{accepting()}, {accepting(), rejecting(), accepting()}}, {{5, 6, 21, 21, 64.0}}},
        {"contrast gate", {{accepting()}, {}, 0, {0, 0}, 200.0}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HaarError error;
        const auto result = c.scan.run(picture, &error);
        ASSERT_TRUE(result) << error.toString().toStdString();
        EXPECT_EQ(*result, c.expected);
    }
}

TEST(HaarObjectDetection, picturesAndEdges)
{
    const Scan scan {{accepting()}};
    cv::Mat colour;
    cv::cvtColor(synthetic::noise(34, 34), colour, cv::COLOR_GRAY2BGR);
    EXPECT_EQ(scan.run(colour), scan.run(synthetic::noise(34, 34)));

    // Smaller than the window plus 10 pixels: no scale at all, an empty result and no failure.
    EXPECT_EQ(scan.run(synthetic::noise(29, 40)), Rects {});
    EXPECT_EQ(scan.run(synthetic::noise(40, 30)), Rects {});

    // Canny pruning skips windows whose centre holds no edge.
    const cv::Mat flat(34, 34, CV_8UC1, cv::Scalar(128));
    Scan pruning = scan;
    pruning.flags = KX_HAAR_DO_CANNY_PRUNING;
    EXPECT_EQ(scan.run(flat), (Rects {{5, 6, 21, 21, 46.0}}));
    EXPECT_EQ(pruning.run(flat), Rects {});
    EXPECT_EQ(pruning.run(synthetic::noise(34, 34)), (Rects {{5, 6, 21, 21, 46.0}}));
}

TEST(HaarObjectDetection, drawnPatternsGiveKnownHitsAndVotes)
{
    // Patterns at (40, 20) and (20, 60): each is found exactly once, in scan order, and the pattern cascade
    // used for verification accepts only the centre of the 3 x 3 grid (one pixel off it rejects).
    cv::Mat picture(100, 100, CV_8UC1, cv::Scalar(128));
    synthetic::drawPattern(picture, 40, 20);
    synthetic::drawPattern(picture, 20, 60);
    const auto pattern = synthetic::prepared(synthetic::patternCascade(1.2f));
    Scan scan {{pattern}, {pattern, accepting()}, KX_HAAR_DO_CANNY_PRUNING, {2, 2}, 8.0};
    cv::Mat colour;
    cv::cvtColor(picture, colour, cv::COLOR_GRAY2BGR);
    EXPECT_EQ(scan.run(colour), (Rects {{40, 20, 20, 20, 11.0}, {20, 60, 20, 20, 11.0}}));
}

TEST(HaarObjectDetection, verificationNearTheBorder)
{
    const HaarIntegralImages images = integralsOf(synthetic::noise(40, 40));
    const auto accept = accepting();
    const std::vector<const HaarCascade *> cascades {accept.get()};
    struct Case
    {
        WeightedRect rect;
        double weight;
    };
    // Positions are clamped into the picture; those the evaluation finds too close to the border add nothing.
    const Case cases[] = {
        {{0, 0, 20, 20, 1.0}, 10.0}, // -1 raised to 0: all nine positions vote
        {{10, 10, 20, 20, 1.0}, 10.0}, // inside
        {{18, 18, 20, 20, 1.0}, 5.0}, // 19 is too close to the border: 2 x 2 positions
        {{20, 20, 20, 20, 1.0}, 1.0}, // every position lowered to 20 or left at 19: none
        {{0, 0, 41, 41, 1.0}, 1.0}, // wider than the picture: no vote
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.rect));
        Rects rects {c.rect};
        kxVerifyDetections(rects, cascades, images);
        EXPECT_EQ(rects.front().weight, c.weight);
    }
}

TEST(HaarObjectDetection, mergingAveragesGroupsAndDropsInnerRectangles)
{
    struct Case
    {
        const char *what;
        Rects hits;
        Rects expected;
    };
    const Case cases[] = {
        {"rounded average", {{10, 0, 20, 20, 1}, {11, 0, 20, 20, 1}}, {{11, 0, 20, 20, 2}}},
        {"lone hit", {{7, 8, 20, 20, 1}}, {{7, 8, 20, 20, 1}}},
        {"apart by more than a fifth", {{0, 0, 20, 20, 1}, {5, 0, 20, 20, 1}}, {{0, 0, 20, 20, 1}, {5, 0, 20, 20, 1}}},
        // Similarity is tested both ways: b within a's margin joins even though a is not within b's.
        {"joined by one direction", {{0, 0, 20, 20, 1}, {5, 0, 24, 24, 1}}, {{3, 0, 22, 22, 2}}},
        // Groups are numbered by their first hit: the group of the hit at 100 comes first.
        {"group order",
         {{100, 0, 20, 20, 1}, {0, 0, 20, 20, 1}, {101, 0, 20, 20, 1}, {1, 0, 20, 20, 1}},
         {{101, 0, 20, 20, 2}, {1, 0, 20, 20, 2}}},
        // Groups of fewer than 3 hits lying within another (with a 20 % margin) go, whatever the other's
        // weight: here each lies within the other's margin, so both go.
        {"weak inner", {{0, 0, 40, 40, 1}, {0, 0, 40, 40, 1}, {4, 4, 30, 30, 1}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rects seq = c.hits;
        ASSERT_TRUE(kxMergeRects(seq, 1));
        EXPECT_EQ(seq, c.expected);
    }
}

TEST(HaarObjectDetection, innerFilterKeepsAWeakerRectangleOnlyWhenItIsStrongEnough)
{
    // Groups of chosen sizes, far enough apart not to merge, one inside the other.
    auto group = [](int x, int y, int size, int count) {
        return Rects(size_t(count), WeightedRect {x, y, size, size, 1});
    };
    auto concat = [](std::initializer_list<Rects> parts) {
        Rects all;
        for (const Rects &p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // A group of 4 inside a group of 5 goes (5 > max(3, 4)); inside a group of 4 it stays; a 2 always goes.
    Rects seq = concat({group(0, 0, 100, 5), group(30, 30, 20, 4)});
    kxMergeRects(seq, 1);
    EXPECT_EQ(seq, (Rects {{0, 0, 100, 100, 5}}));
    seq = concat({group(0, 0, 100, 4), group(30, 30, 20, 4)});
    kxMergeRects(seq, 1);
    EXPECT_EQ(seq, (Rects {{0, 0, 100, 100, 4}, {30, 30, 20, 20, 4}}));
    seq = concat({group(0, 0, 100, 1), group(30, 30, 20, 2)});
    kxMergeRects(seq, 1);
    EXPECT_EQ(seq, (Rects {{0, 0, 100, 100, 1}}));
}

TEST(HaarObjectDetection, similarityOfTwoHits)
{
    const WeightedRect a {100, 100, 20, 20, 1};
    struct Case
    {
        WeightedRect b;
        int expected;
    };
    const Case cases[] = {{{104, 96, 20, 20, 1}, 1},  {{105, 100, 20, 20, 1}, 0}, {{100, 95, 20, 20, 1}, 0},
                          {{100, 100, 24, 24, 1}, 1}, {{100, 100, 25, 25, 1}, 0}, {{100, 100, 17, 17, 1}, 1},
                          {{100, 100, 16, 16, 1}, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.b));
        EXPECT_EQ(is_equal_detection_simple(a, c.b), c.expected);
    }
}

TEST(HaarObjectDetection, screens)
{
    struct Case
    {
        const char *what;
        Rects input;
        Rects expected;
    };
    const Case contained[] = {
        {"heavier stays", {{10, 10, 20, 20, 13}, {0, 0, 50, 50, 15}}, {{0, 0, 50, 50, 15}}},
        {"heavier inner stays", {{0, 0, 50, 50, 13}, {10, 10, 20, 20, 15}}, {{10, 10, 20, 20, 15}}},
        {"equal weights: the wider", {{10, 10, 20, 20, 14}, {0, 0, 50, 50, 14}}, {{0, 0, 50, 50, 14}}},
        {"equal weights and widths: the earlier", {{0, 0, 20, 20, 14}, {0, 0, 20, 20, 14}}, {{0, 0, 20, 20, 14}}},
        {"touching edges count as inside", {{30, 30, 20, 20, 20}, {0, 0, 50, 50, 15}}, {{30, 30, 20, 20, 20}}},
        {"overlap is not containment",
         {{0, 0, 20, 20, 12}, {10, 10, 20, 20, 15}},
         {{0, 0, 20, 20, 12}, {10, 10, 20, 20, 15}}},
        // The middle one is beaten by the outer but still beats the inner.
        {"flags over the unchanged list",
         {{0, 0, 100, 100, 20}, {10, 10, 50, 50, 15}, {20, 20, 10, 10, 13}},
         {{0, 0, 100, 100, 20}}},
    };
    for (const Case &c : contained) {
        SCOPED_TRACE(c.what);
        Rects seq = c.input;
        kxScreenDetectionContained(seq);
        EXPECT_EQ(seq, c.expected);
    }
    Rects seq {{0, 0, 1, 1, 12.0}, {0, 0, 1, 1, 11.0}, {0, 0, 1, 1, 11.999}, {0, 0, 1, 1, 40.0}};
    kxScreenDetectionConfidences(seq, 12.0);
    EXPECT_EQ(seq, (Rects {{0, 0, 1, 1, 12.0}, {0, 0, 1, 1, 40.0}}));
}

TEST(HaarObjectDetection, failuresAreReportedNotThrown)
{
    const auto accept = accepting();
    struct Case
    {
        const char *what;
        std::vector<const HaarCascade *> detection;
        cv::Mat image;
        double scaleFactor;
        QString message;
    };
    HaarCascade unsigned_ = *accept;
    unsigned_.flags = 0;
    const Case cases[] = {
        {"null cascade", {nullptr}, synthetic::noise(40, 40), 1.1, QStringLiteral("Invalid classifier cascade")},
        {"no signature", {&unsigned_}, synthetic::noise(40, 40), 1.1, QStringLiteral("Invalid classifier cascade")},
        {"16-bit picture",
         {accept.get()},
         cv::Mat(40, 40, CV_16UC1, cv::Scalar(0)),
         1.1,
         QStringLiteral("Only 8-bit images are supported")},
        {"no picture", {accept.get()}, cv::Mat(), 1.1, QStringLiteral("Inner function failed.")},
        {"two channels",
         {accept.get()},
         cv::Mat(40, 40, CV_8UC2, cv::Scalar(0)),
         1.1,
         QStringLiteral("Inner function failed.")},
        {"scale that never grows",
         {accept.get()},
         synthetic::noise(40, 40),
         1.0,
         QStringLiteral("Scale factor must be above 1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HaarError error;
        EXPECT_FALSE(kxHaarDetectObjectsVerified(c.image, c.detection, {}, c.scaleFactor, 0, {0, 0}, 0.0, &error));
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.function, QStringLiteral("kxHaarDetectObjects"));
        EXPECT_EQ(error.file, QStringLiteral("HaarObjectDetection"));
        EXPECT_NE(error.status, 0);
    }
}

} // namespace haar_object_detection_test
