/*
 * Checks that cascade XML is turned into one prepared structure whichever of two layouts it uses,
 * and that malformed XML is refused with a message. Two hand-written texts describe the same small
 * cascade; the tests load them as they stand or after small text edits made on a copy, so each
 * edited case differs from a loadable text only by its edit. The last test instead goes through
 * the application bundle and loads the cascades installed there, comparing them by position with a
 * table of known properties.
 */
#include "HaarCascadeLoader.h"
#include "FaceDetector.h"

#include "Bundle.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// One small cascade (a 12 x 10 window) written in both layouts. Stage 0 has two stumps, one of them on a
// tilted feature; stage 1 has a two-node tree whose first feature carries a third rectangle of weight 0,
// which must be stored as absent.
const char *const OldLayout = R"(<?xml version="1.0"?>
<opencv_storage>
<tiny type_id="opencv-haar-classifier">
  <size>12 10</size>
  <stages>
    <_>
      <trees>
        <_>
          <_>
            <feature><rects><_>0 0 12 10 -1.</_><_>0 5 12 5 2.</_></rects><tilted>0</tilted></feature>
            <threshold>0.01</threshold>
            <left_val>-0.5</left_val>
            <right_val>0.75</right_val></_></_>
        <_>
          <!-- a stump on a tilted feature -->
          <_>
            <feature><rects><_>6 0 4 4 -1.</_><_>6 2 2 2 2.</_></rects><tilted>1</tilted></feature>
            <threshold>-0.02</threshold>
            <left_val>-0.25</left_val>
            <right_val>0.5</right_val></_></_></trees>
      <stage_threshold>0.5</stage_threshold>
      <parent>-1</parent>
      <next>-1</next></_>
    <_>
      <trees>
        <_>
          <_>
            <feature><rects><_>1 1 10 8 -1.</_><_>1 1 5 4 2.</_><_>6 5 5 4 0.</_></rects><tilted>0</tilted></feature>
            <threshold>0.03</threshold>
            <left_val>0.1</left_val>
            <right_node>1</right_node></_>
          <_>
            <feature><rects><_>0 0 12 10 -1.</_><_>3 0 6 10 3.</_></rects><tilted>0</tilted></feature>
            <threshold>-0.04</threshold>
            <left_val>-0.3</left_val>
            <right_val>0.6</right_val></_></_></trees>
      <stage_threshold>-1.25</stage_threshold>
      <parent>0</parent>
      <next>-1</next></_></stages></tiny>
</opencv_storage>
)";

// Here features sit in one table and nodes refer to them by index. Each node is four numbers in
// internalNodes: left link, right link, feature index, threshold. In the second stage "0 1 2 0.03"
// is node 0 with left link 0, right link 1, feature 2 and threshold 0.03, and "-1 -2 3 -0.04" is
// node 1. Stages carry no parent or next entries, so the loader has to derive the chain from their
// order to match the other layout.
const char *const NewLayout = R"(<?xml version="1.0"?>
<opencv_storage>
<cascade type_id="opencv-cascade-classifier"><stageType>BOOST</stageType>
  <featureType>HAAR</featureType>
  <height>10</height>
  <width>12</width>
  <stageNum>2</stageNum>
  <stages>
    <_>
      <maxWeakCount>2</maxWeakCount>
      <stageThreshold>0.5</stageThreshold>
      <weakClassifiers>
        <_><internalNodes>0 -1 0 0.01</internalNodes><leafValues>-0.5 0.75</leafValues></_>
        <_><internalNodes>0 -1 1 -0.02</internalNodes><leafValues>-0.25 0.5</leafValues></_></weakClassifiers></_>
    <_>
      <maxWeakCount>1</maxWeakCount>
      <stageThreshold>-1.25</stageThreshold>
      <weakClassifiers>
        <_>
          <internalNodes>0 1 2 0.03 -1 -2 3 -0.04</internalNodes>
          <leafValues>0.1 -0.3 0.6</leafValues></_></weakClassifiers></_></stages>
  <features>
    <_><rects><_>0 0 12 10 -1.</_><_>0 5 12 5 2.</_></rects></_>
    <_><rects><_>6 0 4 4 -1.</_><_>6 2 2 2 2.</_></rects><tilted>1</tilted></_>
    <_><rects><_>1 1 10 8 -1.</_><_>1 1 5 4 2.</_><_>6 5 5 4 0.</_></rects></_>
    <_><rects><_>0 0 12 10 -1.</_><_>3 0 6 10 3.</_></rects></_></features></cascade>
</opencv_storage>
)";

// Works on its own copy, so the shared layout texts stay intact for other cases.
// QByteArray::replace changes every occurrence, so the search text must be specific enough to hit
// only the intended place.
QByteArray replaced(const char *xml, const char *from, const char *to)
{
    QByteArray data(xml);
    // Without this check, a search text that no longer matches would leave the XML valid and the
    // case would fail for a misleading reason. EXPECT is used because ASSERT macros cannot return
    // from a function that has a result.
    EXPECT_TRUE(data.contains(from)) << from;
    return data.replace(from, to);
}

} // namespace

TEST(HaarCascadeLoader, bothLayoutsGiveTheSamePreparedCascade)
{
    QString error;
    const auto fromOld = HaarCascadeLoader::loadFromData(OldLayout, &error);
    ASSERT_TRUE(fromOld) << error.toStdString();
    const auto fromNew = HaarCascadeLoader::loadFromData(NewLayout, &error);
    ASSERT_TRUE(fromNew) << error.toStdString();
    // Once the two are equal, checking the fields of one of them covers both.
    EXPECT_EQ(*fromOld, *fromNew);

    const HaarCascade &c = *fromOld;
    EXPECT_EQ(c.windowSize, QSize(12, 10));
    ASSERT_EQ(c.stageCount(), 2);
    // The loader lowers each stage threshold by 0.0001 in double precision and then narrows it to
    // float, so 0.5 becomes about 0.4999 and -1.25 about -1.2501. The same sequence of conversions
    // is repeated here because the comparison is exact.
    EXPECT_EQ(c.stages[0].threshold, float(double(0.5f) - 0.0001));
    EXPECT_EQ(c.stages[1].threshold, float(double(-1.25f) - 0.0001));
    // A single classifier with two nodes, the one in stage 1, is enough to clear this flag for the
    // whole cascade.
    EXPECT_FALSE(c.stumpBased);
    EXPECT_FALSE(c.isTree);
    EXPECT_TRUE(c.hasTiltedFeatures);
    EXPECT_TRUE(c.stages[0].classifiers[1].nodes[0].feature.tilted);
    // Neither layout writes a child link; it is derived from stage 1 having stage 0 as its parent.
    EXPECT_EQ(c.stages[0].child, 1);
    EXPECT_EQ(c.stages[1].parent, 0);

    // The weightless third rectangle is gone, so both stages use two rectangles only.
    const HaarClassifier &tree = c.stages[1].classifiers[0];
    EXPECT_EQ(tree.nodes[0].feature.rectCount, 2);
    EXPECT_TRUE(c.stages[0].twoRects && c.stages[1].twoRects);
    // Leaves in the order they appear, links as node indices or negated leaf indices.
    EXPECT_EQ(tree.leaves, (std::vector<float> {0.1f, -0.3f, 0.6f}));
    // Links above zero name nodes; zero and below name leaves by their negated index. So 0 here is
    // leaf 0 (0.1) and 1 is node 1, whose links -1 and -2 lead to leaf 1 (-0.3) and leaf 2 (0.6).
    // Zero is unambiguous because no link may lead back to the first node.
    EXPECT_EQ(tree.nodes[0].left, 0);
    EXPECT_EQ(tree.nodes[0].right, 1);
    EXPECT_EQ(tree.nodes[1].left, -1);
    EXPECT_EQ(tree.nodes[1].right, -2);
}

TEST(HaarCascadeLoader, stageLinksOfATreeOfStages)
{
    // Stage 0 and stage 2 are roots (siblings); stage 1 is the child of stage 0.
    QByteArray xml = OldLayout;
    const QByteArray lastStage = R"(<_><trees><_><_>
        <feature><rects><_>0 0 12 10 -1.</_><_>0 5 12 5 2.</_></rects><tilted>0</tilted></feature>
        <threshold>0.</threshold><left_val>1.</left_val><right_val>1.</right_val></_></_></trees>
        <stage_threshold>0.</stage_threshold><parent>-1</parent><next>-1</next></_>)";
    // Inserting just before the closing tag makes the new stage the third one, index 2, which is
    // the index the next link below refers to.
    xml.insert(xml.indexOf("</stages>"), lastStage);
    // Only stage 0 matches: stage 1 has parent 0, and the inserted stage has no line break between
    // its two tags.
    xml.replace("<parent>-1</parent>\n      <next>-1</next>", "<parent>-1</parent>\n      <next>2</next>");
    QString error;
    const auto c = HaarCascadeLoader::loadFromData(xml, &error);
    ASSERT_TRUE(c) << error.toStdString();
    ASSERT_EQ(c->stageCount(), 3);
    EXPECT_TRUE(c->isTree);
    EXPECT_EQ(c->stages[0].next, 2);
    // The sibling link must not disturb the child link, which still comes from stage 1's parent
    // entry.
    EXPECT_EQ(c->stages[0].child, 1);
    EXPECT_EQ(c->stages[2].parent, -1);
    EXPECT_EQ(c->stages[2].child, -1);
}

TEST(HaarCascadeLoader, refusesBadFilesWithAReason)
{
    struct Case
    {
        const char *what;
        QByteArray xml;
    };
    const QByteArray old(OldLayout), fresh(NewLayout);
    // Upright rectangles must end inside the 12 x 10 window, so a width of 13 fails. A tilted one
    // spans from x - height to x + width: 6 + 7 = 13 is too far right, and 1 - 2 = -1 too far
    // left. Node links must point forward, as a node linked to itself would never reach a leaf; -7
    // names leaf 7 of a tree with three leaves.
    const Case cases[] = {
        {"truncated", fresh.left(fresh.size() / 2)},
        {"empty", QByteArray()},
        {"not a cascade", replaced(NewLayout, "opencv-cascade-classifier", "opencv-matrix")},
        {"rectangle outside the window", replaced(NewLayout, "0 0 12 10 -1.</_><_>0 5", "0 0 13 10 -1.</_><_>0 5")},
        {"negative rectangle", replaced(OldLayout, "0 5 12 5 2.", "0 -5 12 5 2.")},
        {"tilted rectangle outside the window", replaced(NewLayout, "6 0 4 4 -1.", "6 0 7 4 -1.")},
        {"tilted rectangle left of the window", replaced(OldLayout, "6 2 2 2 2.", "1 2 2 2 2.")},
        {"four rectangles",
         replaced(NewLayout, "<_>3 0 6 10 3.</_>", "<_>3 0 6 10 3.</_><_>0 0 1 1 1.</_><_>0 0 1 1 1.</_>")},
        {"node link past the nodes", replaced(NewLayout, "0 1 2 0.03 -1 -2", "0 5 2 0.03 -1 -2")},
        {"node link back to itself", replaced(NewLayout, "0 1 2 0.03 -1 -2 3", "0 1 2 0.03 -1 1 3")},
        {"leaf link past the leaves", replaced(NewLayout, "-1 -2 3 -0.04", "-1 -7 3 -0.04")},
        {"feature index out of range", replaced(NewLayout, "0 -1 1 -0.02", "0 -1 99 -0.02")},
        {"too few leaves", replaced(NewLayout, "<leafValues>-0.5 0.75</leafValues>", "<leafValues>-0.5</leafValues>")},
        {"stage count mismatch", replaced(NewLayout, "<stageNum>2</stageNum>", "<stageNum>2000000000</stageNum>")},
        {"absurd window", replaced(NewLayout, "<width>12</width>", "<width>100000</width>")},
        {"zero window", replaced(OldLayout, "<size>12 10</size>", "<size>0 10</size>")},
        {"not a number", replaced(OldLayout, "<threshold>0.01</threshold>", "<threshold>abc</threshold>")},
        {"infinite number",
         replaced(NewLayout, "<stageThreshold>0.5</stageThreshold>", "<stageThreshold>inf</stageThreshold>")},
        {"fractional coordinate", replaced(OldLayout, "6 0 4 4 -1.", "6.5 0 4 4 -1.")},
        {"stage parent ahead of the stage", replaced(OldLayout, "<parent>0</parent>", "<parent>1</parent>")},
        {"missing leaf value", replaced(OldLayout, "<right_val>0.75</right_val>", "")},
        {"no stages", replaced(NewLayout, "<stageNum>2</stageNum>", "").replace("<stages>", "<stages></stages><x>")},
        {"LBP features", replaced(NewLayout, "<featureType>HAAR", "<featureType>LBP")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Declared afresh for each case, so a message left by an earlier one cannot satisfy the
        // check below.
        QString error;
        EXPECT_FALSE(HaarCascadeLoader::loadFromData(c.xml, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    EXPECT_FALSE(HaarCascadeLoader::load(QStringLiteral("/nonexistent/cascade.xml"), &error));
    // The message has to name the path, so that a user can tell which cascade could not be opened.
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/cascade.xml")));
}

TEST(HaarCascadeLoader, installedCascadesLoad)
{
    // The stock cascades installed under the detector's names: window size, stage count and kind.
    struct Expected
    {
        QSize window;
        int stages;
        bool stumps;
    };
    // The order matters: detection names come first, then verification names, and the expected
    // table is matched to them by index.
    const QStringList names = FaceDetector::detectionCascadeNames() + FaceDetector::verificationCascadeNames();
    const Expected expected[]
        = {{{20, 20}, 22, true}, {{20, 20}, 20, false}, {{24, 24}, 25, true}, {{20, 20}, 47, true}};
    // Stops the test before the loop, which indexes both lists up to 3.
    ASSERT_EQ(names.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const QString path = platform::Bundle::mainBundle().pathForResource(names[i], QStringLiteral("xml"),
                                                                            QStringLiteral("Classifiers"));
        // Separates a cascade missing from the bundle from one that is present but does not load.
        ASSERT_FALSE(path.isEmpty());
        QString error;
        const auto c = HaarCascadeLoader::load(path, &error);
        ASSERT_TRUE(c) << error.toStdString();
        EXPECT_EQ(c->windowSize, expected[i].window);
        EXPECT_EQ(c->stageCount(), expected[i].stages);
        EXPECT_EQ(c->stumpBased, expected[i].stumps);
        EXPECT_FALSE(c->isTree);
    }
    // The licence text has to be installed in the same resource directory as the cascades.
    EXPECT_TRUE(QFile::exists(platform::Bundle::mainBundle().pathForResource(
        QStringLiteral("LICENCE"), QStringLiteral("txt"), QStringLiteral("Classifiers"))));
}
