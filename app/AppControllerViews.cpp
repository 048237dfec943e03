// Which main view shows. The view is named in the defaults under "KXCurrentActiveView"; every question
// about the view reads that name, and the tabs follow it.
#include "AppController.h"

#include "MainTabView.h"
#include "MainViewsHooks.h"
#include "MainWindow.h"
#include "SinglePhotoViews.h"

#include <KXBreadCrumbView.h>
#include <UserDefaults.h>

namespace {

const QString CurrentActiveViewKey = QStringLiteral("KXCurrentActiveView");
const QString PhotoGrid = QStringLiteral("Photo Grid");
const QString BoxGrid = QStringLiteral("Box Grid");
const QString PhotoSingle = QStringLiteral("Photo Single");
const QString BoxSingle = QStringLiteral("Box Single");
const QString Trash = QStringLiteral("Trash");

struct ViewPlace
{
    const QString &name;
    int tab;
    int breadCrumbState;
};

const ViewPlace ViewPlaces[] = {
    {PhotoGrid, MainWindow::PhotoGridTab, 0},
    {BoxGrid, MainWindow::BoxGridTab, 2},
    {PhotoSingle, MainWindow::SinglePhotoTab, 1},
    {BoxSingle, MainWindow::TaggerTab, 3},
    {Trash, MainWindow::TrashTab, 4},
};

} // namespace

QString AppController::currentView() const
{
    const QString stored = platform::UserDefaults::standardUserDefaults().stringForKey(CurrentActiveViewKey);
    for (const ViewPlace &place : ViewPlaces)
        if (stored == place.name)
            return stored;
    return PhotoGrid;
}

bool AppController::isPhotoView() const
{
    const int tab = m_window ? m_window->mainTabView->indexOfSelectedTabViewItem() : -1;
    if (tab == MainWindow::LoadingTab || tab == MainWindow::LibrarySetupTab)
        return false;
    const QString view = currentView();
    return view == PhotoGrid || view == PhotoSingle;
}

bool AppController::isBoxView() const
{
    return currentView() == BoxGrid;
}

bool AppController::isSingleImageView() const
{
    const QString view = currentView();
    return view == PhotoSingle || view == BoxSingle;
}

bool AppController::isTaggerView() const
{
    return currentView() == BoxSingle;
}

bool AppController::isTrashView() const
{
    return currentView() == Trash;
}

void AppController::selectMainTab(int tab)
{
    if (m_window)
        m_window->mainTabView->selectTabViewItemAtIndex(tab);
}

void AppController::wireGrids()
{
    m_viewsHooks = std::make_unique<MainViewsHooks>(this);
    m_viewsHooks->reloadGrids();
}

void AppController::switchMainView()
{
    if (m_viewsHooks)
        m_viewsHooks->reloadGrids();
    const QString view = currentView();
    for (const ViewPlace &place : ViewPlaces) {
        if (view != place.name)
            continue;
        m_window->sliderTabView->setHidden(false);
        selectMainTab(place.tab);
        m_window->breadCrumbView->setCurrentState(place.breadCrumbState);
        m_window->breadCrumbView->orientButtons();
        return;
    }
}

void AppController::toggleTrashMode()
{
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    if (isTrashView()) {
        defaults.setObject(m_viewReturnFromTrash, CurrentActiveViewKey);
    } else {
        m_viewReturnFromTrash = currentView();
        defaults.setObject(Trash, CurrentActiveViewKey);
    }
    switchMainView();
}

void AppController::filmstripStep(bool forward)
{
    if (m_viewsHooks && m_viewsHooks->singlePhotoViews())
        m_viewsHooks->singlePhotoViews()->filmstripStep(forward);
}

void AppController::deletePhoto()
{
    if (m_viewsHooks && m_viewsHooks->singlePhotoViews())
        m_viewsHooks->singlePhotoViews()->deletePhoto();
}

void AppController::filmstripWindowDidResize()
{
    if (m_viewsHooks && m_viewsHooks->singlePhotoViews())
        m_viewsHooks->singlePhotoViews()->windowDidResize();
}
