/*
 * Makes a text bubble for each button hint that has a button in the main window, and hangs it on
 * that button as its tool tip. setUp walks the name table, finds each button, and keeps the
 * bubbles in a map that the later calls read. It has to run before setTrashDeleteHint or show can
 * have an effect, as both need a bubble from that map. One button, the breadcrumb bar's trash,
 * serves two hints, and setTrashDeleteHint picks which of the two bubbles it carries.
 */
#include "HintWindows.h"

#include "MainWindow.h"

#include <KXButton.h>
#include <MAAttachedWindow.h>
#include <TextField.h>

#include <Font.h>

#include <QCoreApplication>

#include <cmath>

namespace {

using Hint = HintWindows::Hint;

// Both hintForName and setUp walk this table, so a new hint needs a row here to be found by name
// and to get a bubble.
const struct
{
    Hint hint;
    const char *name;
} Names[] = {
    {Hint::Toggle, "toggle"},
    {Hint::VisualSearchToggle, "vsToggle"},
    {Hint::VisualSearchClear, "vsClear"},
    {Hint::Rotate, "rotate"},
    {Hint::Fullscreen, "fullscreen"},
    {Hint::Slideshow, "slideshow"},
    {Hint::ShowHideBoxes, "showHideBoxes"},
    {Hint::TrashPhoto, "trashPhoto"},
    {Hint::DeleteBox, "deleteBox"},
};

// HintWindows is not a QObject and has no tr of its own; this looks the texts up under the context
// "HintWindows".
QString tr(const char *text)
{
    return QCoreApplication::translate("HintWindows", text);
}

// The bubble's contents: one line of light text.
platform::View *hintView(const QString &text)
{
    // The size is only a start: sizeToFit replaces it below.
    auto *field = new platform::TextField(QRectF(0, 0, 10, 10));
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    field->setTextColor(QColor(240, 240, 240));
    field->setFont(platform::Font::systemFontOfSize(12));
    field->setStringValue(text);
    // Measured after the font and text are set, since the size depends on both. A measured width
    // of 101 then becomes ceil(136.35) + 24 = 161.
    field->sizeToFit();
    // A little room beyond the measured text, so that no line ends cut short.
    field->setFrameSize(QSizeF(std::ceil(field->frame().width() * 1.35) + 24, field->frame().height()));
    return field;
}

} // namespace

HintWindows::HintWindows(MainWindow *window)
    : m_window(window)
{ }

HintWindows::~HintWindows() = default;

QString HintWindows::text(Hint hint)
{
    switch (hint) {
    case Hint::Toggle:
        return tr("Switch between your photos and the faces waiting for a name");
    case Hint::VisualSearchToggle:
        return tr("Show the photos with all of these people, or with any of them");
    case Hint::VisualSearchClear:
        return tr("Take everyone out of the search");
    case Hint::Rotate:
        return tr("Rotate the photo");
    case Hint::Fullscreen:
        return tr("Show the photos full screen");
    case Hint::Slideshow:
        return tr("Play a slideshow of the photos");
    case Hint::ShowHideBoxes:
        return tr("Show or hide the boxes around the faces");
    case Hint::TrashPhoto:
        return tr("Move the selected photos to the Trash");
    case Hint::DeleteBox:
        return tr("Delete the selected faces");
    }
    // Reached only for a value outside the enum, as every hint has its case above.
    return {};
}

// The match is exact, case included. For an unknown name *hint is left untouched, so the caller
// has to look at the result first.
bool HintWindows::hintForName(const QString &name, Hint *hint)
{
    for (const auto &entry : Names)
        if (name == QLatin1String(entry.name)) {
            *hint = entry.hint;
            return true;
        }
    return false;
}

// The distance is in points. The hints without a case of their own are those of the breadcrumb
// bar's buttons, which share the default.
HintWindows::Placement HintWindows::placement(Hint hint)
{
    switch (hint) {
    case Hint::Toggle:
        return {MAAttachedWindow::SideBelowReachingRight, 18.0};
    case Hint::VisualSearchToggle:
    case Hint::VisualSearchClear:
        return {MAAttachedWindow::SideBelowReachingLeft, 10.0};
    default:
        return {MAAttachedWindow::SideBelowReachingLeft, 12.0};
    }
}

KXButton *HintWindows::breadCrumbButton(const char *name) const
{
    // The cast gives null for a control that is not a KXButton, and the callers take null as "no
    // such button".
    return qobject_cast<KXButton *>(m_window->control(QLatin1String(name)));
}

KXButton *HintWindows::button(Hint hint) const
{
    switch (hint) {
    case Hint::Toggle:
        return m_window->viewModeButton();
    case Hint::VisualSearchToggle:
        return m_window->finderAndOrButton();
    case Hint::VisualSearchClear:
        return m_window->finderClearButton();
    case Hint::Rotate:
        return breadCrumbButton("breadCrumb.rotate");
    case Hint::Fullscreen:
        return breadCrumbButton("breadCrumb.fullScreen");
    case Hint::Slideshow:
        return breadCrumbButton("breadCrumb.play");
    case Hint::ShowHideBoxes:
        return breadCrumbButton("breadCrumb.showFaces");
    // Both hints lead to the same button, which is why setUp does not set their tool tips in its
    // loop.
    case Hint::TrashPhoto:
    case Hint::DeleteBox:
        return breadCrumbButton("breadCrumb.trash");
    }
    return nullptr;
}

// The window's buttons must exist by now: a hint whose button is not found is skipped and has no
// bubble until setUp runs again. A second run replaces the bubbles in the map.
void HintWindows::setUp()
{
    for (const auto &entry : Names) {
        KXButton *target = button(entry.hint);
        if (!target)
            continue;
        const Placement place = placement(entry.hint);
        std::shared_ptr<MAAttachedWindow> bubble
            = MAAttachedWindow::initWithView(hintView(text(entry.hint)), target, m_window, place.side, place.distance);
        m_bubbles[entry.hint] = bubble;
        // The delete button's bubble follows the view entered.
        if (entry.hint != Hint::TrashPhoto && entry.hint != Hint::DeleteBox)
            target->setCustomToolTip(bubble);
    }
    // Starts with the photo bubble; the face bubble comes with a later call that passes false.
    setTrashDeleteHint(true);
}

void HintWindows::setTrashDeleteHint(bool photos)
{
    const Hint hint = photos ? Hint::TrashPhoto : Hint::DeleteBox;
    // The count is tested first because at() throws for a hint without a bubble.
    if (KXButton *trash = button(hint); trash && m_bubbles.count(hint))
        trash->setCustomToolTip(m_bubbles.at(hint));
}

std::shared_ptr<MAAttachedWindow> HintWindows::bubble(Hint hint) const
{
    const auto it = m_bubbles.find(hint);
    return it == m_bubbles.end() ? nullptr : it->second;
}

// False means that nothing was shown: the hint has no bubble, its button is not there, or the
// button or a view around it is hidden.
bool HintWindows::show(Hint hint)
{
    const std::shared_ptr<MAAttachedWindow> shown = bubble(hint);
    KXButton *target = button(hint);
    if (!shown || !target || target->isHiddenOrHasHiddenAncestor())
        return false;
    // The bubble dates from setUp, so its geometry is brought up to date before it is attached to
    // the window and ordered above it.
    shown->updateGeometry();
    m_window->addChildWindow(shown.get(), platform::Window::Above);
    shown->orderWindow(platform::Window::Above, m_window);
    return true;
}
