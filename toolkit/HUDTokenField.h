#pragma once

#include <TokenField.h>

// A token field of the HUD panels: drawn like a HUD text field, the tokens shown as the field's plain
// text, a little further left.
class HUDTokenField : public platform::TokenField
{
    Q_OBJECT

public:
    using TokenField::TokenField;
    void mouseDown(const platform::Event &event) override;

protected:
    void drawRect(const QRectF &dirtyRect) override;
};
