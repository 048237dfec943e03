#pragma once

#include "View.h"

#include <QImage>

namespace platform {

// A view that shows one image, upright, centred and scaled by its scaling rule.
class ImageView : public View
{
    Q_OBJECT

public:
    enum ImageScaling { ScaleProportionallyDown, ScaleAxesIndependently, ScaleNone, ScaleProportionallyUpOrDown };

    explicit ImageView(const QRectF &frame = QRectF());

    QImage image() const { return m_image; }
    virtual void setImage(const QImage &image);
    ImageScaling imageScaling() const { return m_scaling; }
    void setImageScaling(ImageScaling scaling);

    // Where the image is drawn in the view's coordinates.
    QRectF imageRect() const;

    // Draws an image upright into a rectangle of a view's coordinates whatever the view's flip.
    static void drawImageUpright(QPainter &painter, const QImage &image, const QRectF &destination, bool flipped,
                                 double opacity = 1.0);

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    QImage m_image;
    ImageScaling m_scaling = ScaleProportionallyDown;
};

} // namespace platform
