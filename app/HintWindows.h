#pragma once

#include <QString>

#include <map>
#include <memory>

class KXButton;
class MAAttachedWindow;
class MainWindow;

// The hint bubbles of the main window's buttons: each button carries a bubble that points at it from a given
// side and distance and shows when the pointer rests on the button. The delete button of the breadcrumb bar
// carries the bubble of the view it deletes in (photos in the photo grid, faces in the face grid and the
// tagger).
class HintWindows
{
public:
    enum class Hint {
        Toggle, // the photos / faces switch
        VisualSearchToggle, // all or any of the search tray's people
        VisualSearchClear,
        Rotate,
        Fullscreen,
        Slideshow,
        ShowHideBoxes,
        TrashPhoto,
        DeleteBox,
    };

    explicit HintWindows(MainWindow *window);
    ~HintWindows();

    // The hint's text.
    static QString text(Hint hint);
    // The hint's name for `--show hint:NAME` ("toggle", "vsToggle", ...); none for an unknown name.
    static bool hintForName(const QString &name, Hint *hint);

    // Gives every button its bubble.
    void setUp();
    // The delete button's bubble for the view entered: photos (photo grid) or faces (face grid, tagger).
    void setTrashDeleteHint(bool photos);
    // Shows the hint's bubble at once beside its button, as when the pointer rests there.
    bool show(Hint hint);
    std::shared_ptr<MAAttachedWindow> bubble(Hint hint) const;

    // The side code and distance in points of the hint's bubble.
    struct Placement
    {
        int side;
        double distance;
    };
    static Placement placement(Hint hint);

private:
    KXButton *button(Hint hint) const;
    // The breadcrumb bar's button of that name among the window's controls.
    KXButton *breadCrumbButton(const char *name) const;

    MainWindow *m_window;
    std::map<Hint, std::shared_ptr<MAAttachedWindow>> m_bubbles;
};
