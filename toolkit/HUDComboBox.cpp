/*
 * Has the HUD window prepare the field editor for this box before the base class handles the
 * click.
 */
#include "HUDComboBox.h"

#include "KXHUDWindow.h"

HUDComboBox::HUDComboBox(const QRectF &frame)
    : ComboBox(frame, std::make_unique<HUDComboBoxCell>())
{ }

void HUDComboBox::mouseDown(const platform::Event &event)
{
    KXHUDWindow::prepareFieldEditorFor(this);
    ComboBox::mouseDown(event);
}
