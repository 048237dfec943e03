#include "MainViewsHooks.h"

#include "AppController.h"
#include "MainTabView.h"
#include "MainWindow.h"

#include <BoxView.h>
#include <BoxViewDelegate.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <PhotoView.h>
#include <PhotoViewDelegate.h>
#include <TrashView.h>

#include <QPointer>

namespace {

// A face waits for a name while it has none, is not in the trash and its picture is made.
bool isWaitingForName(const BoxPtr &box)
{
    return !box->isTagged() && !box->trash() && !box->imageBeingCreated();
}

} // namespace

MainViewsHooks::MainViewsHooks(AppController *controller)
    : m_controller(controller)
{
    if (MainWindow *window = controller->mainWindow()) {
        m_photoGrid = qobject_cast<PhotoView *>(window->photoView);
        m_boxGrid = qobject_cast<BoxView *>(window->boxView);
    }
    if (m_photoGrid) {
        m_photoController = std::make_unique<PhotoViewDelegate>(m_photoGrid, nullptr);
        m_photoController->buildMenus();
        m_photoGrid->setDelegate(m_photoController.get());
    }
    if (m_boxGrid) {
        m_boxController = std::make_unique<BoxViewDelegate>(m_boxGrid, nullptr);
        m_boxController->buildMenu();
        m_boxGrid->setDelegate(m_boxController.get());
    }
    ObjectManager &library = ObjectManager::sharedManager();
    for (const QString &key :
         {ObjectManager::PhotosKey, ObjectManager::BoxesKey, ObjectManager::TagsKey, ObjectManager::TrashKey})
        m_observations.push_back(library.observe(key, [this](const platform::KeyValueChange &) { scheduleReload(); }));
    ViewsShellHooks::install(this);
}

MainViewsHooks::~MainViewsHooks()
{
    if (&ViewsShellHooks::current() == this)
        ViewsShellHooks::install(nullptr);
    m_observations.clear();
    if (m_photoGrid)
        m_photoGrid->setDelegate(nullptr);
    if (m_boxGrid)
        m_boxGrid->setDelegate(nullptr);
}

void MainViewsHooks::scheduleReload()
{
    if (m_reloadQueued.exchange(true))
        return;
    platform::MainThread::performAsync([self = QPointer<MainViewsHooks>(this)] {
        if (!self)
            return;
        self->m_reloadQueued = false;
        self->reloadGrids();
    });
}

void MainViewsHooks::reloadGrids()
{
    MainWindow *window = m_controller->mainWindow();
    if (!window)
        return;
    const ObjectManager &library = ObjectManager::sharedManager();
    MUPhotoView::Items photos, faces, trash;
    // The photo grid shows what the search lets through, in the chosen order.
    QList<PhotoPtr> libraryPhotos;
    libraryPhotos.reserve(library.photos().count());
    for (const PhotoPtr &photo : library.photos())
        if (!photo->trash())
            libraryPhotos.append(photo);
    for (const PhotoPtr &photo : SearchSort::arrangePhotos(libraryPhotos, m_controller->photoFilterPredicate(),
                                                           m_controller->photoSortDescriptors()))
        photos.append(photo);
    for (const BoxPtr &box : library.boxes())
        if (isWaitingForName(box))
            faces.append(box);
    // The trash lists its photos, and its tags that still hold faces.
    for (const RecordPtr &record : library.trash()) {
        if (std::dynamic_pointer_cast<Photo>(record))
            trash.append(record);
        else if (auto tag = std::dynamic_pointer_cast<Tag>(record); tag && tag->boxCount() > 0)
            trash.append(record);
    }
    const std::pair<platform::View *, const MUPhotoView::Items *> grids[]
        = {{window->photoView, &photos}, {window->boxView, &faces}, {window->trashView, &trash}};
    for (const auto &[view, items] : grids)
        if (auto *grid = qobject_cast<MUPhotoView *>(view); grid && grid->photosArray() != *items)
            grid->setPhotosArray(*items);
    m_controller->updateStatusText();
}

platform::View *MainViewsHooks::currentView() const
{
    MainWindow *window = m_controller->mainWindow();
    if (!window)
        return nullptr;
    switch (window->mainTabView->indexOfSelectedTabViewItem()) {
    case MainWindow::PhotoGridTab:
        return window->photoView;
    case MainWindow::BoxGridTab:
        return window->boxView;
    case MainWindow::TrashTab:
        return window->trashView;
    default:
        return nullptr;
    }
}

bool MainViewsHooks::kvoRedrawEnabled() const
{
    return m_controller->kvoRedrawEnabled();
}

bool MainViewsHooks::allSelectedPhotosEitherExistOrDontExist() const
{
    return m_controller->allSelectedPhotosEitherExistOrDontExist();
}

bool MainViewsHooks::photosAreSelected() const
{
    return m_controller->photosAreSelected();
}

bool MainViewsHooks::singlePhotoIsSelected() const
{
    return m_controller->singlePhotoIsSelected();
}

bool MainViewsHooks::boxesAreSelected() const
{
    return !ObjectManager::sharedManager().selectedBoxes().isEmpty();
}

QList<BoxPtr> MainViewsHooks::boxesSelected() const
{
    return ObjectManager::sharedManager().selectedBoxes();
}

bool MainViewsHooks::singleBoxIsSelected() const
{
    return ObjectManager::sharedManager().selectedBoxes().size() == 1;
}

bool MainViewsHooks::mainWindowIsVisible() const
{
    MainWindow *window = m_controller->mainWindow();
    return window && window->isVisible();
}
