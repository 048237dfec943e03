#pragma once

#include <View.h>

#include <QPointer>

#include <array>

// Owner of the main window's custom tool-tip views: one short text view per button. The shell wraps the
// views it uses in attached windows and hands them to their buttons. A view that a bubble has taken
// belongs to the bubble from then on; the controller deletes only the views nobody took.
class ToolTipController
{
public:
    enum Outlet {
        Toggle,
        GroupDropdown,
        TagText,
        TagSettings,
        Share,
        Rotate,
        Fullscreen,
        Slideshow,
        Preview,
        VsToggle,
        VsClear,
        ShowHideBoxes,
        TrashPhoto,
        DeleteBox,
        Trash,
        BackToPhotos,
        BackToFaces,
        OutletCount
    };

    ToolTipController() = default;
    ~ToolTipController();
    ToolTipController(const ToolTipController &) = delete;
    ToolTipController &operator=(const ToolTipController &) = delete;

    // Builds the seventeen views with their texts (the "Tooltips" interface).
    static std::unique_ptr<ToolTipController> loadTooltips();

    platform::View *view(Outlet outlet) const { return m_views[outlet]; }
    // Lets go of the old view (deleting it when nobody took it) and keeps the new one.
    void setView(Outlet outlet, platform::View *view);

#define CORVANE_TOOLTIP_OUTLET(getter, setter, outlet)                                                                 \
    platform::View *getter() const                                                                                     \
    {                                                                                                                  \
        return view(outlet);                                                                                           \
    }                                                                                                                  \
    void setter(platform::View *v)                                                                                     \
    {                                                                                                                  \
        setView(outlet, v);                                                                                            \
    }
    CORVANE_TOOLTIP_OUTLET(toggleToolTip, setToggleToolTip, Toggle)
    CORVANE_TOOLTIP_OUTLET(groupDropdownToolTip, setGroupDropdownToolTip, GroupDropdown)
    CORVANE_TOOLTIP_OUTLET(tagTextToolTip, setTagTextToolTip, TagText)
    CORVANE_TOOLTIP_OUTLET(tagSettingsToolTip, setTagSettingsToolTip, TagSettings)
    CORVANE_TOOLTIP_OUTLET(shareToolTip, setShareToolTip, Share)
    CORVANE_TOOLTIP_OUTLET(rotateToolTip, setRotateToolTip, Rotate)
    CORVANE_TOOLTIP_OUTLET(fullscreenToolTip, setFullscreenToolTip, Fullscreen)
    CORVANE_TOOLTIP_OUTLET(slideshowToolTip, setSlideshowToolTip, Slideshow)
    CORVANE_TOOLTIP_OUTLET(previewToolTip, setPreviewToolTip, Preview)
    CORVANE_TOOLTIP_OUTLET(vsToggleToolTip, setVsToggleToolTip, VsToggle)
    CORVANE_TOOLTIP_OUTLET(vsClearToolTip, setVsClearToolTip, VsClear)
    CORVANE_TOOLTIP_OUTLET(showHideBoxesToolTip, setShowHideBoxesToolTip, ShowHideBoxes)
    CORVANE_TOOLTIP_OUTLET(trashPhotoToolTip, setTrashPhotoToolTip, TrashPhoto)
    CORVANE_TOOLTIP_OUTLET(deleteBoxToolTip, setDeleteBoxToolTip, DeleteBox)
    CORVANE_TOOLTIP_OUTLET(trashToolTip, setTrashToolTip, Trash)
    CORVANE_TOOLTIP_OUTLET(backToPhotosToolTip, setBackToPhotosToolTip, BackToPhotos)
    CORVANE_TOOLTIP_OUTLET(backToFacesToolTip, setBackToFacesToolTip, BackToFaces)
#undef CORVANE_TOOLTIP_OUTLET

private:
    void release(platform::View *view);

    std::array<QPointer<platform::View>, OutletCount> m_views;
};
