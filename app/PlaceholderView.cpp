#include "PlaceholderView.h"

#include <QFont>
#include <QPainter>

PlaceholderView::PlaceholderView(const QRectF &frame, const QString &caption, const QColor &fill)
    : View(frame)
    , m_caption(caption)
    , m_fill(fill)
{ }

void PlaceholderView::drawRect(const QRectF &)
{
    QPainter &p = *currentPainter();
    p.fillRect(bounds(), m_fill);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 110));
    p.drawText(bounds(), Qt::AlignCenter | Qt::TextWordWrap, m_caption);
}
