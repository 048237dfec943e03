#pragma once

#include <PreviewShell.h>

#include <memory>

class FullScreenPresentationService;
class KXScrollView;
class MainWindow;
class PreviewController;
struct GridPlaces;

// The preview pane in the main window: it makes the pane's controller, lays the pane into the right column
// under the tag list (shown, with the tag list already giving up its bottom, which is the controller's
// starting state) and answers what the pane asks of the shell: the column divider, the tag list and its
// grid, the program's slideshow player, the movie save sheet on the main window and the movie export.
class PreviewPaneShell : public PreviewShell
{
public:
    // Over the tag grid of the window's grid places, handed once as the window is wired.
    PreviewPaneShell(MainWindow *window, const GridPlaces &places, FullScreenPresentationService &presentation);
    ~PreviewPaneShell() override;

    PreviewController &controller() const { return *m_controller; }

    // --- PreviewShell
    void updateResizeStripes() override;
    platform::View *tagScrollView() override;
    void updateTagGrid() override;
    void previewShown(bool shown) override;
    void playSlideshow(const QList<PhotoPtr> &photos, int startIndex, int settingsIndex) override;
    int currentlyDisplayedSlideIndex() const override;
    void runMovieSavePanel(const QString &directory, std::function<void(bool, const QString &)> done) override;
    void encodeSlideshowToFile(const QString &path, const platform::CodablePtr &slideshow,
                               const QStringList &imagePaths) override;

private:
    MainWindow *m_window;
    KXScrollView *m_tagScrollView;
    platform::View *m_tagGrid;
    FullScreenPresentationService &m_presentation;
    std::unique_ptr<PreviewController> m_controller;
};
