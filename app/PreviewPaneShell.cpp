#include "PreviewPaneShell.h"

#include "FullScreenPresentationService.h"
#include "MainWindow.h"

#include <KXResizeStripes.h>
#include <KXRightColumn.h>
#include <KXScrollView.h>
#include <MUPhotoView.h>
#include <PreviewController.h>

PreviewPaneShell::PreviewPaneShell(MainWindow *window, FullScreenPresentationService &presentation)
    : m_window(window)
    , m_presentation(presentation)
{
    const QRectF tags = window->tagScrollView->frame();
    m_controller = std::make_unique<PreviewController>(tags.width());
    m_controller->setShell(this);
    m_controller->setPreviewButtonInMainWindow(window->previewButton);

    // The pane starts shown: it sits where the tag list's bottom was, and the tag list gives that up. It
    // keeps its distance from the column's foot and lies below the search tray when it slides down.
    platform::View *pane = m_controller->revealView();
    pane->setFrame(QRectF(tags.x(), tags.y(), tags.width(), PreviewController::kRevealHeight));
    pane->setAutoresizingMask(platform::View::ViewWidthSizable | platform::View::ViewMaxYMargin);
    window->tagScrollView->setFrame(tags.adjusted(0, PreviewController::kRevealHeight, 0, 0));
    window->rightColumn->addSubviewPositioned(pane, platform::View::Below, window->tagScrollView);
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
    m_window->resizeStripes->updateFrameOriginWithDeltaX(0);
}

platform::View *PreviewPaneShell::tagScrollView()
{
    return m_window->tagScrollView;
}

void PreviewPaneShell::updateTagGrid()
{
    if (auto *grid = qobject_cast<MUPhotoView *>(m_window->tagView))
        grid->updateGridAndFrame();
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
