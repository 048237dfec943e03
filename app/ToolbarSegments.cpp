/*
 * Connects segmented controls to menu commands and keeps what they show in step with the settings
 * and the photos. A click changes no photo or setting here: it goes to MenuCommands, and the
 * display is then read back from the stored value. Refreshes come from the setting's observer, the
 * ratings follower and signals of the views. Those of the rating controls compare with what is
 * already shown, so repeated calls cost little.
 */
#include "ToolbarSegments.h"

#include "GridPlaces.h"
#include "MenuCommands.h"

#include <KXBreadCrumbView.h>
#include <KXRatingView.h>
#include <KXSegmentedControl.h>
#include <KXSinglePhotoView.h>
#include <UserDefaults.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QString ShowTagDetailsKey = QStringLiteral("KXCurrentShowTagDetails");
constexpr int MaximumRating = 3;

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The first is at
// the top: y is subtracted because the painter's y axis points down.
QPainterPath star(const QPointF &centre, double radius)
{
    QPainterPath path;
    for (int point = 0; point < 10; ++point) {
        const double r = point % 2 ? radius * 0.45 : radius;
        const double angle = M_PI / 2 + point * M_PI / 5;
        const QPointF at(centre.x() + r * std::cos(angle), centre.y() - r * std::sin(angle));
        point ? path.lineTo(at) : path.moveTo(at);
    }
    path.closeSubpath();
    return path;
}

} // namespace

ToolbarSegments::ToolbarSegments(const Segments &segments, const GridPlaces &places, MenuCommands &commands)
    : m_commands(commands)
    , m_tagText(segments.tagText)
{
    if (m_tagText) {
        m_tagText->setTrackingMode(platform::SegmentSwitchTrackingSelectOne);
        m_tagText->setToolTip(tr("Show the tags' pictures only"), PicturesSegment);
        m_tagText->setToolTip(tr("Show the tags' names under their pictures"), NamesSegment);
        m_tagText->awakeFromNib();
        m_tagText->setAction([this](platform::Control *) { tagTextClicked(); });
        m_detailsObservation = defaults().observe(ShowTagDetailsKey, [this](const auto &) { showTagDetails(); });
        showTagDetails();
    }
    wireRating(segments.photoRating, qobject_cast<KXSinglePhotoView *>(places.photoSinglePhotoView));
    wireRating(segments.boxRating, qobject_cast<KXSinglePhotoView *>(places.boxSinglePhotoView));
    // Ratings change through the menus, the breadcrumb bar's stars, undo and redo as well.
    commands.setRatingsFollower([this] { showRatings(); });
    if (places.breadCrumbView)
        if (auto *stars = qobject_cast<KXRatingView *>(places.breadCrumbView->controls().ratingView))
            connect(stars, &KXRatingView::ratingChosen, this, &ToolbarSegments::showRatings);
}

ToolbarSegments::~ToolbarSegments()
{
    // The follower captures this object, so it must be taken back here. The commands object
    // therefore has to outlive this one.
    m_commands.setRatingsFollower({});
}

int ToolbarSegments::ratingAfter(int segment, int rating)
{
    // A segment other than the two buttons gives a step of 0. Raising 3 stays at 3, lowering 0
    // stays at 0, and a stored 5 lowered by one becomes 4 and is clamped to 3.
    const int step = segment == LowerSegment ? -1 : segment == RaiseSegment ? 1 : 0;
    return std::clamp(rating + step, 0, MaximumRating);
}

platform::Image ToolbarSegments::ratingStrip(int rating)
{
    constexpr double Width = 60, Height = 51, Scale = 2, Radius = 8;
    QImage strip(QSize(int(Width * 4 * Scale), int(Height * Scale)), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(Scale, Scale);
    for (int frame = 0; frame < 4; ++frame)
        for (int i = 0; i < MaximumRating; ++i) {
            // Stars stand 18 units apart around the middle of their frame: at 12, 30 and 48 in the
            // first one, 72, 90 and 108 in the second.
            const QPointF centre(frame * Width + Width / 2 + (i - 1) * (2 * Radius + 2), Height / 2);
            const bool lit = i < std::clamp(rating, 0, MaximumRating);
            painter.setPen(QPen(QColor(200, 200, 200), 1));
            painter.setBrush(lit ? QColor(250, 200, 60) : QColor(60, 60, 60));
            painter.drawPath(star(centre, Radius));
        }
    painter.end();
    platform::Image image = platform::Image::fromQImage(strip);
    // The logical size is half the pixel size, 240 by 51 against 480 by 102, so the strip keeps
    // two pixels per unit.
    image.setSize(QSizeF(Width * 4, Height));
    return image;
}

void ToolbarSegments::wireRating(KXSegmentedControl *control, KXSinglePhotoView *view)
{
    // The caller's cast gives null for a view of another type; such a control is left without an
    // action and out of the list.
    if (!control || !view)
        return;
    control->setTrackingMode(platform::SegmentSwitchTrackingMomentary);
    control->setToolTip(tr("One star less"), LowerSegment);
    control->setToolTip(tr("One star more"), RaiseSegment);
    // The middle segment only shows the rating.
    control->setEnabled(false, RatingSegment);
    control->awakeFromNib();
    control->setAction([this, control, view](platform::Control *) { ratingClicked(control, view); });
    connect(view, &KXSinglePhotoView::photoSet, this, &ToolbarSegments::showRatings);
    // The pair must be in the list before the refresh below, which gives the new control its first
    // image and button states.
    m_ratings.append({control, view});
    showRatings();
}

void ToolbarSegments::ratingClicked(const KXSegmentedControl *control, const KXSinglePhotoView *view)
{
    const PhotoPtr photo = view->photo();
    const int segment = control->selectedSegment();
    // Checked again at the click, because the photo or its file may have changed since the buttons
    // were last enabled.
    if (!photo || !photo->imageExists() || (segment != LowerSegment && segment != RaiseSegment))
        return;
    // The command rates the photo the single view shows, which is this control's.
    m_commands.menuItemSetRating(ratingAfter(segment, photo->rating()));
}

void ToolbarSegments::showRatings()
{
    for (RatingControl &rating : m_ratings) {
        if (!rating.control || !rating.view)
            continue;
        const PhotoPtr photo = rating.view->photo();
        const int shown = photo ? std::clamp(photo->rating(), 0, MaximumRating) : 0;
        bool changed = false;
        // With no photo shown (an empty tagger, a search that found nothing) there is nothing to rate, and a photo
        // whose file is missing is rated no more than it is tagged: the view offers to find or remove it instead.
        const bool rateable = photo && photo->imageExists();
        for (const int segment : {LowerSegment, RaiseSegment})
            if (rating.control->isEnabledForSegment(segment) != rateable) {
                rating.control->setEnabled(rateable, segment);
                changed = true;
            }
        // The remembered value starts at -1, which no clamped rating equals, so the first pass
        // sets an image even for 0 stars. Later passes draw a strip only when the number of stars
        // changes.
        if (shown != rating.shown) {
            rating.shown = shown;
            rating.control->setImage(ratingStrip(shown), RatingSegment);
            changed = true;
        }
        if (changed)
            rating.control->setNeedsDisplay(true);
    }
}

void ToolbarSegments::tagTextClicked()
{
    const bool names = m_tagText->selectedSegment() == NamesSegment;
    if (names != defaults().boolForKey(ShowTagDetailsKey))
        m_commands.perform(MenuCommand::TagDetails);
    // Sets the segment from the setting again, so the control does not keep the clicked segment if
    // the command left the setting as it was.
    showTagDetails();
}

void ToolbarSegments::showTagDetails()
{
    // The pointer becomes null when the control is destroyed, while the setting's observer may
    // still call this.
    if (!m_tagText)
        return;
    m_tagText->setSelectedSegment(defaults().boolForKey(ShowTagDetailsKey) ? NamesSegment : PicturesSegment);
    m_tagText->setNeedsDisplay(true);
}
