/*
 * Draws a token field as HUD pieces with plain text, and prepares the window's field editor before
 * a click starts editing.
 */
#include "HUDTokenField.h"

#include "HUDPieces.h"
#include "KXHUDWindow.h"

void HUDTokenField::mouseDown(const platform::Event &event)
{
    KXHUDWindow::prepareFieldEditorFor(this);
    TokenField::mouseDown(event);
}

void HUDTokenField::drawRect(const QRectF &)
{
    const QRectF frame = cellFrame();
    hud::drawTextFieldPieces(frame, this, isHighlighted());
    // During editing the text is left out, so it is not painted beneath the editor's own.
    if (isBeingEdited())
        return;
    const QRectF title = hud::moved(textFieldCell()->titleRectForBounds(frame), 2, 0, this);
    hud::drawValueOrPlaceholder(textFieldCell()->displayString(), placeholderString(), title);
}
