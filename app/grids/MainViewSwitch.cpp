/*
 * Moves the main window between its views and remembers the choice in the user defaults. Requests
 * end in enter(), which stores a main view first and then drives the window through its steps.
 * restore() picks the view to enter from the stored name, so switchTo() writes that name before
 * calling it. Questions about the view in front are answered from the defaults too, unless the
 * loading or setup tab shows.
 */
#include "MainViewSwitch.h"

#include <UserDefaults.h>

namespace {

const QString CurrentActiveViewKey = QStringLiteral("KXCurrentActiveView");
const QString ActivePhotoViewKey = QStringLiteral("KXCurrentActivePhotoView");
const QString ActiveTaggerViewKey = QStringLiteral("KXCurrentActiveTaggerView");

using View = MainViewSwitch::View;

bool isMainView(View view)
{
    return view != View::Loading && view != View::Setup;
}

// The trash is not counted here, so entering it hides the sliders and preloads no thumbnails.
bool isGrid(View view)
{
    return view == View::PhotoGrid || view == View::FaceGrid;
}

} // namespace

MainViewSwitch::MainViewSwitch(Window &window, platform::UserDefaults &defaults)
    : m_window(window)
    , m_defaults(defaults)
{ }

// These strings are what the defaults hold: changing one makes a view stored under the old string
// unknown to viewNamed(). A new main view needs a name here and a place in viewNamed()'s list.
QString MainViewSwitch::nameOf(View view)
{
    switch (view) {
    case View::PhotoGrid:
        return QStringLiteral("Photo Grid");
    case View::FaceGrid:
        return QStringLiteral("Box Grid");
    case View::PhotoSingle:
        return QStringLiteral("Photo Single");
    case View::FaceSingle:
        return QStringLiteral("Box Single");
    case View::Trash:
        return QStringLiteral("Trash");
    case View::Loading:
    case View::Setup:
        break;
    }
    return {};
}

std::optional<MainViewSwitch::View> MainViewSwitch::viewNamed(const QString &name)
{
    for (View view : {View::PhotoGrid, View::FaceGrid, View::PhotoSingle, View::FaceSingle, View::Trash})
        if (name == nameOf(view))
            return view;
    return std::nullopt;
}

std::optional<MainViewSwitch::View> MainViewSwitch::storedView() const
{
    return viewNamed(m_defaults.stringForKey(CurrentActiveViewKey));
}

std::optional<MainViewSwitch::View> MainViewSwitch::currentView() const
{
    if (const std::optional<View> tab = m_window.shownTab(); tab && !isMainView(*tab))
        return tab;
    return storedView();
}

platform::View *MainViewSwitch::frontView() const
{
    const std::optional<View> view = currentView();
    return view ? m_window.viewObject(*view) : nullptr;
}

platform::View *MainViewSwitch::storedViewObject() const
{
    return m_window.viewObject(storedView().value_or(View::Trash));
}

// Expects a main view: Loading and Setup have an empty name, which would replace the stored one.
// enter() keeps them out.
void MainViewSwitch::store(View view)
{
    m_defaults.setObject(nameOf(view), CurrentActiveViewKey);
    // Each mode remembers the view it was last in; the trash belongs to neither.
    if (view == View::PhotoGrid || view == View::PhotoSingle)
        m_defaults.setObject(nameOf(view), ActivePhotoViewKey);
    else if (view == View::FaceGrid || view == View::FaceSingle)
        m_defaults.setObject(nameOf(view), ActiveTaggerViewKey);
}

void MainViewSwitch::enter(View view)
{
    if (isMainView(view))
        store(view);
    // Asked before selectTab(), which changes the answer; the steps below depend on the tab shown
    // before the switch.
    const bool tabChanges = m_window.shownTab() != view;
    m_window.clearSelection(view, tabChanges);
    if (tabChanges) {
        m_window.selectTab(view);
        m_window.placeBreadCrumb();
        m_window.makeFirstResponder(view);
        if (isMainView(view) && view != View::Trash)
            m_window.followView(view);
    }
    // The sliders show under the grids only; the loading tab leaves the buttons as they are.
    if (view != View::Loading)
        m_window.showButtons(Buttons {isGrid(view), view == View::PhotoGrid, view == View::FaceGrid});
    if (!isMainView(view))
        return;
    if (isGrid(view))
        m_window.preloadThumbnails(view);
    m_window.updateStatusLine();
    if (view != View::Trash)
        m_window.showGuideFor(view);
    // Sent last, so listeners find the view stored, its tab selected and the buttons set.
    emit changed();
}

void MainViewSwitch::restore(std::optional<View> fromSingle)
{
    m_window.reloadGrids();
    const std::optional<View> stored = storedView();
    // The order matters when the two disagree: with the photo grid stored and FaceSingle named,
    // the face grid wins. A stored FaceSingle with nothing named passes both tests and is entered
    // itself.
    if (stored == View::FaceGrid || fromSingle == View::FaceSingle)
        enter(View::FaceGrid);
    else if (stored == View::PhotoGrid || fromSingle == View::PhotoSingle)
        enter(View::PhotoGrid);
    else
        enter(stored.value_or(View::PhotoGrid)); // the trash stays: it is left only by its own command
}

void MainViewSwitch::switchTo(View view)
{
    store(view);
    restore();
}

void MainViewSwitch::toggleTrash()
{
    // The trash counts as shown only when its tab is: at start-up the stored trash is restored through here
    // while no view shows yet, and that enters the trash.
    if (storedView() == View::Trash && m_window.shownTab() == View::Trash) {
        switchTo(m_returnFromTrash);
        return;
    }
    // The raw string tells an empty store from an unknown name, since storedView() gives none for
    // both. An unknown name returns to the photo grid; an empty one leaves the return view as it
    // was. This runs before enter(), which overwrites the name with the trash's.
    const QString stored = m_defaults.stringForKey(CurrentActiveViewKey);
    if (storedView() != View::Trash && !stored.isEmpty())
        m_returnFromTrash = viewNamed(stored).value_or(View::PhotoGrid);
    enter(View::Trash);
}

void MainViewSwitch::toggleTaggingMode()
{
    const std::optional<View> stored = storedView();
    if (stored == View::PhotoGrid || stored == View::PhotoSingle) {
        // With "Box Single" remembered the tagger opens on the single face view; a missing or
        // unknown name gives the face grid.
        const std::optional<View> faces = viewNamed(m_defaults.stringForKey(ActiveTaggerViewKey));
        switchTo(faces == View::FaceSingle ? View::FaceSingle : View::FaceGrid);
    } else if (stored == View::FaceGrid || stored == View::FaceSingle) {
        switchTo(View::PhotoGrid);
    } else {
        restore();
    }
}
