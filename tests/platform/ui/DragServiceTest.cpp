/*
 * Checks which drag service is in use and what a drag request carries. A RecordingDragService
 * takes the place of the shared service while it lives and puts the former one back when
 * destroyed, so two of them can be nested. It keeps the requests and returns a preset answer, so
 * no real drag starts.
 */
#include "DragService.h"
#include "Pasteboard.h"
#include "View.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DragServiceTest, FakeReceivesTheViewsRequestAndRestoresTheServiceBefore)
{
    // Kept as an address, so the end of the test can tell that the very same service is back and
    // not just an equal one.
    DragService *const original = &DragService::shared();
    EXPECT_NE(dynamic_cast<QtDragService *>(original), nullptr);
    {
        RecordingDragService outer;
        {
            RecordingDragService fake;
            fake.answer = Qt::MoveAction;
            View source(QRectF(0, 0, 100, 80));
            auto pasteboard = std::make_shared<Pasteboard>();
            pasteboard->declareTypes({Pasteboard::tagType});
            pasteboard->setPropertyList(QVariantList {4.0}, Pasteboard::tagType);
            QImage image(52, 50, QImage::Format_ARGB32_Premultiplied);

            EXPECT_EQ(DragService::shared().dragImage(image, QPointF(10, 60), QSizeF(), pasteboard, &source, false),
                      Qt::MoveAction);
            ASSERT_EQ(fake.requests.size(), 1u);
            const DragRequest &request = fake.requests.front();
            EXPECT_EQ(request.source, &source);
            EXPECT_EQ(request.at, QPointF(10, 60));
            EXPECT_EQ(request.image.size(), QSize(52, 50));
            EXPECT_FALSE(request.slideBack);
            EXPECT_EQ(request.pasteboard->propertyListForType(Pasteboard::tagType), QVariant(QVariantList {4.0}));
            // Only the innermost service gets the request; it is not passed on to the one it
            // covers.
            EXPECT_TRUE(outer.requests.empty());
        }
        EXPECT_EQ(&DragService::shared(), &outer);
    }
    EXPECT_EQ(&DragService::shared(), original);
}

TEST(DragServiceTest, QtServiceRefusesARequestWithoutSourceOrPasteboard)
{
    // Built directly, so the shared service plays no part here.
    QtDragService service;
    View source(QRectF(0, 0, 10, 10));
    // Each request lacks just one of the two things, so each refusal has a single cause. The
    // answer is IgnoreAction, the same as for a drag that had no effect.
    DragRequest noPasteboard;
    noPasteboard.source = &source;
    DragRequest noSource;
    noSource.pasteboard = std::make_shared<Pasteboard>();
    EXPECT_EQ(service.dragImage(noPasteboard), Qt::IgnoreAction);
    EXPECT_EQ(service.dragImage(noSource), Qt::IgnoreAction);
}
