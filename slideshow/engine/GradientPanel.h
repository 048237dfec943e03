#pragma once

#include "RenderObject.h"

#include <QRectF>
#include <QVariantMap>

#include <array>

// A full-frame background: a quad centred on the origin at z -1 with a colour at each corner (1 bottom
// left, 2 bottom right, 3 top right, 4 top left). It sorts as if at z -500 and draws without depth test
// or texturing.
class GradientPanel : public RenderObject
{
public:
    // `colors` holds "v1r" ... "v4a".
    GradientPanel(const QRectF &frame, const QVariantMap &colors);

    QRectF frameRect() const { return m_frame; }
    void setFrameRect(const QRectF &frame) { m_frame = frame; }
    void setVertexColors(const QVariantMap &colors);
    QVariantMap vertexColors() const;

    // Corner i (0 to 3) as x, y, z.
    std::array<float, 3> corner(int i) const;

    void render() override;
    void positionWithXYZ(float *x, float *y, float *z) const override;
    void setPositionWithXYZ(float, float, float) override { }

    // The sixteen keys for four corner colours given as (r, g, b, a).
    static QVariantMap colorDictionary(const std::array<std::array<float, 4>, 4> &corners);

private:
    QRectF m_frame;
    std::array<std::array<float, 4>, 4> m_colors {}; // [corner][r g b a]
};
