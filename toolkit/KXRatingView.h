#pragma once

#include <View.h>

#include <QPointer>

#include <array>

namespace platform {
class Button;
class Control;
} // namespace platform

// Three on/off star buttons (image buttons drawn from a strip) that show the rating (0 to 3) of the selected photos and
// set it. The selection and the photos come from the application shell through its hooks.
class KXRatingView : public platform::View
{
    Q_OBJECT

public:
    explicit KXRatingView(const QRectF &frame = QRectF());

    // The three stars, lowest first; each sends ratingButtonClicked when clicked.
    void setRatingButtons(platform::Button *one, platform::Button *two, platform::Button *three);
    platform::Button *ratingButton(int star) const;

    int rating() const { return m_rating; }
    // Stores the rating and lights the stars up to it.
    void setRating(int rating);

    // A click on star k turns the rating into k, or into k - 1 when k was the highest lit star; then the
    // rating goes to every selected photo.
    void ratingButtonClicked(platform::Control *sender);
    // Shows the rating of the shell's selection, and enables the stars only for a selection they can rate.
    void updateVisibleRating();
    void updateRatingForSelectedPhotos();

signals:
    // The user chose a rating with the stars, and the selected photos took it.
    void ratingChosen();

private:
    std::array<QPointer<platform::Button>, 3> m_buttons;
    int m_rating = 0;
};
