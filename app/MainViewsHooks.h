#pragma once

#include <ObserverToken.h>
#include <ViewsShellHooks.h>

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <vector>

class AppController;
class BoxView;
class BoxViewDelegate;
class PhotoView;
class PhotoViewDelegate;

// What the grids ask of the program: which grid is the active main view, whether the main window shows, and
// what is selected. It also keeps the three grids of the main window fed with the library's photos, the
// faces waiting for a name and the trash, and gives the photo and face grids their controllers. Installed
// for the grids while it lives.
class MainViewsHooks : public QObject, public ViewsShellHooks
{
public:
    explicit MainViewsHooks(AppController *controller);
    ~MainViewsHooks() override;

    platform::View *currentView() const override;
    bool kvoRedrawEnabled() const override;
    bool allSelectedPhotosEitherExistOrDontExist() const override;
    bool photosAreSelected() const override;
    bool boxesAreSelected() const override;
    QList<BoxPtr> boxesSelected() const override;
    bool singleBoxIsSelected() const override;
    bool singlePhotoIsSelected() const override;
    bool mainWindowIsVisible() const override;

    // Hands each grid what it lists now.
    void reloadGrids();

private:
    // Coalesces the library's changes (announced on any thread) into one reload on the main thread.
    void scheduleReload();

    AppController *m_controller;
    QPointer<PhotoView> m_photoGrid;
    QPointer<BoxView> m_boxGrid;
    std::unique_ptr<PhotoViewDelegate> m_photoController;
    std::unique_ptr<BoxViewDelegate> m_boxController;
    std::vector<platform::ObserverToken> m_observations;
    std::atomic<bool> m_reloadQueued {false};
};
