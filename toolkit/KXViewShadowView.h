#pragma once

#include "View.h"

#include <QImage>

// A view that stretches a shadow strip over itself and lets clicks through to what lies beneath.
class KXViewShadowView : public platform::View
{
    Q_OBJECT

public:
    KXViewShadowView(const QSizeF &size, const QImage &shadowImage);
    static KXViewShadowView *horizontalShadow(const QSizeF &size, float offset, bool flip);
    static KXViewShadowView *verticalShadow(const QSizeF &size, float offset, bool flip);

    QImage shadowImage() const { return m_shadowImage; }
    void updateWidth(float width);
    void updateHeight(float height);
    View *hitTest(const QPointF &) override { return nullptr; }

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    QImage m_shadowImage;
};
