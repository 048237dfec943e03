#pragma once

#include "GraphicsContext.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform {

// A Core Image image: pixels made from a bitmap, or a generator of unbounded extent (a gradient) that
// is rendered for the rectangle asked for. Coordinates are y-up with the origin at the bottom-left.
class CIImage
{
public:
    CIImage() = default;
    static CIImage imageWithQImage(const QImage &pixels);
    // An image of infinite extent whose pixels a function paints for a rectangle.
    static CIImage imageWithGenerator(std::function<QImage(const QRectF &)> generator);

    bool isNull() const { return m_pixels.isNull() && !m_generator; }
    explicit operator bool() const { return !isNull(); }
    // The bitmap's rectangle, or an infinite rectangle for a generator.
    QRectF extent() const;
    // A finite image of the part inside the rectangle.
    CIImage imageByCroppingToRect(const QRectF &rect) const;
    // The pixels of a rectangle of the image (row 0 at the top).
    QImage render(const QRectF &rect) const;
    QImage render() const { return render(extent()); }

    // Draws a rectangle of the image into the current graphics context.
    void drawInRect(const QRectF &destination, const QRectF &source,
                    CompositingOperation operation = CompositingOperation::SourceOver, qreal fraction = 1.0) const;

private:
    QImage m_pixels;
    QRectF m_rect;
    std::function<QImage(const QRectF &)> m_generator;
};

// The filters the program uses, by their platform names, with the platform's input keys:
// "CIColorMonochrome" (inputImage, inputColor, inputIntensity), "CIColorControls" (inputImage,
// inputSaturation, inputBrightness, inputContrast) and "CILinearGradient" (inputPoint0, inputPoint1,
// inputColor0, inputColor1). Values are QVariants holding CIImage, QColor, QPointF or double.
class CIFilter
{
public:
    // Nil (isNull) for a name we do not have.
    static CIFilter filterWithName(const QString &name);

    bool isNull() const { return m_name.isEmpty(); }
    QString name() const { return m_name; }
    void setDefaults();
    void setValue(const QVariant &value, const QString &key);
    QVariant valueForKey(const QString &key) const;
    CIImage outputImage() const;

private:
    QString m_name;
    QVariantMap m_inputs;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::CIImage)
