/*
 * Tests a three-star rating control that both shows and sets the rating of the selected photos.
 * The view learns about the selection and the active view through the installed shell hooks, which
 * the tests replace with a fake. A click runs from the button through the view to the photos,
 * while updateVisibleRating() goes the other way, from the photos to the stars. The last tests
 * cover the refresh by the bread crumb bar and ratings out of range.
 */
#include "KXRatingView.h"

#include <Button.h>
#include <KXBreadCrumbView.h>
#include <KXShellHooks.h>
#include <Photo.h>

#include <gtest/gtest.h>

namespace kx_rating_view_test {

// Answers the hooks from plain fields, so a test sets the active view and the selection by
// assignment. Hooks not overridden here keep the answers of the base class.
class FakeShell : public NoKXShellHooks
{
public:
    bool photoView = false;
    bool singleImageView = false;
    bool filesExist = true;
    QList<std::shared_ptr<Photo>> selected;

    bool isPhotoView() const override { return photoView; }
    bool isSingleImageView() const override { return singleImageView; }
    bool activeViewHasContent() const override { return true; }
    QList<std::shared_ptr<Photo>> photosSelected() const override { return selected; }
    bool allSelectedPhotosExist() const override { return filesExist; }
};

// Makes one new photo for each rating, in the given order.
QList<std::shared_ptr<Photo>> photos(std::initializer_list<int> ratings)
{
    QList<std::shared_ptr<Photo>> list;
    for (int rating : ratings) {
        list.append(Photo::create());
        list.last()->setRating(rating);
    }
    return list;
}

// Installs the fake shell and gives the view three real buttons. The shell is a member of the
// fixture, so TearDown uninstalls it before it is destroyed.
class KXRatingViewTest : public ::testing::Test
{
protected:
    FakeShell shell;
    KXRatingView view {QRectF(0, 0, 51, 16)};

    void SetUp() override
    {
        KXShellHooks::install(&shell);
        platform::Button *stars[3];
        // The loop variable is a reference to the pointer, so that each new button is stored in
        // the array.
        for (platform::Button *&star : stars) {
            // All three stars share one frame. That does no harm, since they are clicked with
            // performClick() and not by position.
            star = new platform::Button(QRectF(0, 0, 16, 16));
            star->setButtonType(platform::PushOnPushOffButton);
            view.addSubview(star);
        }
        view.setRatingButtons(stars[0], stars[1], stars[2]);
    }
    void TearDown() override { KXShellHooks::install(nullptr); }

    // The lit stars as a text: "110" is stars 1 and 2 on.
    QString lit() const
    {
        QString text;
        for (int star = 1; star <= 3; ++star)
            text += view.ratingButton(star)->state() == platform::OnState ? u'1' : u'0';
        return text;
    }
    QString enabled() const
    {
        QString text;
        for (int star = 1; star <= 3; ++star)
            text += view.ratingButton(star)->isEnabled() ? u'1' : u'0';
        return text;
    }
};

// Clicking the star that equals the shown rating takes one off, so 2 becomes 1 and 1 becomes 0.
// Another star sets its own number. A click also flips that button's own state, so the view has to
// set the stars again: with 2 shown, star 1 would go out, yet it must be lit for the new rating of
// 1.
TEST_F(KXRatingViewTest, ClickingAStarSetsTheRatingOfTheSelectedPhotos)
{
    // rating shown, star clicked -> new rating
    const struct
    {
        int shown, star, rating;
        const char *lit;
    } cases[]
        = {{2, 2, 1, "100"}, {2, 1, 1, "100"}, {2, 3, 3, "111"}, {3, 3, 2, "110"}, {1, 1, 0, "000"}, {0, 2, 2, "110"}};
    for (const auto &c : cases) {
        // The two photos start with different ratings, and both must end up with the new one.
        shell.selected = photos({0, 3});
        view.setRating(c.shown);
        view.ratingButton(c.star)->performClick();
        EXPECT_EQ(view.rating(), c.rating) << c.shown << " " << c.star;
        EXPECT_EQ(lit(), QString::fromLatin1(c.lit)) << c.shown << " " << c.star;
        for (const auto &photo : shell.selected)
            EXPECT_EQ(photo->rating(), c.rating) << c.shown << " " << c.star;
    }

    // Anything but a star leaves the rating as it is and still writes it.
    view.setRating(2);
    shell.selected = photos({0});
    view.ratingButtonClicked(nullptr);
    EXPECT_EQ(view.rating(), 2);
    EXPECT_EQ(shell.selected.first()->rating(), 2);
}

// In the photo grid a rating shows only if the selected photos share it and their files exist;
// otherwise it is 0. The stars are enabled when something is selected and no file is missing, so
// mixed ratings can still be overwritten. The single photo view takes the first photo's rating,
// here 3, even with a file missing, and leaves the enabling alone.
TEST_F(KXRatingViewTest, ShowsTheRatingOfTheSelection)
{
    const struct
    {
        const char *name;
        bool photoView, singleImageView, filesExist;
        QList<std::shared_ptr<Photo>> selected;
        int rating;
        const char *enabled;
    } cases[] = {
        {"photo grid, one rating", true, false, true, photos({2, 2}), 2, "111"},
        {"photo grid, mixed ratings", true, false, true, photos({1, 3}), 0, "111"},
        {"photo grid, a file missing", true, false, false, photos({2}), 0, "000"},
        {"photo grid, nothing selected", true, false, true, {}, 0, "000"},
        {"single photo keeps the enabling", false, true, false, photos({3, 1}), 3, "010"},
        {"another view changes nothing", false, false, true, photos({3}), 1, "010"},
    };
    for (const auto &c : cases) {
        shell.photoView = c.photoView;
        shell.singleImageView = c.singleImageView;
        shell.filesExist = c.filesExist;
        shell.selected = c.selected;
        // Rating 1 with only star 2 enabled is a recognisable start: only the last case expects
        // both to survive, which shows that nothing was touched.
        view.setRating(1);
        for (int star = 1; star <= 3; ++star)
            view.ratingButton(star)->setEnabled(star == 2);
        view.updateVisibleRating();
        EXPECT_EQ(view.rating(), c.rating) << c.name;
        EXPECT_EQ(enabled(), QString::fromLatin1(c.enabled)) << c.name;
    }
}

// The view starts at 0 and is not updated directly here, so the 3 has to come through the bar.
TEST_F(KXRatingViewTest, TheBreadCrumbBarRefreshesTheRatingWhenItLaysOutItsButtons)
{
    KXBreadCrumbView bar(QRectF(0, 0, 600, 38));
    KXBreadCrumbView::Controls controls;
    controls.ratingView = &view;
    bar.setControls(controls);
    // The selection is in place before the layout, because the view reads it from the shell when
    // it is refreshed.
    shell.photoView = true;
    shell.selected = photos({3});
    bar.setCurrentState(0);
    bar.orientButtons();
    EXPECT_EQ(view.rating(), 3);
    // The view belongs to the fixture and outlives the bar, so it is taken out of the controls
    // before the bar is destroyed.
    controls.ratingView = nullptr;
    bar.setControls(controls);
}

// Only the stars are checked: 5 lights all three and -1 lights none.
TEST_F(KXRatingViewTest, RatingsOutsideTheRangeLightAllOrNoStars)
{
    view.setRating(5);
    EXPECT_EQ(lit(), QStringLiteral("111"));
    view.setRating(-1);
    EXPECT_EQ(lit(), QStringLiteral("000"));
}

} // namespace kx_rating_view_test
