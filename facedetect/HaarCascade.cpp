/*
 * Turns a cascade as read from a file into the form the scan evaluates, and refuses it if a size,
 * number or link is out of bounds. The checks go from the window size down through stages,
 * classifiers and nodes to the rectangles and end with the links between stages; each returns an
 * empty string or the reason for refusal, and the first reason stops the walk. Only then are the
 * stages copied, their thresholds lowered and the child links and summary flags worked out. The
 * evaluation indexes nodes, leaves and stages without bounds checks, so it relies on what is
 * established here.
 */
#include "HaarCascade.h"

#include <cfloat>
#include <cmath>

namespace {

// Bounds that no trained cascade comes near; they keep a hostile file from asking for absurd memory.
constexpr int MaxWindowSide = 1024;
constexpr int MaxStages = 1000;
constexpr int MaxClassifiersPerStage = 100000;
constexpr int MaxNodesPerClassifier = 1024;
constexpr qint64 MaxNodes = 1000000;

bool rectInsideWindow(const HaarFeatureRect &r, bool tilted, QSize window)
{
    if (r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0)
        return false;
    // Widened to 64 bits because the loader lets coordinates through up to 1e9, and y + w + h
    // could then exceed an int.
    const qint64 x = r.x, y = r.y, w = r.width, h = r.height;
    // A tilted rectangle hangs from its top corner (x, y), running w to the right and down and h
    // to the left and down. With x = 8, y = 2, w = 6, h = 4 it spans columns 4 to 14 and rows 2 to
    // 12.
    if (tilted)
        return x - h >= 0 && x + w <= window.width() && y + w + h <= window.height();
    return x + w <= window.width() && y + h <= window.height();
}

// A third rectangle counts only when its weight and size are not zero.
bool thirdRectCounts(const HaarFeatureRect &r)
{
    return std::fabs(double(r.weight)) >= DBL_EPSILON && r.width != 0 && r.height != 0;
}

QString checkFeature(const HaarFeature &feature, QSize window)
{
    if (feature.rectCount < 2 || feature.rectCount > 3)
        return QStringLiteral("a feature needs two or three rectangles");
    for (int k = 0; k < feature.rectCount; ++k) {
        const HaarFeatureRect &r = feature.rect[k];
        if (!std::isfinite(r.weight))
            return QStringLiteral("a rectangle weight is not a number");
        // prepare drops such a rectangle by the same test, so its position does not matter. Its
        // weight must still be finite.
        if (k == 2 && !thirdRectCounts(r))
            continue;
        if (!rectInsideWindow(r, feature.tilted, window))
            return QStringLiteral("a feature rectangle lies outside the window");
    }
    return {};
}

bool linkValid(int link, int nodeIndex, const HaarClassifier &c)
{
    // With three nodes, node 1 may link to node 2 but not to itself or node 0; links 0 to -3
    // choose one of the four leaves.
    if (link > 0)
        return link > nodeIndex && link < int(c.nodes.size()); // forward only: no cycles
    // Widened before the sign changes, since the lowest int has no positive counterpart.
    return qint64(-qint64(link)) < qint64(c.leaves.size());
}

QString checkClassifier(const HaarClassifier &c, QSize window)
{
    if (c.nodes.empty() || c.nodes.size() > size_t(MaxNodesPerClassifier))
        return QStringLiteral("a classifier has no nodes or too many");
    // A binary tree of n nodes ends in n + 1 leaves. The stump path counts on this too: it reads
    // leaves[0] or leaves[1] without looking at the links.
    if (c.leaves.size() != c.nodes.size() + 1)
        return QStringLiteral("a classifier needs one leaf value more than it has nodes");
    for (float leaf : c.leaves) {
        if (!std::isfinite(leaf))
            return QStringLiteral("a leaf value is not a number");
    }
    for (size_t n = 0; n < c.nodes.size(); ++n) {
        const HaarNode &node = c.nodes[n];
        if (!std::isfinite(node.threshold))
            return QStringLiteral("a node threshold is not a number");
        if (!linkValid(node.left, int(n), c) || !linkValid(node.right, int(n), c))
            return QStringLiteral("a node link is out of range");
        const QString featureError = checkFeature(node.feature, window);
        if (!featureError.isEmpty())
            return featureError;
    }
    return {};
}

QString checkStageLinks(const std::vector<TrainedHaarCascade::Stage> &stages)
{
    const int count = int(stages.size());
    for (int i = 0; i < count; ++i) {
        const auto &s = stages[size_t(i)];
        // Parents come earlier and siblings later in the list, so climbing must reach -1 and
        // stepping sideways must end.
        if (s.parent < -1 || s.parent >= i)
            return QStringLiteral("a stage parent is out of range");
        if (s.next != -1 && (s.next <= i || s.next >= count || stages[size_t(s.next)].parent != s.parent))
            return QStringLiteral("a stage sibling is out of range");
    }
    return {};
}

QString checkTrained(const TrainedHaarCascade &t)
{
    const QSize w = t.windowSize;
    if (w.width() < 3 || w.height() < 3 || w.width() > MaxWindowSide || w.height() > MaxWindowSide)
        return QStringLiteral("the window size is out of range");
    if (t.stages.empty() || t.stages.size() > size_t(MaxStages))
        return QStringLiteral("the stage count is out of range");
    // The total matters beyond memory: a binding numbers all nodes of the cascade with int.
    qint64 nodes = 0;
    for (const auto &stage : t.stages) {
        if (!std::isfinite(stage.threshold))
            return QStringLiteral("a stage threshold is not a number");
        if (stage.classifiers.empty() || stage.classifiers.size() > size_t(MaxClassifiersPerStage))
            return QStringLiteral("a stage has no classifiers or too many");
        for (const HaarClassifier &c : stage.classifiers) {
            const QString error = checkClassifier(c, w);
            if (!error.isEmpty())
                return error;
            nodes += qint64(c.nodes.size());
        }
        if (nodes > MaxNodes)
            return QStringLiteral("the cascade has too many nodes");
    }
    return checkStageLinks(t.stages);
}

} // namespace

// Writes *prepared only on success, by moving a finished local copy into it; after a refusal it
// keeps its old value. error may be null.
bool HaarCascade::prepare(const TrainedHaarCascade &trained, HaarCascade *prepared, QString *error)
{
    const QString problem = checkTrained(trained);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    HaarCascade c;
    c.windowSize = trained.windowSize;
    c.stages.reserve(trained.stages.size());
    for (const auto &t : trained.stages) {
        HaarStage stage;
        // Lets a sum pass that falls just short of the trained threshold: 0.5 becomes about
        // 0.4999, so 0.49995 is accepted.
        stage.threshold = float(double(t.threshold) - StageThresholdBias);
        stage.parent = t.parent;
        stage.next = t.next;
        stage.classifiers = t.classifiers;
        for (HaarClassifier &classifier : stage.classifiers) {
            // One classifier with two or more nodes clears this for the whole cascade, and every
            // stage then takes the general tree walk.
            c.stumpBased = c.stumpBased && classifier.nodes.size() == 1;
            for (HaarNode &node : classifier.nodes) {
                HaarFeature &f = node.feature;
                // Must come before twoRects is updated. Blanking the rectangle also makes cascades
                // that differ only in an ignored rectangle compare equal.
                if (f.rectCount == 3 && !thirdRectCounts(f.rect[2])) {
                    f.rectCount = 2;
                    f.rect[2] = {};
                }
                stage.twoRects = stage.twoRects && !f.hasThirdRect();
                c.hasTiltedFeatures = c.hasTiltedFeatures || f.tilted;
            }
        }
        c.isTree = c.isTree || stage.next != -1;
        c.stages.push_back(std::move(stage));
    }
    // Needs all stages in place. The first stage naming a parent becomes its child; if stages 1
    // and 2 both have parent 0, the child is 1, and 2 can be reached only through a next link.
    for (size_t i = 0; i < c.stages.size(); ++i) {
        const int parent = c.stages[i].parent;
        if (parent >= 0 && c.stages[size_t(parent)].child == -1)
            c.stages[size_t(parent)].child = int(i);
    }
    *prepared = std::move(c);
    return true;
}
