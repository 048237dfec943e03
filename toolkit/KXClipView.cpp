/*
 * Hands the frame to the base clip view and sets up nothing more.
 */
#include "KXClipView.h"

KXClipView::KXClipView(const QRectF &frame)
    : platform::ClipView(frame)
{ }
