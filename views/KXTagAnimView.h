#pragma once

#include <View.h>

#include <QImage>

// One picture drawn at an alpha value and, with scaling on, shrunk by that value about its centre: the icon
// that fades out of the tag editor's grid, and the tag picture that grows into its well.
class KXTagAnimView : public platform::View
{
    Q_OBJECT

public:
    using View::View;

    bool scaleRect() const { return m_scaleRect; }
    void useScaling(bool on) { m_scaleRect = on; }
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha) { m_alpha = alpha; }
    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }

    // Where the picture goes in a rectangle at the current alpha.
    QRectF imageRect(const QRectF &rect) const;

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    bool m_scaleRect = false;
    double m_alpha = 0.0;
    QImage m_image;
};
