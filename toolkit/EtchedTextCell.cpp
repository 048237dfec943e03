/*
 * Lets the base cell draw its text under a shadow set on the current graphics context, or plainly
 * when there is no context.
 */
#include "EtchedTextCell.h"

#include <GraphicsContext.h>
#include <View.h>

void EtchedTextCell::drawInteriorWithFrame(const QRectF &frame, platform::View *controlView)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context) {
        TextFieldCell::drawInteriorWithFrame(frame, controlView);
        return;
    }
    context->saveState();
    platform::Shadow shadow;
    shadow.color = m_shadowColor;
    shadow.offset = QSizeF(0, -1);
    shadow.blurRadius = 0.3;
    context->setShadow(shadow);
    TextFieldCell::drawInteriorWithFrame(frame, controlView);
    // Takes the shadow off again, so that whatever is drawn next in this context has none.
    context->restoreState();
}
