#include "ShadowRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

// One box-blur pass over rows (or columns) of an alpha plane, with a running sum.
void boxBlur(std::vector<float> &plane, int width, int height, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int stride = horizontal ? 1 : width;
    std::vector<float> line(length);
    const float scale = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        float *base = plane.data() + (horizontal ? l * width : l);
        for (int i = 0; i < length; ++i)
            line[i] = base[i * stride];
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[i] : 0.0f;
        for (int i = 0; i < length; ++i) {
            base[i * stride] = sum * scale;
            const int out = i - radius;
            const int in = i + radius + 1;
            sum += (in < length ? line[in] : 0.0f) - (out >= 0 ? line[out] : 0.0f);
        }
    }
}

} // namespace

QImage renderShadow(const QImage &layer, const QColor &color, qreal blurRadius, int *margin)
{
    const QImage source = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes approximate a Gaussian whose deviation is half the blur radius.
    const int boxRadius = blurRadius > 0 ? int(std::lround((std::sqrt(blurRadius * blurRadius + 1.0) - 1.0) / 2.0)) : 0;
    const int pad = blurRadius > 0 ? 3 * boxRadius + 1 : 0;
    *margin = pad;
    const int w = source.width() + 2 * pad;
    const int h = source.height() + 2 * pad;
    std::vector<float> alpha(size_t(w) * size_t(h), 0.0f);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        float *out = alpha.data() + size_t(y + pad) * w + pad;
        for (int x = 0; x < source.width(); ++x)
            out[x] = float(qAlpha(row[x])) / 255.0f;
    }
    for (int pass = 0; pass < 3 && boxRadius > 0; ++pass) {
        boxBlur(alpha, w, h, boxRadius, true);
        boxBlur(alpha, w, h, boxRadius, false);
    }
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    const float ca = float(color.alphaF());
    const float cr = float(color.redF()), cg = float(color.greenF()), cb = float(color.blueF());
    for (int y = 0; y < h; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(result.scanLine(y));
        const float *in = alpha.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const float a = std::clamp(in[x] * ca, 0.0f, 1.0f);
            row[x] = qRgba(int(std::lround(cr * a * 255)), int(std::lround(cg * a * 255)),
                           int(std::lround(cb * a * 255)), int(std::lround(a * 255)));
        }
    }
    return result;
}

} // namespace platform
