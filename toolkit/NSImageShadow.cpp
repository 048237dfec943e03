#include "NSImageShadow.h"

#include "GraphicsContext.h"

#include <cmath>

namespace {

// Draws the block with its shadow into a transparent image of `size` points and cuts out `cut`
// (both in y-up points).
QImage shadowStrip(const QSize &size, const QSizeF &shadowOffset, float blur, const QRectF &block, const QRectF &cut)
{
    if (size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&image);
        platform::Shadow shadow;
        shadow.color = Qt::black;
        shadow.offset = shadowOffset;
        shadow.blurRadius = blur;
        context.setShadow(shadow);
        context.setFillColor(Qt::black);
        context.fillRect(block);
    }
    // The cut is in y-up points: its Qt rows count from the image's top.
    const QRect rows(int(cut.x()), int(size.height() - cut.y() - cut.height()), int(cut.width()), int(cut.height()));
    return image.copy(rows);
}

} // namespace

QImage horizontalShadowImageWithHeight(float height, float offset, bool flip)
{
    const int h = int(std::ceil(height));
    const float s = flip ? -1.0f : 1.0f;
    const QRectF block(-25, flip ? 1 - height : height, 50, height);
    const QRectF cut(0, flip ? 1 : 0, 1, h);
    return shadowStrip(QSize(1, h + 1), QSizeF(0, s * offset), height, block, cut);
}

QImage verticalShadowImageWithWidth(float width, float offset, bool flip)
{
    const int w = int(std::ceil(width));
    const float s = flip ? -1.0f : 1.0f;
    const QRectF block(flip ? 1 - width : width, -25, width, 50);
    const QRectF cut(flip ? 1 : 0, 0, w, 1);
    return shadowStrip(QSize(w + 1, 1), QSizeF(s * offset, 0), width, block, cut);
}
