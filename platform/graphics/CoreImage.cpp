#include "CoreImage.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <limits>

namespace platform {

namespace {

constexpr qreal Infinite = 1e30;

QRgb mapPixel(QRgb in, const std::function<void(float &, float &, float &)> &f)
{
    const int a = qAlpha(in);
    if (a == 0)
        return in;
    // Filters work on unpremultiplied colour.
    float r = qRed(in) * 255.0f / a / 255.0f, g = qGreen(in) * 255.0f / a / 255.0f, b = qBlue(in) * 255.0f / a / 255.0f;
    f(r, g, b);
    auto channel = [a](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * a)); };
    return qRgba(channel(r), channel(g), channel(b), a);
}

QImage mapImage(const QImage &source, const std::function<void(float &, float &, float &)> &f)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = mapPixel(row[x], f);
    }
    return image;
}

float luminance(float r, float g, float b)
{
    return 0.2125f * r + 0.7154f * g + 0.0721f * b;
}

} // namespace

CIImage CIImage::imageWithQImage(const QImage &pixels)
{
    CIImage image;
    image.m_pixels = pixels;
    image.m_rect = QRectF(0, 0, pixels.width(), pixels.height());
    return image;
}

CIImage CIImage::imageWithGenerator(std::function<QImage(const QRectF &)> generator)
{
    CIImage image;
    image.m_generator = std::move(generator);
    image.m_rect = QRectF(-Infinite / 2, -Infinite / 2, Infinite, Infinite);
    return image;
}

QRectF CIImage::extent() const
{
    return m_rect;
}

CIImage CIImage::imageByCroppingToRect(const QRectF &rect) const
{
    const QRectF r = rect.intersected(m_rect);
    if (r.isEmpty())
        return CIImage();
    return imageWithQImage(render(r));
}

QImage CIImage::render(const QRectF &rect) const
{
    if (rect.isEmpty() || rect.width() > 1e5 || rect.height() > 1e5)
        return QImage();
    if (m_generator)
        return m_generator(rect);
    // Pixels lie with row 0 at the top; the image's y runs up from its bottom edge.
    const QRect pixels(int(std::floor(rect.x() - m_rect.x())),
                       int(std::floor(m_rect.height() - (rect.bottom() - m_rect.y()))), int(std::ceil(rect.width())),
                       int(std::ceil(rect.height())));
    return m_pixels.copy(pixels);
}

void CIImage::drawInRect(const QRectF &destination, const QRectF &source, CompositingOperation operation,
                         qreal fraction) const
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context || isNull())
        return;
    const QImage pixels = render(source.isEmpty() ? m_rect : source);
    context->drawImage(pixels, false, destination, QRectF(), operation, fraction);
}

CIFilter CIFilter::filterWithName(const QString &name)
{
    CIFilter filter;
    if (name == QLatin1String("CIColorMonochrome") || name == QLatin1String("CIColorControls")
        || name == QLatin1String("CILinearGradient"))
        filter.m_name = name;
    return filter;
}

void CIFilter::setDefaults()
{
    if (m_name == QLatin1String("CIColorMonochrome")) {
        m_inputs.insert(QStringLiteral("inputColor"), QColor::fromRgbF(0.6, 0.45, 0.3));
        m_inputs.insert(QStringLiteral("inputIntensity"), 1.0);
    } else if (m_name == QLatin1String("CIColorControls")) {
        m_inputs.insert(QStringLiteral("inputSaturation"), 1.0);
        m_inputs.insert(QStringLiteral("inputBrightness"), 0.0);
        m_inputs.insert(QStringLiteral("inputContrast"), 1.0);
    } else if (m_name == QLatin1String("CILinearGradient")) {
        m_inputs.insert(QStringLiteral("inputPoint0"), QPointF(0, 0));
        m_inputs.insert(QStringLiteral("inputPoint1"), QPointF(200, 200));
        m_inputs.insert(QStringLiteral("inputColor0"), QColor(Qt::white));
        m_inputs.insert(QStringLiteral("inputColor1"), QColor(Qt::black));
    }
}

void CIFilter::setValue(const QVariant &value, const QString &key)
{
    m_inputs.insert(key, value);
}

QVariant CIFilter::valueForKey(const QString &key) const
{
    if (key == QLatin1String("outputImage"))
        return QVariant::fromValue(outputImage());
    return m_inputs.value(key);
}

CIImage CIFilter::outputImage() const
{
    auto number = [this](const char *key, double fallback) {
        const QVariant v = m_inputs.value(QLatin1String(key));
        return v.isValid() ? v.toDouble() : fallback;
    };
    if (m_name == QLatin1String("CILinearGradient")) {
        const QPointF p0 = m_inputs.value(QStringLiteral("inputPoint0"), QPointF(0, 0)).toPointF();
        const QPointF p1 = m_inputs.value(QStringLiteral("inputPoint1"), QPointF(200, 200)).toPointF();
        const QColor c0 = m_inputs.value(QStringLiteral("inputColor0"), QColor(Qt::white)).value<QColor>();
        const QColor c1 = m_inputs.value(QStringLiteral("inputColor1"), QColor(Qt::black)).value<QColor>();
        return CIImage::imageWithGenerator([=](const QRectF &rect) {
            QImage out(QSize(int(std::ceil(rect.width())), int(std::ceil(rect.height()))),
                       QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&out);
            // Image space is y-up: row 0 is the rectangle's top edge.
            const auto toPixels = [&](QPointF p) { return QPointF(p.x() - rect.x(), rect.bottom() - p.y()); };
            QLinearGradient gradient(toPixels(p0), toPixels(p1));
            gradient.setColorAt(0, c0);
            gradient.setColorAt(1, c1);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(out.rect(), gradient);
            return out;
        });
    }
    const CIImage input = m_inputs.value(QStringLiteral("inputImage")).value<CIImage>();
    if (input.isNull() || m_name.isEmpty())
        return CIImage();
    const QImage pixels = input.render();
    if (m_name == QLatin1String("CIColorMonochrome")) {
        const QColor colour
            = m_inputs.value(QStringLiteral("inputColor"), QColor::fromRgbF(0.6, 0.45, 0.3)).value<QColor>();
        const float intensity = float(std::clamp(number("inputIntensity", 1.0), 0.0, 1.0));
        const float cr = float(colour.redF()), cg = float(colour.greenF()), cb = float(colour.blueF());
        return CIImage::imageWithQImage(mapImage(pixels, [=](float &r, float &g, float &b) {
            const float l = luminance(r, g, b);
            r += (l * cr - r) * intensity;
            g += (l * cg - g) * intensity;
            b += (l * cb - b) * intensity;
        }));
    }
    const float saturation = float(number("inputSaturation", 1.0));
    const float brightness = float(number("inputBrightness", 0.0));
    const float contrast = float(number("inputContrast", 1.0));
    return CIImage::imageWithQImage(mapImage(pixels, [=](float &r, float &g, float &b) {
        const float l = luminance(r, g, b);
        r = ((l + (r - l) * saturation + brightness) - 0.5f) * contrast + 0.5f;
        g = ((l + (g - l) * saturation + brightness) - 0.5f) * contrast + 0.5f;
        b = ((l + (b - l) * saturation + brightness) - 0.5f) * contrast + 0.5f;
    }));
}

} // namespace platform
