/*
 * Draws a quad whose four corner colours blend across it through smooth shading. Colours come in
 * and go out as a flat dictionary, with one helper building the keys for both directions, and are
 * kept as floats for drawing. Drawing needs a current GL context.
 */
#include "GradientPanel.h"

#include <GL/gl.h>

namespace {
const char kComponents[] = {'r', 'g', 'b', 'a'};

// Corners count from 0 here but from 1 in the key: corner 2, component 3 is "v3a".
QString colorKey(int corner, int component)
{
    return QStringLiteral("v%1%2").arg(corner + 1).arg(QLatin1Char(kComponents[component]));
}
} // namespace

GradientPanel::GradientPanel(const QRectF &frame, const QVariantMap &colors)
    : m_frame(frame)
{
    setVertexColors(colors);
}

void GradientPanel::setVertexColors(const QVariantMap &colors)
{
    // A missing key reads as 0, so a partial dictionary still replaces all sixteen values.
    for (int corner = 0; corner < 4; ++corner)
        for (int component = 0; component < 4; ++component)
            m_colors[corner][component] = colors.value(colorKey(corner, component)).toFloat();
}

QVariantMap GradientPanel::vertexColors() const
{
    QVariantMap colors;
    for (int corner = 0; corner < 4; ++corner)
        for (int component = 0; component < 4; ++component)
            colors.insert(colorKey(corner, component), m_colors[corner][component]);
    return colors;
}

QVariantMap GradientPanel::colorDictionary(const std::array<std::array<float, 4>, 4> &corners)
{
    QVariantMap colors;
    for (int corner = 0; corner < 4; ++corner)
        for (int component = 0; component < 4; ++component)
            colors.insert(colorKey(corner, component), corners[corner][component]);
    return colors;
}

std::array<float, 3> GradientPanel::corner(int i) const
{
    // Only the frame's size counts, not its origin: 800 x 600 puts corner 2 at (400, 300, -1).
    const float halfW = float(m_frame.width()) / 2;
    const float halfH = float(m_frame.height()) / 2;
    const float xs[] = {-halfW, halfW, halfW, -halfW};
    const float ys[] = {-halfH, -halfH, halfH, halfH};
    return {xs[i & 3], ys[i & 3], -1.0f};
}

void GradientPanel::render()
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        const auto &c = m_colors[i];
        glColor4f(c[0], c[1], c[2], c[3]);
        const auto p = corner(i);
        glVertex3f(p[0], p[1], p[2]);
    }
    glEnd();
    // These are fixed values, not the state found on entry: a caller that had depth test or
    // texturing off finds it on.
    glShadeModel(GL_FLAT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
}

void GradientPanel::positionWithXYZ(float *x, float *y, float *z) const
{
    *x = 0;
    *y = 0;
    *z = -500;
}
