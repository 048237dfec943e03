#include "PreviewPaneShell.h"

#include "FullScreenPresentationService.h"
#include "GridPlaces.h"
#include "MainWindow.h"

#include <KXScrollView.h>
#include <MUPhotoView.h>
#include <PreviewController.h>

PreviewPaneShell::PreviewPaneShell(MainWindow *window, const GridPlaces &places,
                                   FullScreenPresentationService &presentation)
    : m_window(window)
    , m_tagScrollView(places.tagScrollView)
    , m_tagGrid(places.tagView)
    , m_presentation(presentation)
{
    m_controller = std::make_unique<PreviewController>(m_tagScrollView->frame().width());
    m_controller->setShell(this);

    // The pane starts shown, over the tag list.
    window->placePreviewPane(m_controller->revealView(), PreviewController::kRevealHeight);
    m_controller->awakeFromNib();
    presentation.setPreviewPane(m_controller.get());
}

PreviewPaneShell::~PreviewPaneShell()
{
    m_presentation.setPreviewPane(nullptr);
    m_controller->setShell(nullptr);
    // The pane's buttons call the controller: they go with it.
    delete m_controller->revealView();
}

void PreviewPaneShell::updateResizeStripes()
{
    m_window->updateResizeStripes();
}

platform::View *PreviewPaneShell::tagScrollView()
{
    return m_tagScrollView;
}

void PreviewPaneShell::updateTagGrid()
{
    if (auto *grid = qobject_cast<MUPhotoView *>(m_tagGrid))
        grid->updateGridAndFrame();
}

void PreviewPaneShell::previewShown(bool shown)
{
    m_window->showPreviewShown(shown);
}

void PreviewPaneShell::playSlideshow(const QList<PhotoPtr> &photos, int startIndex, int settingsIndex)
{
    m_presentation.playSlideshow(photos, startIndex, settingsIndex);
}

int PreviewPaneShell::currentlyDisplayedSlideIndex() const
{
    return int(m_presentation.slideshowCtrl().currentlyDisplayedSlideIndex());
}

void PreviewPaneShell::runMovieSavePanel(const QString &directory, std::function<void(bool, const QString &)> done)
{
    m_presentation.runMovieSavePanel(m_window, directory, std::move(done));
}

void PreviewPaneShell::encodeSlideshowToFile(const QString &path, const platform::CodablePtr &slideshow,
                                             const QStringList &imagePaths)
{
    m_presentation.encodeSlideshowToFile(path, slideshow, imagePaths);
}
