#pragma once

#include <View.h>

#include <QColor>

// A view filled with one colour, under the views laid on it: the loading tab's background and the saving
// window's panel.
class SolidBackgroundView : public platform::View
{
    Q_OBJECT

public:
    SolidBackgroundView(const QRectF &frame, const QColor &fill);
    bool isFlipped() const override { return true; }

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    QColor m_fill;
};
