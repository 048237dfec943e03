/*
 * Paints the kept picture across bounds() in one call; without a graphics context or picture it
 * paints nothing.
 */
#include "KXImageBox.h"

#include <GraphicsContext.h>

void KXImageBox::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context || m_image.isNull())
        return;
    context->drawImage(m_image, isFlipped(), bounds(), QRectF(), platform::CompositingOperation::SourceOver, 1.0);
}
