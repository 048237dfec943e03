#pragma once

#include <Image.h>
#include <ObserverToken.h>

#include <QList>
#include <QObject>
#include <QPointer>

class KXSegmentedControl;
class KXSinglePhotoView;
class MenuCommands;
struct GridPlaces;

// What the window's segmented controls do. The tag grid's switch shows its pictures alone (left) or with their
// names (right), through View > Tag Details, and follows that setting however it changes. Beside each filmstrip,
// the left segment lowers the shown photo's rating by one star and the right one raises it, through the Photos
// menu's rating (one step of undo each); the middle segment shows the rating. Both are disabled while the view shows
// no photo.
class ToolbarSegments : public QObject
{
    Q_OBJECT

public:
    static constexpr int PicturesSegment = 0, NamesSegment = 1;
    static constexpr int LowerSegment = 0, RatingSegment = 1, RaiseSegment = 2;

    // The window's segmented controls, handed once as the window is wired.
    struct Segments
    {
        KXSegmentedControl *tagText = nullptr;
        KXSegmentedControl *photoRating = nullptr;
        KXSegmentedControl *boxRating = nullptr;
    };
    // The rating controls follow the single views and the breadcrumb bar's stars of the grids' places.
    ToolbarSegments(const Segments &segments, const GridPlaces &places, MenuCommands &commands);
    ~ToolbarSegments() override;

    // The rating a click on the segment gives a photo rated `rating`: one star less or more, within 0 to 3.
    static int ratingAfter(int segment, int rating);
    // The middle segment's strip for a rating: that many stars of three lit, alike in all four frames.
    static platform::Image ratingStrip(int rating);

    // Each rating control shows its photo's rating again, its buttons enabled only over a photo.
    void showRatings();

private:
    struct RatingControl
    {
        QPointer<KXSegmentedControl> control;
        QPointer<KXSinglePhotoView> view;
        int shown = -1;
    };

    void wireRating(KXSegmentedControl *control, KXSinglePhotoView *view);
    void ratingClicked(const KXSegmentedControl *control, const KXSinglePhotoView *view);
    void tagTextClicked();
    void showTagDetails();

    MenuCommands &m_commands;
    QPointer<KXSegmentedControl> m_tagText;
    QList<RatingControl> m_ratings;
    platform::ObserverToken m_detailsObservation;
};
