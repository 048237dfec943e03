/*
 * Ties three star buttons to one stored rating and to the photos selected in the shell. A click
 * changes the rating, relights the stars, writes the rating to the photos and then emits the
 * signal. In the other direction, updateVisibleRating reads the selection and changes only what is
 * shown.
 */
#include "KXRatingView.h"

#include "KXShellHooks.h"
#include <Button.h>

#include <Photo.h>

KXRatingView::KXRatingView(const QRectF &frame)
    : platform::View(frame)
{ }

void KXRatingView::setRatingButtons(platform::Button *one, platform::Button *two, platform::Button *three)
{
    m_buttons = {one, two, three};
    for (platform::Button *button : {one, two, three}) {
        if (button)
            button->setAction([this](platform::Control *sender) { ratingButtonClicked(sender); });
    }
    // Brings the new buttons in line with the rating already stored.
    setRating(m_rating);
}

platform::Button *KXRatingView::ratingButton(int star) const
{
    return star >= 1 && star <= 3 ? m_buttons[star - 1].data() : nullptr;
}

void KXRatingView::setRating(int rating)
{
    m_rating = rating;
    for (int star = 1; star <= 3; ++star) {
        if (platform::Button *button = ratingButton(star))
            button->setState(rating >= star ? platform::OnState : platform::OffState);
    }
}

void KXRatingView::ratingButtonClicked(platform::Control *sender)
{
    // The clicked button has already toggled itself; the stars are redrawn from the new rating.
    for (int star = 1; star <= 3; ++star) {
        // With a rating of 2, star 2 gives 1 and star 3 gives 3; with a rating of 3, star 1 gives
        // 1, not 0.
        if (sender && sender == ratingButton(star))
            setRating(star == m_rating ? star - 1 : star);
    }
    updateRatingForSelectedPhotos();
    emit ratingChosen();
}

void KXRatingView::updateVisibleRating()
{
    const KXShellHooks &shell = KXShellHooks::current();
    const QList<std::shared_ptr<Photo>> photos = shell.photosSelected();
    if (shell.isPhotoView()) {
        const bool valid = !photos.isEmpty() && shell.allSelectedPhotosExist();
        for (const QPointer<platform::Button> &button : m_buttons) {
            if (button)
                button->setEnabled(valid);
        }
        // A mixed selection shows 0. The test of valid comes first because an empty list has no
        // first photo to read.
        setRating(valid && shell.allSelectedPhotosHaveSameRating() && photos.first() ? photos.first()->rating() : 0);
    } else if (shell.isSingleImageView() && !photos.isEmpty() && photos.first()) {
        // Here the buttons' enabled state stays as it was.
        setRating(photos.first()->rating());
    }
}

void KXRatingView::updateRatingForSelectedPhotos()
{
    for (const std::shared_ptr<Photo> &photo : KXShellHooks::current().photosSelected()) {
        if (photo)
            photo->setRating(m_rating);
    }
}
