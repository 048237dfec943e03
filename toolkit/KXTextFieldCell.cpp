/*
 * Centres a cell's text by shifting the frame passed to the base class's drawing.
 */
#include "KXTextFieldCell.h"

#include <View.h>

#include <cmath>

using namespace platform;

QRectF KXTextFieldCell::centredInteriorFrame(const QRectF &frame) const
{
    // Height 22 with a 13 point font gives 4.5, cut to 4.
    const double offset = std::trunc((frame.height() - font().pointSize()) * 0.5);
    return QRectF(frame.x(), frame.y() + offset, frame.width(), frame.height() - offset);
}

void KXTextFieldCell::drawInteriorWithFrame(const QRectF &frame, View *controlView)
{
    TextFieldCell::drawInteriorWithFrame(centredInteriorFrame(frame), controlView);
}
