/*
 * Paints its whole bounds dark grey and answers hit tests with no view; awakeFromNib hides it, so
 * showing it is up to other code.
 */
#include "KXRulerView.h"

#include <GraphicsContext.h>

KXRulerView::KXRulerView(const QRectF &frame)
    : platform::View(frame)
{ }

void KXRulerView::awakeFromNib()
{
    setHidden(true);
}

platform::View *KXRulerView::hitTest(const QPointF &)
{
    return nullptr;
}

void KXRulerView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    context->setFillColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    context->fillRect(bounds());
}
