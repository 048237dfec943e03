/*
 * Pairs each single-photo view with its filmstrip, its arrow buttons and a menu delegate, and then
 * drives the pairs. The constructor does the wiring, reload fills the strips, and the two show
 * methods switch the window before they pick the strip's cell. Stepping, deleting and the
 * questions about the shown photo go through currentSingleView, which reads the view switch, so in
 * a grid they do nothing or answer empty. Views and strips are held weakly, since the window may
 * free them first, while the delegates are owned here and must be detached before they go.
 */
#include "SinglePhotoViews.h"

#include "GridsShell.h"
#include "MainViewSwitch.h"

#include <GenericSinglePhotoDelegate.h>
#include <KXBackgroundView.h>
#include <KXBreadCrumbView.h>
#include <KXButton.h>
#include <KXFilmstrip.h>
#include <KXSinglePhotoView.h>
#include <ObjectManager.h>
#include <Window.h>

namespace {

// The strip's arrow buttons on either side of the clip the strip slides in: they step through it.
void addArrowButtons(KXFilmstrip *strip, platform::View *background)
{
    if (!background)
        return;
    constexpr double Side = 16.0, Margin = 4.0;
    const QRectF bounds = background->bounds();
    // Rounded down to a whole coordinate: a background 51 high gives 17.5, so the arrows stand at
    // 17.
    const double y = std::floor((bounds.height() - Side) / 2.0);
    auto arrow = [&](const char *image, double x, auto step) {
        auto *button = new KXButton(QRectF(x, y, Side, Side));
        button->setImage(platform::Image::imageNamed(QString::fromLatin1(image)));
        button->setButtonType(platform::MomentaryChangeButton);
        button->setAllowTracking(false);
        // The button lives in the background, not in the strip, so the action holds the strip
        // weakly and a click after the strip is gone does nothing.
        button->setAction([strip = QPointer<KXFilmstrip>(strip), step](platform::Control *) {
            if (strip)
                (strip.data()->*step)();
        });
        background->addSubview(button);
        return button;
    };
    KXButton *previous = arrow("button_filmstrip_left", Margin, &KXFilmstrip::backward);
    // The next arrow stands just beyond the clip, which may leave room for more controls at the strip's end.
    const platform::View *clip = strip->superview();
    // With a clip that ends at 400 the arrow starts at 404. When the strip's superview is not a
    // direct child of the background, its frame is in other coordinates, so the arrow goes to the
    // right edge instead: 480 in a background 500 wide.
    const double nextX
        = clip && clip->superview() == background ? clip->frame().right() + Margin : bounds.width() - Side - Margin;
    KXButton *next = arrow("button_filmstrip_right", nextX, &KXFilmstrip::forward);
    // Only the left margin stretches, so the arrow keeps its distance from the right edge when the
    // background is resized.
    next->setAutoresizingMask(platform::View::ViewMinXMargin);
    strip->setButtons(previous, next);
}

} // namespace

// A place that is null or holds another class casts to null here, and its pair is then left
// unwired.
SinglePhotoViews::SinglePhotoViews(MainViewSwitch &viewSwitch, const GridPlaces &places, GridsShell &shell)
    : m_switch(viewSwitch)
    , m_photoView(qobject_cast<KXSinglePhotoView *>(places.photoSinglePhotoView))
    , m_taggerView(qobject_cast<KXSinglePhotoView *>(places.boxSinglePhotoView))
    , m_photoStrip(qobject_cast<KXFilmstrip *>(places.photoFilmstrip))
    , m_boxStrip(qobject_cast<KXFilmstrip *>(places.boxFilmstrip))
{
    struct Paired
    {
        KXSinglePhotoView *view;
        KXFilmstrip *strip;
        platform::View *background;
        MainViewSwitch::View which;
    };
    const Paired views[] = {
        {m_photoView.data(), m_photoStrip.data(), places.photoFilmstripBackground, MainViewSwitch::View::PhotoSingle},
        {m_taggerView.data(), m_boxStrip.data(), places.boxFilmstripBackground, MainViewSwitch::View::FaceSingle}};
    for (const auto &[view, strip, background, which] : views) {
        // A view is wired only together with its strip. A skipped pair has no delegate, which is
        // why the later methods test every pointer.
        if (!view || !strip)
            continue;
        view->setFilmstrip(strip);
        view->setBreadCrumbView(places.breadCrumbView);
        strip->setSinglePhotoView(view);
        if (background)
            addArrowButtons(strip, background);
        auto delegate = std::make_unique<GenericSinglePhotoDelegate>(view, which, nullptr, shell);
        // The view gets a plain pointer, and ownership moves to the member below. The destructor
        // has to take the pointer back.
        view->setDelegate(delegate.get());
        delegate->buildMenus();
        (view == m_photoView ? m_photoDelegate : m_taggerDelegate) = std::move(delegate);
    }
}

// The delegates are freed after this body has run, and the views may live on in the window, so
// each surviving view drops its delegate first.
SinglePhotoViews::~SinglePhotoViews()
{
    for (KXSinglePhotoView *view : {m_photoView.data(), m_taggerView.data()})
        if (view)
            view->setDelegate(nullptr);
}

KXSinglePhotoView *SinglePhotoViews::photoView() const
{
    return m_photoView;
}

KXSinglePhotoView *SinglePhotoViews::taggerView() const
{
    return m_taggerView;
}

// Both the views and their menu delegates need the controller. It comes after construction, so
// until this call they have none from here.
void SinglePhotoViews::setTagViewDelegate(TaggingController *controller)
{
    for (KXSinglePhotoView *view : {m_photoView.data(), m_taggerView.data()})
        if (view)
            view->setTagViewDelegate(controller);
    for (GenericSinglePhotoDelegate *delegate : {m_photoDelegate.get(), m_taggerDelegate.get()})
        if (delegate)
            delegate->setTagViewDelegate(controller);
}

void SinglePhotoViews::reload(const ItemList &photos, const ItemList &faces)
{
    if (m_photoStrip)
        m_photoStrip->arrangedObjectsChanged(photos);
    if (m_boxStrip)
        m_boxStrip->arrangedObjectsChanged(faces);
}

// Null in either grid, and also when the mode's view was never there or is already freed.
KXSinglePhotoView *SinglePhotoViews::currentSingleView() const
{
    if (m_switch.isFaceSingle())
        return m_taggerView;
    if (m_switch.isPhotoSingle())
        return m_photoView;
    return nullptr;
}

// The index is used in the strip as it stands, so the grid and the strip must list the same photos
// in the same order. A negative index means no photo was chosen and lets the strip pick the next
// one.
void SinglePhotoViews::showPhotoSingleImageView(qsizetype gridIndex)
{
    ObjectManager::sharedManager().clearSelectedBoxes();
    m_switch.switchTo(MainViewSwitch::View::PhotoSingle);
    if (!m_photoStrip)
        return;
    if (gridIndex >= 0)
        m_photoStrip->setFsIndexWithAnimation(int(gridIndex), false);
    else
        m_photoStrip->selectNextObjectWithAnimation(false);
    m_photoStrip->windowDidResize();
    if (m_photoView) {
        m_photoView->setNeedsDisplayForPhoto(m_photoView->photo());
        // With the focus on the view, key presses reach it rather than the grid that was just
        // left. A view outside a window is skipped.
        if (platform::Window *window = m_photoView->window())
            window->makeFirstResponder(m_photoView);
    }
}

void SinglePhotoViews::showBoxSingleImageView(const RecordPtr &gridFace)
{
    ObjectManager::sharedManager().clearSelectedBoxes();
    m_switch.switchTo(MainViewSwitch::View::FaceSingle);
    if (!m_boxStrip)
        return;
    // A null face, or one the strip does not list, gives -1 and falls to the strip's own choice
    // below.
    const int index = gridFace ? int(m_boxStrip->fsObjects().indexOf(gridFace)) : -1;
    // The pause is lifted before the strip moves, in the same order as in filmstripStep.
    if (m_taggerView)
        m_taggerView->setPauseTagger(false);
    if (index >= 0)
        m_boxStrip->setFsIndexWithAnimation(index, false);
    else
        m_boxStrip->selectNextObjectWithAnimation(false);
    m_boxStrip->windowDidResize();
    if (m_taggerView) {
        m_taggerView->setNeedsDisplayForPhoto(m_taggerView->photo());
        if (platform::Window *window = m_taggerView->window())
            window->makeFirstResponder(m_taggerView);
    }
}

// Any value but FaceSingle leads to the photo grid.
void SinglePhotoViews::leave(MainViewSwitch::View single)
{
    const bool faces = single == MainViewSwitch::View::FaceSingle;
    ObjectManager::sharedManager().clearSelectedBoxes();
    m_switch.switchTo(faces ? MainViewSwitch::View::FaceGrid : MainViewSwitch::View::PhotoGrid);
}

void SinglePhotoViews::filmstripStep(bool forward)
{
    KXSinglePhotoView *view = currentSingleView();
    if (!view || !view->filmstrip())
        return;
    view->setPauseTagger(false);
    forward ? view->filmstrip()->forward() : view->filmstrip()->backward();
}

void SinglePhotoViews::deletePhoto()
{
    if (KXSinglePhotoView *view = currentSingleView())
        view->deletePhoto();
}

void SinglePhotoViews::windowDidResize()
{
    // Both strips are told, also the one that is not in front, so it does not keep an outdated
    // size until it is entered.
    for (KXFilmstrip *strip : {m_photoStrip.data(), m_boxStrip.data()})
        if (strip)
            strip->windowDidResize();
}

void SinglePhotoViews::setNeedsDisplayForPhoto(const PhotoPtr &photo)
{
    for (KXSinglePhotoView *view : {m_photoView.data(), m_taggerView.data()})
        if (view)
            view->setNeedsDisplayForPhoto(photo);
    // A cell's marks (a missing picture's) come from the photo, which the strip does not watch.
    for (KXFilmstrip *strip : {m_photoStrip.data(), m_boxStrip.data()})
        if (strip)
            strip->setNeedsDisplay(true);
}

PhotoPtr SinglePhotoViews::shownPhoto() const
{
    const KXSinglePhotoView *view = currentSingleView();
    return view ? view->photo() : nullptr;
}

// Order and repeats are kept, so that stripIndex also points into this list. Two faces of photo A
// and one of photo B give A, A, B, and index 2 is B. An object that is neither a photo nor a face
// is left out.
QList<PhotoPtr> SinglePhotoViews::stripPhotos() const
{
    const KXSinglePhotoView *view = currentSingleView();
    QList<PhotoPtr> photos;
    if (const KXFilmstrip *strip = view ? view->filmstrip() : nullptr) {
        for (const RecordPtr &object : strip->fsObjects()) {
            if (auto photo = std::dynamic_pointer_cast<Photo>(object))
                photos.append(photo);
            else if (auto box = std::dynamic_pointer_cast<Box>(object))
                photos.append(box->fsPhoto());
        }
    }
    return photos;
}

// Without a strip the answer is 0, the same as for the first cell, so a caller has to look at
// stripPhotos to tell the two apart.
int SinglePhotoViews::stripIndex() const
{
    const KXSinglePhotoView *view = currentSingleView();
    const KXFilmstrip *strip = view ? view->filmstrip() : nullptr;
    return strip ? strip->fsIndex() : 0;
}
