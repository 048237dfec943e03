#include "HandHoldingView.h"

#include <Bundle.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor PanelGrey = QColor::fromRgbF(0.9098f, 0.9098f, 0.9098f, 1.0f);
constexpr qreal Radius = 10, OutlineWidth = 8;

QPainterPath rounded(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, Radius, Radius);
    return path;
}

} // namespace

HandHoldingView::HandHoldingView(const QRectF &frame)
    : View(frame)
{ }

void HandHoldingView::drawRect(const QRectF &)
{
    QPainter &p = *currentPainter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF b = bounds();
    const qreal x = b.x(), y = b.y(), w = b.width(), h = b.height();

    static const QImage bar(platform::Bundle::mainBundle().pathForImageResource(QStringLiteral("top_bar_bg")));
    if (!bar.isNull())
        p.drawImage(QRectF(20, 20, w - 40, 55), bar);

    const QPainterPath outline = rounded(QRectF(x + 20, y + 15, w - 40, h - 40));
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.strokePath(outline, QPen(Qt::transparent, OutlineWidth));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.strokePath(outline, QPen(QColor(0, 0, 0, int(0.3 * 255)), OutlineWidth));

    p.fillPath(rounded(QRectF(x + 24, y + 93, w - 48, h - 120)), PanelGrey);
    p.fillRect(QRectF(x + 24, y + 65, w - 48, 50), PanelGrey);
    p.restore();
}
