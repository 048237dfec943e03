#include "KXPopUpButtonCell.h"

#include "KXPopUpButton.h"

#include <GraphicsContext.h>
#include <View.h>

void KXPopUpButtonCell::drawInteriorWithFrame(const QRectF &frame, platform::View *controlView)
{
    auto *button = dynamic_cast<KXPopUpButton *>(controlView);
    const platform::Image strip = button ? button->buttonImage() : platform::Image();
    if (strip.isNull()) {
        PopUpButtonCell::drawInteriorWithFrame(frame, controlView);
        return;
    }
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    const int state = button->isEnabled() ? buttonImageState() : Disabled;
    const QImage pixels = strip.toQImage();
    const double third = pixels.width() / 3.0;
    const bool flipped = controlView->isFlipped();
    context->drawImage(pixels, flipped, frame, QRectF(state * third, 0, third, pixels.height()),
                       platform::CompositingOperation::SourceOver, 1.0);
}
