/*
 * Slides each detection cascade over the integral images of a grey picture at growing window sizes
 * and turns the hits into weighted rectangles. Control runs through the checks, the integrals, the
 * scan, the merging and the verification, in that order. The detection cascades add to one hit
 * list, so a merged group can mix hits of different cascades and scales. Merging has to precede
 * verification because it replaces weights with group sizes and would discard votes. A binding is
 * given the images and a factor before windows are run on it. The scan does not call the two
 * screening functions.
 */
#include "HaarObjectDetection.h"

#include "HaarCascadeBinding.h"
#include "HaarCascadeEvaluation.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

const char *const DetectFunction = "kxHaarDetectObjects";
const char *const MergeFunction = "mergeRects";

// Half to even.
int roundEven(double v)
{
    // lrint follows the current rounding mode, which by default takes 2.5 to 2 and 3.5 to 4.
    return int(std::lrint(v));
}

bool checkCascades(std::span<const HaarCascade *const> cascades, HaarError *error)
{
    // An empty list passes; a scan without detection cascades then gives an empty result, not a
    // failure.
    for (const HaarCascade *c : cascades) {
        // The null test has to come first, as hasSignature() is called through the pointer. The
        // status tells the two cases apart.
        if (!c || !c->hasSignature()) {
            KX_HAAR_ERROR(error, c ? cv::Error::StsBadArg : cv::Error::StsNullPtr, DetectFunction,
                          QStringLiteral("Invalid classifier cascade"));
            return false;
        }
    }
    return true;
}

bool checkImage(const cv::Mat &image, HaarError *error)
{
    if (image.empty() || image.dims != 2) {
        KX_HAAR_ERROR(error, cv::Error::StsBackTrace, DetectFunction, QStringLiteral("Inner function failed."));
        return false;
    }
    if (image.depth() != CV_8U) {
        KX_HAAR_ERROR(error, cv::Error::StsUnsupportedFormat, DetectFunction,
                      QStringLiteral("Only 8-bit images are supported"));
        return false;
    }
    return true;
}

// The gate built for the whole scan carries just edgeSum; scanCascade makes a copy for each scale
// and sets the centre there.
struct CannyGate
{
    // Integral of the Canny edge image, one row and one column larger than the picture.
    cv::Mat edgeSum;
    cv::Rect centre; // the central 70 % of the window
};

// Skips windows whose centre holds no edge at all (an edge pixel counts 255) or is nearly black.
bool passesCanny(const CannyGate &gate, const cv::Mat &sum, int x, int y)
{
    // Right and bottom are exclusive. The extra row and column of the integral images keep these
    // indices valid for a window that touches the picture's edge.
    const int left = x + gate.centre.x, top = y + gate.centre.y;
    const int right = left + gate.centre.width, bottom = top + gate.centre.height;
    auto rectSum = [&](const cv::Mat &m) {
        return m.at<int>(top, left) - m.at<int>(top, right) - m.at<int>(bottom, left) + m.at<int>(bottom, right);
    };
    // Both limits are totals over the centre, not means, so they stay the same at every scale. One
    // edge pixel gives 255 and passes the first.
    return rectSum(gate.edgeSum) >= 100 && rectSum(sum) >= 20;
}

// Every window of one scale, in one or two passes: with two passes the first runs the first two stages
// everywhere and marks the windows that pass, the second runs the remaining stages on the marks only.
void scanScale(HaarCascadeBinding &binding, const HaarIntegralImages &images, const CannyGate *canny, double factor,
               cv::Size window, double minStdDev, cv::Mat &mask, std::vector<WeightedRect> &hits)
{
    const HaarCascade &cascade = *binding.cascade();
    // Tree cascades and cascades of one or two stages are run whole in a single pass.
    const bool twoPasses = cascade.stageCount() > 2 && !cascade.isTree;
    const int passes = twoPasses ? 2 : 1;
    // Positions grow with the window but lie at least 2 pixels apart, so different columns get
    // different x and do not share a mark.
    const double step = std::max(factor, 2.0);
    // Rounding adds at most half a step, so the last window still fits: 100 rows, window height 24
    // and step 2 give 38 rows, the last at y = 74, ending at 98.
    const int rowCount = roundEven((images.rows - window.height) / step);
    const int columnCount = roundEven((images.cols - window.width) / step);
    kxSetImagesForHaarClassifierCascade(binding, images.sum, images.sqsum, images.tilted, factor);
    // The mask is shared by all scales and cascades, so marks left by an earlier scan would let
    // the second pass accept windows that its own first pass had not passed.
    mask.setTo(0);
    binding.setActiveStageCount(twoPasses ? 2 : cascade.stageCount());
    int startStage = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (int i = 0; i < rowCount; ++i) {
            const int y = roundEven(i * step);
            uchar *maskRow = mask.ptr<uchar>(y);
            // The second pass leaves s at 1 and looks at every column; the first sets it anew for
            // each window.
            int s = 1;
            for (int j = 0; j < columnCount; j += s) {
                const int x = roundEven(j * step);
                if (pass == 0) {
                    // By default the next column is skipped, also after the Canny gate rejects a
                    // window. A negative result below sets the stride back to 1, so the neighbour
                    // is tested; a zero or positive result keeps the skip.
                    s = 2;
                    if (canny && !passesCanny(*canny, images.sum, x, y))
                        continue;
                    const int result = kxRunHaarClassifierCascade(&binding, cv::Point(x, y), 0, minStdDev);
                    if (result > 0) {
                        if (passes > 1)
                            maskRow[x] = 1;
                        else
                            hits.push_back({x, y, window.width, window.height, 1.0});
                    }
                    if (result < 0)
                        s = 1;
                } else if (maskRow[x]) {
                    if (kxRunHaarClassifierCascade(&binding, cv::Point(x, y), startStage, minStdDev) > 0)
                        hits.push_back({x, y, window.width, window.height, 1.0});
                    else
                        maskRow[x] = 0;
                }
            }
        }
        // Read before the count is raised: after a two-stage first pass this gives 2, so the
        // second pass resumes behind the stages already run.
        startStage = binding.activeStageCount();
        binding.setActiveStageCount(cascade.stageCount());
    }
}

void scanCascade(const HaarCascade *cascade, const HaarIntegralImages &images, const CannyGate *canny,
                 double scaleFactor, cv::Size minSize, double minStdDev, cv::Mat &mask, std::vector<WeightedRect> &hits)
{
    HaarCascadeBinding binding(cascade);
    const int w0 = cascade->windowSize.width(), h0 = cascade->windowSize.height();
    // The window must stay more than 10 pixels smaller than the picture both ways: a 24 pixel wide
    // cascade is not run on a picture 34 pixels wide. The loop ends because the caller has checked
    // that scaleFactor is above 1.
    for (double factor = 1.0; factor * w0 < images.cols - 10 && factor * h0 < images.rows - 10; factor *= scaleFactor) {
        const cv::Size window(roundEven(w0 * factor), roundEven(h0 * factor));
        // Larger factors may still reach the minimum size, so the loop goes on.
        if (window.width < minSize.width || window.height < minSize.height)
            continue;
        CannyGate *gate = nullptr;
        CannyGate scaled;
        if (canny) {
            scaled.edgeSum = canny->edgeSum;
            // For a 24 x 24 window the margin is 3.6, rounded to 4, and the side 16.8, rounded to
            // 17.
            scaled.centre = cv::Rect(roundEven(window.width * 0.15), roundEven(window.height * 0.15),
                                     roundEven(window.width * 0.7), roundEven(window.height * 0.7));
            gate = &scaled;
        }
        scanScale(binding, images, gate, factor, window, minStdDev, mask, hits);
    }
}

// Union-find over the rectangles; classes are numbered in the order of their first element.
std::vector<int> partition(const std::vector<WeightedRect> &rects, int *classCount)
{
    const size_t n = rects.size();
    std::vector<size_t> parent(n);
    std::iota(parent.begin(), parent.end(), size_t(0));
    auto find = [&](size_t i) {
        // Each step also points the element at its grandparent, which shortens later walks.
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (size_t i = 0; i < n; ++i) {
        // Both orders of a pair are tried since the similarity is not symmetric. Similarity also
        // chains: if A matches B and B matches C, all three share a class even when A and C do not
        // match. The cost grows with the square of the number of hits.
        for (size_t j = 0; j < n; ++j) {
            if (i == j)
                continue;
            const size_t ri = find(i), rj = find(j);
            // The smaller index becomes the root, so a class's root is its first element.
            if (ri != rj && is_equal_detection_simple(rects[i], rects[j]))
                parent[std::max(ri, rj)] = std::min(ri, rj);
        }
    }
    std::vector<int> classOfRoot(n, -1);
    std::vector<int> labels(n);
    int count = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t root = find(i);
        if (classOfRoot[root] < 0)
            classOfRoot[root] = count++;
        labels[i] = classOfRoot[root];
    }
    *classCount = count;
    return labels;
}

// Tells whether r1 lies within r2 grown by a fifth of r2's width on each side; the vertical margin
// is taken from the width too.
bool withinWithMargin(const WeightedRect &r1, const WeightedRect &r2)
{
    const int d = roundEven(r2.width * 0.2);
    return r1.x >= r2.x - d && r1.y >= r2.y - d && r1.x + r1.width <= r2.x + r2.width + d
        && r1.y + r1.height <= r2.y + r2.height + d;
}

// Shared edges count as contained, so two identical rectangles contain each other.
bool contains(const WeightedRect &outer, const WeightedRect &inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width
        && inner.y + inner.height <= outer.y + outer.height;
}

void verifyWithCascade(std::vector<WeightedRect> &rects, const HaarCascade *cascade, const HaarIntegralImages &images)
{
    HaarCascadeBinding binding(cascade);
    const int v0w = cascade->windowSize.width(), v0h = cascade->windowSize.height();
    for (WeightedRect &r : rects) {
        const float cx = float(r.x) + float(r.width) * 0.5f;
        const float cy = float(r.y) + float(r.height) * 0.5f;
        // The scale comes from the width alone, and the height follows the cascade's own
        // proportions. A 60 pixel wide rectangle and a 24 pixel wide cascade give 2.5.
        const double factor = double(r.width) / v0w;
        const int ww = int(v0w * factor), wh = int(factor * v0h);
        // A window larger than the picture would make the upper limits of the clamping below
        // negative. Such a rectangle keeps its weight and gets no votes from this cascade.
        if (ww <= 0 || wh <= 0 || ww > images.cols || wh > images.rows)
            continue;
        // Needed for each rectangle, as the factor differs from one to the next.
        kxSetImagesForHaarClassifierCascade(binding, images.sum, images.sqsum, images.tilted, factor);
        const double x0 = double(cx) + double(float(ww) * -0.5f);
        const double y0 = double(cy) + double(float(wh) * -0.5f);
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                // Grid positions lie one cascade pixel apart, scaled: at factor 2.5 the offsets
                // are -2.5, 0 and 2.5 before rounding.
                int x = roundEven(x0 + factor * dx), y = roundEven(y0 + factor * dy);
                // Near a border several grid positions can be moved to the same place, and each
                // still votes.
                x = std::min(std::max(x, 0), images.cols - ww);
                y = std::min(std::max(y, 0), images.rows - wh);
                // One cascade can add up to 9 votes. The deviation limit here is 0, not the scan's
                // minStdDev.
                if (kxRunHaarClassifierCascade(&binding, cv::Point(x, y), 0, 0.0) > 0)
                    r.weight += 1.0;
            }
        }
    }
}

HaarIntegralImages integrals(const cv::Mat &grey, bool withTilted)
{
    HaarIntegralImages images;
    images.rows = grey.rows;
    images.cols = grey.cols;
    // The tilted integral is computed just when a detection or verification cascade has tilted
    // features.
    if (withTilted)
        cv::integral(grey, images.sum, images.sqsum, images.tilted, CV_32S, CV_64F);
    else
        cv::integral(grey, images.sum, images.sqsum, CV_32S, CV_64F);
    return images;
}

bool anyTilted(std::span<const HaarCascade *const> a, std::span<const HaarCascade *const> b)
{
    auto tilted = [](const HaarCascade *c) { return c->hasTiltedFeatures; };
    return std::any_of(a.begin(), a.end(), tilted) || std::any_of(b.begin(), b.end(), tilted);
}

} // namespace

int is_equal_detection_simple(const WeightedRect &a, const WeightedRect &b, void *)
{
    // With a.width 100, b's corner may be up to 20 pixels away on each axis and b.width may run
    // from 83 (99.6 rounds to 100) to 120. Heights are not compared.
    const int d = roundEven(a.width * 0.2);
    return b.x <= a.x + d && b.x >= a.x - d && b.y <= a.y + d && b.y >= a.y - d && b.width <= roundEven(a.width * 1.2)
        && roundEven(b.width * 1.2) >= a.width;
}

bool kxMergeRects(std::vector<WeightedRect> &sequence, int minNeighbours, HaarError *error)
{
    struct Accumulator
    {
        qint64 x = 0, y = 0, width = 0, height = 0;
        double weight = 0.0;
    };
    try {
        int classCount = 0;
        const std::vector<int> labels = partition(sequence, &classCount);
        std::vector<Accumulator> acc(size_t(classCount) + 1);
        for (size_t i = 0; i < sequence.size(); ++i) {
            Accumulator &a = acc[size_t(labels[i])];
            a.x += sequence[i].x;
            a.y += sequence[i].y;
            a.width += sequence[i].width;
            a.height += sequence[i].height;
            // Counts members; the weights the rectangles came with are ignored.
            a.weight += 1.0;
        }
        // With 0 or less the input rectangles stay, and the merged ones are appended after them.
        if (minNeighbours > 0)
            sequence.clear();
        std::vector<WeightedRect> merged;
        for (int c = 0; c < classCount; ++c) {
            const Accumulator &a = acc[size_t(c)];
            const qint64 k = qint64(a.weight);
            if (k < minNeighbours)
                continue;
            // Rounds the mean of non-negative values half up in whole numbers: sum 5 over 2
            // members gives (10 + 2) / 4 = 3. Every class has a member, so k is at least 1.
            auto average = [k](qint64 sum) { return int((2 * sum + k) / (2 * k)); };
            merged.push_back({average(a.x), average(a.y), average(a.width), average(a.height), a.weight});
        }
        // A weak rectangle, or one lying within a clearly stronger one, is a side effect of the stronger.
        for (size_t i = 0; i < merged.size(); ++i) {
            const WeightedRect &r1 = merged[i];
            bool dropped = false;
            for (size_t j = 0; j < merged.size() && !dropped; ++j) {
                const WeightedRect &r2 = merged[j];
                // Weight 5 within weight 6 is dropped; weight 3 within weight 3 stays, as 3 is not
                // above 3. Weight 2 is dropped within any other rectangle, whatever that one's
                // weight.
                dropped
                    = i != j && withinWithMargin(r1, r2) && (r2.weight > std::max(3.0, r1.weight) || r1.weight < 3.0);
            }
            if (!dropped)
                sequence.push_back(r1);
        }
        return true;
    } catch (const std::bad_alloc &) {
        KX_HAAR_ERROR(error, cv::Error::StsBackTrace, MergeFunction, QStringLiteral("Inner function failed."));
        return false;
    }
}

void kxVerifyDetections(std::vector<WeightedRect> &rects, std::span<const HaarCascade *const> verificationCascades,
                        const HaarIntegralImages &images)
{
    for (const HaarCascade *cascade : verificationCascades)
        verifyWithCascade(rects, cascade, images);
}

std::optional<std::vector<WeightedRect>>
kxHaarDetectObjectsVerified(const cv::Mat &image, std::span<const HaarCascade *const> detectionCascades,
                            std::span<const HaarCascade *const> verificationCascades, double scaleFactor, int flags,
                            cv::Size minSize, double minStdDev, HaarError *error)
{
    if (!checkCascades(detectionCascades, error) || !checkCascades(verificationCascades, error)
        || !checkImage(image, error))
        return std::nullopt;
    // The negated form also refuses NaN, for which every comparison is false.
    if (!(scaleFactor > 1.0)) {
        // Scales would never grow and the scan would not end.
        KX_HAAR_ERROR(error, cv::Error::StsBadArg, DetectFunction, QStringLiteral("Scale factor must be above 1"));
        return std::nullopt;
    }
    try {
        // Shares the caller's pixels; the conversion below writes to a new buffer, as its result
        // has another type, and leaves the caller's image alone.
        cv::Mat grey = image;
        if (image.channels() > 1)
            cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
        const HaarIntegralImages images = integrals(grey, anyTilted(detectionCascades, verificationCascades));
        CannyGate canny;
        const bool pruning = flags & KX_HAAR_DO_CANNY_PRUNING;
        if (pruning) {
            cv::Mat edges;
            cv::Canny(grey, edges, 0, 50, 3);
            cv::integral(edges, canny.edgeSum, CV_32S);
        }
        cv::Mat mask(grey.rows, grey.cols, CV_8UC1);
        std::vector<WeightedRect> hits;
        for (const HaarCascade *cascade : detectionCascades)
            scanCascade(cascade, images, pruning ? &canny : nullptr, scaleFactor, minSize, minStdDev, mask, hits);
        // A minimum of 1 keeps even single hits as groups; they can still be dropped for lying
        // within another rectangle.
        if (!kxMergeRects(hits, 1, error))
            return std::nullopt;
        kxVerifyDetections(hits, verificationCascades, images);
        return hits;
    } catch (const cv::Exception &) {
        KX_HAAR_ERROR(error, cv::Error::StsBackTrace, DetectFunction, QStringLiteral("Inner function failed."));
    } catch (const std::bad_alloc &) {
        KX_HAAR_ERROR(error, cv::Error::StsBackTrace, DetectFunction, QStringLiteral("Inner function failed."));
    }
    return std::nullopt;
}

void kxScreenDetectionContained(std::vector<WeightedRect> &sequence)
{
    const size_t n = sequence.size();
    // Rectangles are flagged first and erased afterwards, so one that is already flagged can still
    // flag others, and the outcome does not depend on erasures midway.
    std::vector<bool> flagged(n, false);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const WeightedRect &a = sequence[i], &b = sequence[j];
            if (!contains(a, b) && !contains(b, a))
                continue;
            if (b.weight > a.weight)
                flagged[i] = true;
            else if (b.weight < a.weight)
                flagged[j] = true;
            else if (a.width >= b.width)
                flagged[j] = true;
            else
                flagged[i] = true;
        }
    }
    // Going backwards keeps the indices still to be visited in line with their flags.
    for (size_t i = n; i-- > 0;) {
        if (flagged[i])
            sequence.erase(sequence.begin() + std::ptrdiff_t(i));
    }
}

void kxScreenDetectionConfidences(std::vector<WeightedRect> &sequence, double threshold)
{
    for (size_t i = sequence.size(); i-- > 0;) {
        // A weight equal to the threshold stays.
        if (sequence[i].weight < threshold)
            sequence.erase(sequence.begin() + std::ptrdiff_t(i));
    }
}
