/*
 * Checks the order in which the scene graph draws, the geometry of panels and sprites, where the
 * transitions put their two sprites, and how MultiImageInfo moves and loads a picture. The sprites
 * come from null images, and the tests read positions, angles and alphas back instead of looking
 * at pixels. Random draws are scripted wherever a transition picks a side or direction. The scene
 * graph is one shared instance, so its test empties the queues before and after use.
 */
#include "SlideshowTestSupport.h"

#include <FadeTransition.h>
#include <GradientPanel.h>
#include <MultiImageInfo.h>
#include <QVTSprite.h>
#include <RotateTransition.h>
#include <SceneGraph.h>
#include <SlideTransition.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using namespace slideshowtest;

namespace {

// Stands in for a drawable: render() appends the name to a log shared by all objects of a test, so
// the log's order is the drawing order. The log is not owned and has to outlive every render call.
struct LoggingObject : RenderObject
{
    LoggingObject(QString name, float z, QStringList *log)
        : name(std::move(name))
        , z(z)
        , log(log)
    { }
    void render() override { log->append(name); }
    void positionWithXYZ(float *x, float *y, float *zOut) const override
    {
        *x = 0;
        *y = 0;
        *zOut = z;
    }
    void setPositionWithXYZ(float, float, float zIn) override { z = zIn; }
    QString name;
    float z;
    QStringList *log;
};

} // namespace

TEST(SceneGraph, DrawsBackgroundsThenFarthestFirstThenOverlays)
{
    QStringList log;
    SceneGraph &graph = SceneGraph::sharedManager();
    graph.clearRenderingQueue();
    // The greater z counts as farther away, so -5 is drawn before -10 although "near" is added
    // first.
    auto near = std::make_shared<LoggingObject>("near", -10, &log);
    auto far = std::make_shared<LoggingObject>("far", -5, &log);
    auto nan = std::make_shared<LoggingObject>("nan", std::numeric_limits<float>::quiet_NaN(), &log);
    auto back = std::make_shared<LoggingObject>("back", 100, &log);
    auto front = std::make_shared<LoggingObject>("front", -100, &log);
    graph.addPostRenderObject(front);
    graph.addRenderObject(near);
    graph.addRenderObject(nan);
    graph.addRenderObject(far);
    // A null object is accepted and leaves no trace in the drawing.
    graph.addRenderObject(nullptr);
    graph.addPreRenderObject(back);
    graph.render();
    // A NaN depth sorts first instead of breaking the sort.
    EXPECT_EQ(log, QStringList({"back", "nan", "far", "near", "front"}));

    log.clear();
    graph.removeRenderObject(back); // only the main queue is searched
    graph.removeRenderObject(nan);
    graph.render();
    EXPECT_EQ(log, QStringList({"back", "far", "near", "front"}));

    log.clear();
    // One call empties the background and overlay queues as well as the main one. The graph
    // outlives this test while the objects point at its local log, so they must not stay queued.
    graph.clearRenderingQueue();
    graph.render();
    EXPECT_TRUE(log.isEmpty());
}

TEST(GradientPanel, CornersAndColoursRoundTrip)
{
    const QVariantMap colors
        = GradientPanel::colorDictionary({{{0.1f, 0.2f, 0.3f, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}}});
    GradientPanel panel(QRectF(10, 20, 8, 6), colors);
    // Corners are relative to the panel's centre: a size of 8 by 6 gives plus or minus 4 and 3,
    // and the rectangle's origin (10, 20) plays no part in them.
    EXPECT_EQ(panel.corner(0), (std::array<float, 3> {-4, -3, -1}));
    EXPECT_EQ(panel.corner(2), (std::array<float, 3> {4, 3, -1}));
    EXPECT_EQ(panel.vertexColors(), colors);
    // The sorting depth is separate from the corners' z of -1.
    EXPECT_EQ(panel.sortDepth(), -500);
}

TEST(QVTSprite, GeometryTruncatesHalfSizesAndPutsTheFirstRowOnTop)
{
    // Half of 101 by 75 is 50.5 by 37.5, and a sprite made from an image drops the fraction.
    QVTSprite sprite(101, 75, QImage());
    EXPECT_EQ(sprite.corner(0), (std::array<float, 3> {-50, -37, 0}));
    EXPECT_EQ(sprite.corner(2), (std::array<float, 3> {50, 37, 0}));
    // The lower left corner has v = 1 and the upper left one v = 0, so the image's first row, at v
    // = 0, comes out on top.
    EXPECT_EQ(sprite.textureCoordinate(0), QPointF(0, 1));
    EXPECT_EQ(sprite.textureCoordinate(3), QPointF(0, 0));

    // A sprite given its own texture coordinates keeps the halves, so the fraction is not lost
    // here.
    QVTSprite tile(101, 75, nullptr, {QPointF(0, 1), QPointF(1, 1), QPointF(1, 0), QPointF(0, 0)});
    EXPECT_EQ(tile.corner(2), (std::array<float, 3> {50.5f, 37.5f, 0}));

    EXPECT_FLOAT_EQ(sprite.alpha(), 1.0f);
    sprite.setAlpha(0.5f);
    EXPECT_FLOAT_EQ(sprite.alpha(), 0.5f);
    const std::array<QColor, 4> colors {QColor(255, 0, 0), QColor(0, 255, 0, 128), QColor(0, 0, 255),
                                        QColor(10, 20, 30, 40)};
    sprite.setOverlayWithColors(colors);
    EXPECT_EQ(sprite.overlayWithColors(), colors);
}

TEST(Transitions, FadeSlideAndRotatePlaceTheirSprites)
{
    auto a = std::make_shared<QVTSprite>(10, 10, QImage());
    auto b = std::make_shared<QVTSprite>(10, 10, QImage());
    float x, y, z;

    FadeTransition fade;
    fade.setImage1(a, b);
    // The first sprite gets 1 - progress and the second gets progress, so the two alphas add up to
    // 1.
    fade.updateTransition(0.25f);
    EXPECT_FLOAT_EQ(a->alpha(), 0.75f);
    EXPECT_FLOAT_EQ(b->alpha(), 0.25f);

    // Has to be in place before setImage1(), which draws the side. A draw of 10 starts the second
    // sprite at -20, and the 80 pushed later starts it at +20.
    ScriptedRandom random({10});
    SlideTransition slide;
    slide.setAxis(0);
    slide.setImage1(a, b);
    a->positionWithXYZ(&x, &y, &z);
    EXPECT_EQ(x, 0);
    b->positionWithXYZ(&x, &y, &z);
    EXPECT_EQ(x, -20);
    // Both sprites move by 20, twice their width: halfway, the first has gone from 0 to 10 and the
    // second from -20 to -10.
    slide.updateTransition(0.5f);
    a->positionWithXYZ(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 10);
    b->positionWithXYZ(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, -10);
    EXPECT_FLOAT_EQ(a->alpha(), 0.5f);
    // The alphas follow the raw progress, here 1.2 and 1 - 1.2 = -0.2, so code that reads them
    // must cope with values outside 0 to 1.
    slide.updateTransition(1.2f); // positions as at 1, alphas unclamped
    a->positionWithXYZ(&x, &y, &z);
    EXPECT_NEAR(x, 20, 0.01);
    EXPECT_FLOAT_EQ(b->alpha(), 1.2f);
    EXPECT_FLOAT_EQ(a->alpha(), -0.2f);

    // A missing sprite keeps the old pair but still draws a new side.
    random.push(80);
    slide.setImage1(nullptr, b);
    EXPECT_EQ(slide.image1(), a);
    b->positionWithXYZ(&x, &y, &z);
    EXPECT_EQ(x, 20);

    RotateTransition rotate;
    rotate.setAxis(0);
    random.push(10);
    a->setRotationWithXYZ(0, 0, 90);
    b->setRotationWithXYZ(0, 0, 270);
    rotate.setImage1(a, b);
    EXPECT_EQ(rotate.direction(), 0);
    // Halfway round, the first sprite stands at 90 degrees about x and the second 180 further on,
    // at 270. The z angles set beforehand, 90 and 270, still hold, so a turned photo stays turned
    // during the transition.
    rotate.updateTransition(0.5f);
    a->rotationWithXYZ(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 90);
    EXPECT_FLOAT_EQ(y, 180);
    EXPECT_FLOAT_EQ(z, 90);
    b->rotationWithXYZ(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 270);
    EXPECT_FLOAT_EQ(z, 270);

    // An unknown type gives null and not some default transition, so callers have to check the
    // result.
    EXPECT_EQ(Transition::transitionForType(9), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<RotateTransition>(Transition::transitionForType(8)), nullptr);
}

TEST(MultiImageInfo, MovesToItsTargetAndStaysThere)
{
    MultiImageInfo info;
    info.setStartWithXYZ(0, 0, 0);
    info.setTargetWithXYZ(10, -10, 4);
    info.updateWithInterval(0.05f); // a movement time of 0 becomes 0.1
    EXPECT_FLOAT_EQ(info.movementTime(), 0.1f);
    float x, y, z;
    info.positionWithXYZ(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 5);
    // The time adds up to 0.15 of 0.1 seconds. Progress runs on to 1.5, but the position stops
    // exactly on the target, which is why plain equality is enough below.
    info.updateWithInterval(0.1f);
    info.positionWithXYZ(&x, &y, &z);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, -10);
    EXPECT_EQ(z, 4);
    EXPECT_FLOAT_EQ(info.progress(), 1.5f);
    info.setRotationWithXYZ(1, 2, 3); // no sprite: nothing happens
    info.render();
}

TEST(MultiImageInfo, LoaderHandsOverThePictureOrNoneAndAlwaysReachesTwo)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.png");
    ASSERT_TRUE(solid(8, 6, Qt::red).save(good));
    const QString broken = dir.filePath("broken.jpg");
    QFile file(broken);
    // This file exists and holds bytes but no picture, so the failure has to come from decoding
    // and not from a missing file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xff\xd8\xff\xe0 not a picture");
    file.close();

    auto loaded = MultiImageInfo::withImageFile(good);
    auto failed = MultiImageInfo::withImageFile(broken);
    MultiImageInfo::startLoading(loaded);
    MultiImageInfo::startLoading(failed);
    // The status has left 0 by the time startLoading() returns, whether or not the loader has
    // finished.
    EXPECT_NE(loaded->loadingStatus(), 0);
    // Loading finishes on its own time, so the test polls. The deadline turns a load that never
    // ends into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((loaded->loadingStatus() != 2 || failed->loadingStatus() != 2)
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(loaded->loadingStatus(), 2);
    ASSERT_EQ(failed->loadingStatus(), 2);
    EXPECT_EQ(loaded->image().size(), QSize(8, 6));
    // Status 2 means finished, not successful: a null image is what tells a failed load from a
    // good one.
    EXPECT_TRUE(failed->image().isNull());
}
