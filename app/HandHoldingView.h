#pragma once

#include <View.h>

// The background of a getting-started step: the title bar picture, a soft rounded outline and the light
// panels the page and the buttons sit on.
class HandHoldingView : public platform::View
{
public:
    explicit HandHoldingView(const QRectF &frame);

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &dirtyRect) override;
};
