// The engine's drawing, read back from the headless GL host (no X server needed).
#include "SlideshowTestSupport.h"

#include <GradientPanel.h>
#include <MultiImageInfo.h>
#include <RotateTransition.h>
#include <SceneGraph.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRandomGenerator>

#include <GL/gl.h>

#include <array>

using namespace slideshowtest;

namespace {

// A surface of the size with the orthographic, pixel-sized projection and an empty scene.
std::shared_ptr<OffscreenSlideshowSurface> surface(int width = 64, int height = 48, int projectionMode = 0)
{
    auto s = std::make_shared<OffscreenSlideshowSurface>(QSize(width, height));
    if (s->isValid()) {
        s->setProjectionMode(projectionMode);
        s->makeContextCurrent();
    }
    SceneGraph::sharedManager().clearRenderingQueue();
    return s;
}

void expectNear(QRgb actual, QRgb expected, int tolerance = 2)
{
    EXPECT_NEAR(qRed(actual), qRed(expected), tolerance) << std::hex << actual << " vs " << expected;
    EXPECT_NEAR(qGreen(actual), qGreen(expected), tolerance) << std::hex << actual << " vs " << expected;
    EXPECT_NEAR(qBlue(actual), qBlue(expected), tolerance) << std::hex << actual << " vs " << expected;
    EXPECT_NEAR(qAlpha(actual), qAlpha(expected), tolerance) << std::hex << actual << " vs " << expected;
}

QRgb drawAlone(OffscreenSlideshowSurface &s, const std::shared_ptr<RenderObject> &object, int x, int y)
{
    SceneGraph::sharedManager().clearRenderingQueue();
    SceneGraph::sharedManager().addRenderObject(object);
    s.renderFrame();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return s.host().readPixel(x, y);
}

// Draws another object and calls itself translucent, so that the scene graph draws it in the farthest-first order.
struct FarthestFirst : RenderObject
{
    explicit FarthestFirst(std::shared_ptr<RenderObject> drawn)
        : drawn(std::move(drawn))
    { }
    void render() override { drawn->render(); }
    void positionWithXYZ(float *x, float *y, float *z) const override { drawn->positionWithXYZ(x, y, z); }
    void setPositionWithXYZ(float x, float y, float z) override { drawn->setPositionWithXYZ(x, y, z); }
    std::shared_ptr<RenderObject> drawn;
};

} // namespace

TEST(EnginePixels, GradientCornersFollowTheCornerNumbering)
{
    auto s = surface();
    ASSERT_TRUE(s->isValid()) << qPrintable(s->errorString());
    auto panel = std::make_shared<GradientPanel>(
        QRectF(0, 0, 64, 48),
        GradientPanel::colorDictionary({{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}}}));
    SceneGraph::sharedManager().addPreRenderObject(panel);
    s->renderFrame();
    const QImage frame = s->readFrame(); // top row first
    expectNear(frame.pixel(0, 47), qRgba(255, 0, 0, 255), 8); // corner 1, bottom left
    expectNear(frame.pixel(63, 47), qRgba(0, 255, 0, 255), 8); // corner 2, bottom right
    expectNear(frame.pixel(63, 0), qRgba(0, 0, 255, 255), 8); // corner 3, top right
    expectNear(frame.pixel(0, 0), qRgba(255, 255, 255, 255), 8);
}

// A picture of one pixel (and one of one row) shows as its colour right up to the sprite's edges, not as a glow
// that fades into black towards them.
TEST(EnginePixels, APictureOfOnePixelFillsItsSpriteToTheEdges)
{
    auto s = surface();
    ASSERT_TRUE(s->isValid());
    const QColor colour(200, 30, 60);
    for (const QImage &picture : {solid(1, 1, colour), solid(5, 1, colour)}) {
        // 40 x 30 about the view's centre: columns 12 to 51, rows 9 to 38.
        auto sprite = std::make_shared<QVTSprite>(40, 30, picture);
        ASSERT_TRUE(sprite->texture());
        drawAlone(*s, sprite, 0, 0);
        const QImage frame = s->readFrame();
        for (const QPoint inside : {QPoint(12, 9), QPoint(51, 9), QPoint(12, 38), QPoint(51, 38), QPoint(32, 24)})
            expectNear(frame.pixel(inside), colour.rgba());
        EXPECT_LT(qRed(frame.pixel(5, 5)), 10) << "outside the sprite";
    }
}

TEST(EnginePixels, UploadFormatsAndTheOverLimitPath)
{
    auto s = surface();
    ASSERT_TRUE(s->isValid());
    struct Case
    {
        const char *name;
        QImage picture;
        QRgb expected;
        int tolerance = 2;
    };
    QImage translucent(10, 10, QImage::Format_RGBA8888);
    translucent.fill(QColor(0, 0, 255, 128));
    QImage grey(3, 5, QImage::Format_Grayscale8);
    grey.fill(200);
    QImage greyAlpha(4, 4, QImage::Format_ARGB32);
    greyAlpha.fill(QColor(100, 100, 100, 255));
    // A one-pixel PNG of a two-colour palette: one bit a pixel, in colour.
    QImage palette(1, 1, QImage::Format_Mono);
    palette.setColorTable({qRgb(200, 30, 60), qRgb(0, 0, 0)});
    palette.setPixel(0, 0, 0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(palette.save(&buffer, "PNG"));
    const Case cases[] = {
        {"rgb", solid(10, 10, QColor(0, 200, 0)), qRgba(0, 200, 0, 255)},
        {"odd-row rgb", solid(7, 3, QColor(200, 0, 0)), qRgba(200, 0, 0, 255)},
        // Over black: the texture's alpha blends it.
        {"rgba", translucent, qRgba(0, 0, 128, 64)},
        {"luminance", grey, qRgba(200, 200, 200, 255)},
        {"grey with alpha", greyAlpha, qRgba(100, 100, 100, 255)},
        {"palette png", QImage::fromData(png, "PNG"), qRgba(200, 30, 60, 255)},
    };
    for (const Case &c : cases) {
        auto sprite = std::make_shared<QVTSprite>(64, 48, c.picture);
        ASSERT_TRUE(sprite->texture()) << c.name;
        expectNear(drawAlone(*s, sprite, 32, 24), c.expected, c.tolerance);
    }

    // Beyond the texture limit the picture is scaled down by mipmap building, never refused.
    GLTexture::setMaxTextureSizeForTesting(16);
    auto wide = std::make_shared<QVTSprite>(64, 48, solid(64, 4, QColor(0, 0, 200)));
    GLTexture::setMaxTextureSizeForTesting(0);
    ASSERT_TRUE(wide->texture());
    expectNear(drawAlone(*s, wide, 32, 24), qRgba(0, 0, 200, 255));

    // Two live textures never share a name; the name goes back to GL when the last sprite lets go.
    auto one = std::make_shared<QVTSprite>(4, 4, solid(2, 2, Qt::red));
    auto two = std::make_shared<QVTSprite>(4, 4, solid(2, 2, Qt::red));
    EXPECT_NE(one->textureID(), two->textureID());
    const quint32 name = one->textureID();
    auto shared = one->texture();
    one.reset();
    EXPECT_TRUE(glIsTexture(name));
    shared.reset();
    EXPECT_FALSE(glIsTexture(name));
}

TEST(EnginePixels, AHalfFadeBlendsWithWhatIsBehind)
{
    auto s = surface();
    ASSERT_TRUE(s->isValid());
    auto sprite = std::make_shared<QVTSprite>(64, 48, solid(8, 8, QColor(255, 0, 0)));
    sprite->setAlpha(0.5f);
    expectNear(drawAlone(*s, sprite, 32, 24), qRgba(128, 0, 0, 64), 1);
}

TEST(EnginePixels, TheRotationShowsOnlyTheFaceTurnedToTheCamera)
{
    auto s = surface(64, 48, 1);
    ASSERT_TRUE(s->isValid());
    auto red = std::make_shared<QVTSprite>(24, 24, solid(8, 8, QColor(255, 0, 0)));
    auto blue = std::make_shared<QVTSprite>(24, 24, solid(8, 8, QColor(0, 0, 255)));
    auto rotate = std::make_shared<RotateTransition>();
    rotate->setAxis(1);
    ScriptedRandom random({0}); // direction 1
    rotate->setImage1(red, blue);
    rotate->updateTransition(0);
    expectNear(drawAlone(*s, rotate, 32, 24), qRgba(255, 0, 0, 255));
    rotate->updateTransition(1);
    expectNear(drawAlone(*s, rotate, 32, 24), qRgba(0, 0, 255, 255));
}

TEST(EnginePixels, OneFrameOfEachDisplayType)
{
    struct Case
    {
        int displayType;
        int ticks;
        QPoint probe; // in GL's coordinates
        QRgb expected;
    };
    const QRgb photo = qRgba(200, 40, 40, 255);
    // 320 x 240: wide enough for the full-size cover-flow quads (narrower surfaces are previews).
    const Case cases[] = {
        {0, 1, {160, 120}, photo}, // the first photo, full height
        {2, 2, {160, 120}, photo}, // the first picture of the row, turned, near the centre
        {1, 150, {160, 120}, photo}, // the first thumbnail drifting across the middle
        {3, 160, {160, 120}, photo}, // the assembled mosaic
    };
    for (const Case &c : cases) {
        ScriptedRandom random({}, 20); // thumbnails start at x -20, y 0
        FakeTime time;
        auto s = surface(320, 240);
        ASSERT_TRUE(s->isValid());
        SlideshowController player(recordsWith(c.displayType));
        player.setSlideshowPhotos(
            std::make_shared<MemoryPictureSource>(std::vector<QImage> {solid(64, 48, QColor(200, 40, 40))}));
        player.setSlideshowView(s);
        player.initSlideshowByType(0);
        tick(player, time, c.ticks);
        s->renderFrame();
        SCOPED_TRACE(c.displayType);
        expectNear(s->host().readPixel(c.probe.x(), c.probe.y()), c.expected, 6);
        player.stopSlideshow();
    }
}

TEST(EnginePixels, TheMovieProjectionSeesTheSceneFrom500)
{
    // A 6-unit quad at the origin, 15 units from the camera: 625 / 15 pixels a unit on screen (250 wide),
    // 500 / 15 in the movie renderer's projection (200 wide).
    auto s = surface(640, 480, 1);
    ASSERT_TRUE(s->isValid());
    auto quad = std::make_shared<QVTSprite>(6, 6, solid(8, 8, Qt::white));
    for (float depth : {SlideshowSurface::kScreenDepth, SlideshowSurface::kMovieDepth}) {
        s->setPerspectiveDepth(depth);
        const bool wide = depth == SlideshowSurface::kScreenDepth;
        // The quad's shading varies a little over its face; what matters is where it covers and where not.
        constexpr int shading = 48;
        expectNear(drawAlone(*s, quad, 320 + 90, 240), qRgba(255, 255, 255, 255), shading);
        expectNear(drawAlone(*s, quad, 320 + 110, 240), wide ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 0), shading);
        expectNear(drawAlone(*s, quad, 320 - 110, 240), wide ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 0), shading);
    }
}

// A turned photo shows turned clockwise on screen, as the grids and the browser show it, in the fade's flat
// layout and in the perspective of the other transitions alike.
TEST(EnginePixels, ATurnedPhotoShowsTurnedClockwiseInEveryLayout)
{
    QImage picture(80, 60, QImage::Format_RGB32); // red top half, blue bottom half
    picture.fill(QColor(0, 0, 220));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            picture.setPixel(x, y, qRgb(220, 0, 0));
    const QRgb red = qRgba(220, 0, 0, 255), blue = qRgba(0, 0, 220, 255);
    struct Case
    {
        int transition;
        int direction;
        QPoint towardsTop; // where the picture's top half lies, from the centre (GL's y up)
    };
    const Case cases[]
        = {{1, 0, {0, 1}}, {1, 90, {1, 0}}, {1, 180, {0, -1}}, {1, 270, {-1, 0}}, {2, 90, {1, 0}}, {2, 270, {-1, 0}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "transition " << c.transition << ", turn " << c.direction);
        FakeTime time;
        auto s = surface(320, 240, 1);
        ASSERT_TRUE(s->isValid());
        auto source = std::make_shared<MemoryPictureSource>(std::vector<QImage> {picture});
        source->directions = {c.direction};
        SlideshowController player(recordsWith(0, c.transition));
        player.setSlideshowPhotos(source);
        player.setSlideshowView(s);
        player.initSlideshowByType(0);
        tick(player, time, 1);
        s->renderFrame();
        const QPoint centre(160, 120), step = c.towardsTop * 40;
        expectNear(s->host().readPixel(centre.x() + step.x(), centre.y() + step.y()), red, 8);
        expectNear(s->host().readPixel(centre.x() - step.x(), centre.y() - step.y()), blue, 8);
        player.stopSlideshow();
    }
}

// The moving photos of the multiple-image show, seen through the show's camera: an opaque photo hides what lies
// behind it, a fading photo (or one whose picture is partly transparent) blends over what lies behind it, and of
// two at the same depth the one added last shows, whatever order they were added in.
TEST(EnginePixels, OpaquePhotosHideWhatLiesBehindAndTranslucentOnesBlendOverIt)
{
    auto s = surface(64, 48, 1);
    ASSERT_TRUE(s->isValid());
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    const auto photo = [](QColor colour, float z, float alpha, QImage::Format format = QImage::Format_RGB888) {
        auto info = std::make_shared<MultiImageInfo>();
        info->setSprite(std::make_shared<QVTSprite>(20, 20, solid(8, 8, colour, format)));
        info->setPositionWithXYZ(0, 0, z);
        info->setAlpha(alpha);
        return info;
    };
    QColor halfRed = red;
    halfRed.setAlpha(128);
    const QRgb mixed = qRgb(128, 0, 127);
    const struct
    {
        const char *what;
        std::vector<std::shared_ptr<MultiImageInfo>> added;
        QRgb seen;
    } cases[] = {
        {"opaque before opaque", {photo(red, 0, 1), photo(blue, 10, 1)}, qRgb(255, 0, 0)},
        {"opaque before opaque, added the other way", {photo(blue, 10, 1), photo(red, 0, 1)}, qRgb(255, 0, 0)},
        {"fading before opaque", {photo(red, 0, 0.5f), photo(blue, 10, 1)}, mixed},
        {"fading before opaque, added the other way", {photo(blue, 10, 1), photo(red, 0, 0.5f)}, mixed},
        {"opaque before fading", {photo(blue, 10, 0.5f), photo(red, 0, 1)}, qRgb(255, 0, 0)},
        {"transparent picture before opaque", {photo(halfRed, 0, 1, QImage::Format_RGBA8888), photo(blue, 10, 1)},
         mixed},
        {"same depth, red last", {photo(blue, 0, 1), photo(red, 0, 1)}, qRgb(255, 0, 0)},
        {"same depth, blue last", {photo(red, 0, 1), photo(blue, 0, 1)}, qRgb(0, 0, 255)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SceneGraph &graph = SceneGraph::sharedManager();
        graph.clearRenderingQueue();
        for (const auto &info : c.added)
            graph.addRenderObject(info);
        s->renderFrame();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const QRgb centre = s->host().readPixel(32, 24);
        EXPECT_NEAR(qRed(centre), qRed(c.seen), 8) << std::hex << centre;
        EXPECT_NEAR(qGreen(centre), qGreen(c.seen), 8) << std::hex << centre;
        EXPECT_NEAR(qBlue(centre), qBlue(c.seen), 8) << std::hex << centre;
    }
    // The photos' depth test is left as the show set it.
    GLint depthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(depthFunction, GL_LEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

// Crowded clouds of the multiple-image show through the movie's camera: with the opaque photos drawn nearest first
// the frame is, pixel for pixel, the one that drawing every photo farthest first gives. Clouds turned as in the
// spin (photos cut through each other), and clouds with photos fading in; depths repeat, so photos also lie in one
// plane.
TEST(EnginePixels, ACrowdedCloudLooksTheSameDrawnNearestFirst)
{
    auto s = surface(320, 240, 1);
    ASSERT_TRUE(s->isValid());
    s->setPerspectiveDepth(SlideshowSurface::kMovieDepth);
    QImage picture(64, 48, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor::fromHsv((x * 5 + y * 3) % 360, 200, 100 + (x * y) % 150));
    QRandomGenerator random(11);
    for (int scene = 0; scene < 8; ++scene) {
        const bool spin = scene % 2 == 0;
        SCOPED_TRACE(spin ? "turned" : "fading");
        s->setCameraPositionWithXYZ(0, 0, spin ? -75 : -15);
        std::vector<std::shared_ptr<MultiImageInfo>> cloud;
        for (int i = 0; i < 30; ++i) {
            auto info = std::make_shared<MultiImageInfo>();
            info->setSprite(std::make_shared<QVTSprite>(32, 24, picture.mirrored(i % 2 == 1, i % 3 == 1)));
            const float z = 40 + float(random.bounded(20)) * 2;
            info->setPositionWithXYZ(float(random.bounded(90)) - 45, float(random.bounded(40)) - 20, z);
            info->setLocalRotationWithXYZ(0, 180, 0);
            const float b = 1.0f - (z - 40.0f) * 0.0125f;
            const float alpha = !spin && i % 4 == 0 ? float(random.bounded(100)) / 100.0f : 1.0f;
            for (int corner = 0; corner < 4; ++corner)
                info->setCornerColor(corner, b, b, b, alpha);
            if (spin)
                info->setRotationWithXYZ(std::array {10.0f, 25.0f, 340.0f, 355.0f}[scene / 2], 0, 0);
            cloud.push_back(info);
        }
        SceneGraph &graph = SceneGraph::sharedManager();
        graph.clearRenderingQueue();
        for (const auto &info : cloud)
            graph.addRenderObject(info);
        s->renderFrame();
        const QImage nearestFirst = s->readFrame();
        graph.clearRenderingQueue();
        for (const auto &info : cloud)
            graph.addRenderObject(std::make_shared<FarthestFirst>(info));
        s->renderFrame();
        const QImage farthestFirst = s->readFrame();
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        int differing = 0;
        int covered = 0;
        for (int y = 0; y < nearestFirst.height(); ++y)
            for (int x = 0; x < nearestFirst.width(); ++x) {
                differing += nearestFirst.pixel(x, y) != farthestFirst.pixel(x, y) ? 1 : 0;
                covered += qAlpha(farthestFirst.pixel(x, y)) > 0 ? 1 : 0;
            }
        EXPECT_EQ(differing, 0) << "scene " << scene;
        EXPECT_GT(covered, nearestFirst.width() * nearestFirst.height() / 4) << "scene " << scene << " is not crowded";
    }
}
