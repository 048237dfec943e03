#include "PictureFixtures.h"

#include <BitmapContext.h>
#include <GraphicsContextTransformRect.h>
#include <KXAffineTransformAdditions.h>

#include <gtest/gtest.h>

#include <QThread>

using namespace platform;
using graphicstest::colourName;

TEST(BitmapContext, GeometryTruncatesTheSize)
{
    const BitmapImageRep bitmap = startBitmapContextWithSize(QSizeF(10.6, 5.9));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap.pixelsWide(), 10);
    EXPECT_EQ(bitmap.pixelsHigh(), 5);
    EXPECT_EQ(bitmap.bytesPerRow(), 42);
    EXPECT_EQ(bitmap.samplesPerPixel(), 4);
    EXPECT_TRUE(bitmap.hasAlpha());
    GraphicsContext::currentContext()->setFillColor(Qt::red);
    GraphicsContext::currentContext()->fillRect(QRectF(0, 0, 10, 5));
    endBitmapContext(bitmap);
    EXPECT_EQ(GraphicsContext::currentContext(), nullptr);
    EXPECT_STREQ(colourName(bitmap.image(), 9, 4), "red");
    EXPECT_FALSE(startBitmapContextWithSize(QSizeF(0.9, 4)));
    EXPECT_EQ(GraphicsContext::currentContext(), nullptr);
}

TEST(BitmapContext, ImageReproducesTheBitmapAndNestingRestoresTheOuterContext)
{
    const BitmapImageRep outer = startBitmapContextWithSize(QSizeF(48, 48));
    GraphicsContext *outerContext = GraphicsContext::currentContext();
    const BitmapImageRep inner = startBitmapContextWithSize(QSizeF(48, 48));
    GraphicsContext::currentContext()->drawImage(graphicstest::quadrants(48, 48), false, QRectF(0, 0, 48, 48), QRectF(),
                                                 CompositingOperation::Copy, 1.0);
    const Image image = endBitmapContextAndCreateImage(inner);
    EXPECT_EQ(GraphicsContext::currentContext(), outerContext);
    EXPECT_EQ(image.size(), QSizeF(48, 48));
    image.drawAtPoint(QPointF(0, 0));
    endBitmapContext(outer);
    EXPECT_EQ(outer.image().convertToFormat(QImage::Format_RGBA8888_Premultiplied), graphicstest::quadrants(48, 48));
}

TEST(BitmapContext, EveryThreadDrawsIntoItsOwnBitmap)
{
    auto draw = [](QColor colour) {
        const BitmapImageRep bitmap = startBitmapContextWithSize(QSizeF(8, 8));
        QThread::msleep(5); // overlap the other thread
        GraphicsContext::currentContext()->setFillColor(colour);
        GraphicsContext::currentContext()->fillRect(QRectF(0, 0, 8, 8));
        endBitmapContext(bitmap);
        return bitmap.colorAt(4, 4);
    };
    QColor fromWorker;
    std::unique_ptr<QThread> worker(QThread::create([&] { fromWorker = draw(Qt::green); }));
    worker->start();
    const QColor fromMain = draw(Qt::red);
    worker->wait();
    EXPECT_EQ(fromMain, QColor(Qt::red));
    EXPECT_EQ(fromWorker, QColor(Qt::green));
}

TEST(GraphicsContextTransformRect, FlipsAndIntegralTurns)
{
    const QRectF r(10, 20, 30, 40);
    // The bottom-left corner of r lands on its top-left corner.
    EXPECT_EQ(transformForFlippedRect(r).map(QPointF(10, 20)), QPointF(10, 60));
    const QRectF small(0, 0, 3, 2);
    EXPECT_EQ(transformForRotatedRect(small, 90).map(QPointF(0, 0)), QPointF(2.5, -0.5));
    EXPECT_EQ(transformForRotatedIntegralRect(small, 90).map(QPointF(0, 0)), QPointF(2, 0));
    EXPECT_EQ(transformForRotatedIntegralRect(small, 90, 1, 1).map(QPointF(0, 0)), QPointF(3, -1));
    EXPECT_EQ(transformForRotatedIntegralRect(small, 90, 1, 0).map(QPointF(0, 0)), QPointF(3, 0));
}

TEST(GraphicsContextTransformRect, FlipAndRotationsApplyAndRestoreTheContext)
{
    const BitmapImageRep bitmap = startBitmapContextWithSize(QSizeF(20, 20));
    GraphicsContext *context = GraphicsContext::currentContext();
    const QTransform before = context->ctm();
    flipRect(QRectF(0, 0, 20, 20));
    context->setFillColor(Qt::red);
    context->fillRect(QRectF(0, 0, 20, 5)); // y-up bottom band, flipped to the top
    unflipRect();
    EXPECT_EQ(context->ctm(), before);
    QTransform turn;
    rotateAroundPoint(turn, QPointF(10, 10), 30, 2);
    EXPECT_NE(context->ctm(), before);
    disableTransform(turn);
    EXPECT_TRUE(qFuzzyCompare(context->ctm().m11(), before.m11()) && qAbs(context->ctm().dx() - before.dx()) < 1e-9
                && qAbs(context->ctm().m12()) < 1e-9);
    rotateIntegralRect(QRectF(0, 0, 3, 2), 90, 0, 0);
    unrotateRect();
    EXPECT_EQ(context->ctm(), before);
    endBitmapContext(bitmap);
    EXPECT_STREQ(colourName(bitmap.image(), 10, 2), "red");
    EXPECT_STREQ(colourName(bitmap.image(), 10, 17), "clear");
}
