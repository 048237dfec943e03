// The filmstrip under the single-photo view: geometry, navigation, the next face to name, list changes.
#include "ViewsTestSupport.h"

#include <AnimationPacing.h>
#include <Button.h>
#include <KXFilmstrip.h>
#include <KXSinglePhotoView.h>
#include <ObjectManager.h>

// Ten photos in a strip of 100-point cells inside a 500-point clip (five cells to a page), paired with a
// single-photo view that is the current main view.
class Filmstrip : public GridTest
{
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        platform::AnimationPacing::setSleeperForTesting([this](double seconds) {
            slept += seconds;
            clock.advance(seconds);
        });
        clip = std::make_unique<platform::View>(QRectF(0, 0, 500, 100));
        strip = new KXFilmstrip(QRectF(0, 0, 500, 100));
        clip->addSubview(strip);
        view = std::make_unique<KXSinglePhotoView>(QRectF(0, 100, 700, 580));
        strip->setSinglePhotoView(view.get());
        view->setFilmstrip(strip);
        shell.current = view.get();
    }
    void TearDown() override
    {
        view.reset();
        clip.reset();
        platform::AnimationPacing::setSleeperForTesting(nullptr);
        GridTest::TearDown();
    }
    QList<RecordPtr> photos(int count)
    {
        QList<RecordPtr> list;
        for (int i = 0; i < count; ++i)
            list.append(addPicture(QStringLiteral("p%1").arg(i)));
        return list;
    }

    double slept = 0;
    std::unique_ptr<platform::View> clip;
    KXFilmstrip *strip = nullptr;
    std::unique_ptr<KXSinglePhotoView> view;
};

TEST_F(Filmstrip, NavigationWrapsAtTheEndsAndPagesStopThere)
{
    const QList<RecordPtr> list = photos(10);
    strip->setFsObjects(list);
    enum Step { Forward, Backward, PageForward, PageBackward };
    struct Case
    {
        int from;
        Step step;
        int to;
        bool slides;
    };
    const Case cases[] = {
        {3, Forward, 4, true},       {9, Forward, 0, false},     {0, Backward, 9, false},
        {4, Backward, 3, true},      {2, PageForward, 7, true},  {7, PageForward, 9, true}, // stops at the last
        {9, PageForward, 0, false},  {6, PageBackward, 1, true}, {3, PageBackward, 0, true}, // stops at the first
        {0, PageBackward, 9, false},
    };
    for (const Case &c : cases) {
        strip->setFsIndexWithAnimation(c.from, false);
        slept = 0;
        switch (c.step) {
        case Forward:
            strip->forward();
            break;
        case Backward:
            strip->backward();
            break;
        case PageForward:
            strip->pageForward();
            break;
        case PageBackward:
            strip->pageBackward();
            break;
        }
        EXPECT_EQ(strip->fsIndex(), c.to) << "from " << c.from << " step " << c.step;
        EXPECT_EQ(slept > 0, c.slides) << "from " << c.from << " step " << c.step;
        EXPECT_EQ(view->photo(), list.at(c.to)) << "the single view follows";
        EXPECT_EQ(strip->frame().topLeft(), QPointF(250 - 50 - 100 * c.to, 0)) << "the cell is centred";
    }
    EXPECT_DOUBLE_EQ(KXFilmstrip::slideDuration(1), 0.15);
    EXPECT_DOUBLE_EQ(KXFilmstrip::slideDuration(-2), 0.15);
    EXPECT_DOUBLE_EQ(KXFilmstrip::slideDuration(8), 0.4);
}

TEST_F(Filmstrip, HeldArrowKeysMoveTheStripButTheShownPhotoWaitsForTheLastOne)
{
    const QList<RecordPtr> list = photos(6);
    strip->arrangedObjectsChanged(list);
    ASSERT_EQ(view->photo(), list.at(0));
    using namespace platform::keycode;
    const auto repeat = platform::Event::keyEvent(platform::Event::KeyDown, RightArrow, QString(), 0, true);
    view->keyDown(repeat);
    view->keyDown(repeat);
    EXPECT_EQ(strip->fsIndex(), 2);
    EXPECT_EQ(view->photo(), list.at(0)) << "input still coming";
    clock.advance(KXFilmstrip::PendingInputDelay);
    EXPECT_EQ(view->photo(), list.at(2));
    // Command with an arrow pages; a plain press shows at once.
    view->keyDown(key(RightArrow, QString(), platform::CommandKeyMask));
    EXPECT_EQ(strip->fsIndex(), 5);
    view->keyDown(key(LeftArrow, QString()));
    EXPECT_EQ(view->photo(), list.at(4));
}

TEST_F(Filmstrip, CellGeometry)
{
    PhotoPtr wide = addPicture("wide", QSize(400, 200));
    PhotoPtr turned = addPicture("turned", QSize(400, 200));
    turned->setRotation(1);
    PhotoPtr tall = addPicture("tall", QSize(200, 400));
    strip->setFsObjects({wide, turned, tall});
    // s = 100 - 12 = 88; 2:1 gives 88 x 44, turned 44 x 88, centred in its cell.
    EXPECT_EQ(strip->photoRectForIndex(0), QRectF(6, 28, 88, 44));
    EXPECT_EQ(strip->photoRectForIndex(1), QRectF(128, 6, 44, 88));
    EXPECT_EQ(strip->photoRectForIndex(2), QRectF(228, 6, 44, 88));
    EXPECT_EQ(strip->frameOriginForIndex(2), QPointF(250 - 50 - 200, 0));
    EXPECT_EQ(strip->gridIndexForPoint(QPointF(199.5, 3)), 1);
}

TEST_F(Filmstrip, AClickSelectsOnlyWhenPressAndReleaseShareTheCell)
{
    strip->setFsObjects(photos(5));
    strip->setFsIndexWithAnimation(0, false);
    view->setPauseTagger(true);
    const double cellX = 100 * 2 + 50; // cell 2 in the strip's own coordinates
    strip->mouseDownAt(QPointF(cellX - 100, 50));
    strip->mouseUpAt(QPointF(cellX, 50));
    EXPECT_EQ(strip->fsIndex(), 0);
    strip->mouseDownAt(QPointF(cellX, 50));
    strip->mouseUpAt(QPointF(cellX + 10, 60));
    EXPECT_EQ(strip->fsIndex(), 2);
}

TEST_F(Filmstrip, NextFaceToNameInTheTaggingView)
{
    view->setTagger(true);
    PhotoPtr first = addPicture("first"), second = addPicture("second"), third = addPicture("third");
    BoxPtr a = addBox(first, 0.1), b = addBox(first, 0.5), c = addBox(second), d = addBox(third);
    TagPtr named = addTag(QStringLiteral("Named"), {b, c});
    const QList<RecordPtr> faces = {a, b, c, d};
    strip->setFsObjects(faces);

    // The leftmost untagged face of the shown photo first.
    strip->setFsIndexWithAnimation(1, false);
    strip->selectNextObjectWithAnimation(false);
    EXPECT_EQ(strip->fsIndex(), 0);
    EXPECT_EQ(manager().selectedBoxes(), QList<BoxPtr> {a});

    // None left there: the first untagged face of another photo from the current index on, wrapping.
    manager().addBoxToTag(a, named);
    strip->selectNextObjectWithAnimation(false);
    EXPECT_EQ(strip->fsIndex(), 3);
    EXPECT_EQ(view->photo(), third);
    EXPECT_EQ(manager().selectedBoxes(), QList<BoxPtr> {d});

    // Everything named: back to the first face.
    manager().addBoxToTag(d, named);
    strip->selectNextObjectWithAnimation(false);
    EXPECT_EQ(strip->fsIndex(), 0);

    // A paused tagger shows the face's photo but selects nothing.
    view->setPauseTagger(true);
    manager().clearSelectedBoxes();
    strip->setFsIndexWithAnimation(2, false);
    EXPECT_EQ(view->photo(), second);
    EXPECT_TRUE(manager().selectedBoxes().isEmpty());
}

TEST_F(Filmstrip, ListChanges)
{
    platform::Button previous(QRectF(0, 0, 20, 20)), next(QRectF(0, 0, 20, 20));
    strip->setButtons(&previous, &next);
    QList<RecordPtr> list = photos(4);
    strip->arrangedObjectsChanged(list);
    strip->setFsIndexWithAnimation(2, false);
    EXPECT_TRUE(next.isEnabled());

    // The shown photo stays when others come and go.
    list.removeAt(0);
    strip->arrangedObjectsChanged(list);
    EXPECT_EQ(strip->fsIndex(), 1);
    EXPECT_EQ(strip->fsObject(), list.at(1));
    // The same list again (a photo turned or put back) keeps the shown photo's cell centred.
    strip->arrangedObjectsChanged(list);
    EXPECT_EQ(strip->frame().topLeft(), strip->frameOriginForIndex(1));
    EXPECT_EQ(view->photo(), list.at(1));

    // A search starts again from the first photo.
    strip->setSearchSortPerformed(true);
    strip->arrangedObjectsChanged({list.at(2), list.at(1)});
    EXPECT_EQ(strip->fsIndex(), 0);
    EXPECT_EQ(view->photo(), list.at(2));

    // A search that finds nothing empties the view and disables the buttons.
    strip->setSearchSortPerformed(true);
    strip->arrangedObjectsChanged({});
    EXPECT_FALSE(previous.isEnabled());
    EXPECT_FALSE(next.isEnabled());
    EXPECT_EQ(view->photo(), nullptr);
    EXPECT_EQ(strip->frame(), clip->bounds()) << "the message is centred in the whole clip";
    strip->setFsIndexWithAnimation(3, true);
    strip->forward();
    EXPECT_EQ(strip->fsObject(), list.at(2)) << "an empty list is never read";
}
