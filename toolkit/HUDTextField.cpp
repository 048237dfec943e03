/*
 * Builds the field around a HUD cell and has the window prepare the field editor before the base
 * class handles a click.
 */
#include "HUDTextField.h"

#include "KXHUDWindow.h"

HUDTextField::HUDTextField(const QRectF &frame)
    : HUDTextField(frame, std::make_unique<HUDTextFieldCell>())
{ }

HUDTextField::HUDTextField(const QRectF &frame, std::unique_ptr<HUDTextFieldCell> cell)
    : TextField(frame, std::move(cell))
{ }

void HUDTextField::mouseDown(const platform::Event &event)
{
    KXHUDWindow::prepareFieldEditorFor(this);
    TextField::mouseDown(event);
}
