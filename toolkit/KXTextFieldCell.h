#pragma once

#include <TextFieldCell.h>

// A text cell whose text sits centred vertically in its frame: the interior is drawn in the frame
// moved down by half the space the font leaves, in whole points.
class KXTextFieldCell : public platform::TextFieldCell
{
public:
    using TextFieldCell::TextFieldCell;

    // The frame the interior is drawn in: moved down by trunc((height - point size) / 2) and shortened
    // by as much.
    QRectF centredInteriorFrame(const QRectF &frame) const;

    void drawInteriorWithFrame(const QRectF &frame, platform::View *controlView) override;
};
