#pragma once

#include <ButtonCell.h>

// The cell of a KXButton: draws one frame of the button's image strip, chosen by the button's press,
// hover, state and enabling. In any other control it draws as a plain button cell.
//
// The strip has five frames of equal width: 0 off, 1 off and pressed or hovered, 2 on, 3 on and
// pressed or hovered, 4 disabled.
class KXButtonCell : public platform::ButtonCell
{
public:
    using ButtonCell::ButtonCell;

    // The frame of the strip for the cell's control as it is now.
    int stripFrame() const;

    void drawInteriorWithFrame(const QRectF &frame, platform::View *controlView) override;
    void drawImage(const platform::Image &image, const QRectF &frame, platform::View *controlView) override;
};
