#pragma once

#include "View.h"

#include <QColor>
#include <QImage>

#include <optional>

// A view that shows a captured image of another view: composited at its own origin at natural size
// (never scaled; a larger image is cut off at the top and right), with an opacity.
class KXViewRep : public platform::View
{
    Q_OBJECT

public:
    // A snapshot of the view's bounds, or of a rectangle in the view's coordinates, whose frame is
    // that rectangle.
    explicit KXViewRep(platform::View *view);
    KXViewRep(platform::View *view, const QRectF &rect);

    QImage viewRep() const { return m_viewRep; }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity);
    bool isOpaque() const override { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const std::optional<QColor> &color);
    bool isFlipped() const override { return false; }

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    QImage m_viewRep;
    std::optional<QColor> m_backgroundColor;
    bool m_opaque = false;
    float m_opacity = 1.0f;
};
