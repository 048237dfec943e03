#include "CachedDrawing.h"

#include "GraphicsContext.h"

#include <QPainter>
#include <QStringBuilder>

#include <cmath>

namespace platform {

namespace {

constexpr int BandRows = 64;

} // namespace

CachedDrawing::CachedDrawing(qsizetype maxKiB)
    : m_pictures(maxKiB)
{ }

qsizetype CachedDrawing::count() const
{
    std::lock_guard lock(m_mutex);
    return m_pictures.count();
}

void CachedDrawing::clear()
{
    std::lock_guard lock(m_mutex);
    m_pictures.clear();
}

void CachedDrawing::draw(const QString &key, const QRectF &bounds, const std::function<void()> &paint)
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context)
        return;
    if (!context->isFlipped() || context->alpha() != 1.0
        || context->compositingOperation() != CompositingOperation::SourceOver || bounds.isEmpty()) {
        paint();
        return;
    }
    bool copied = false;
    context->drawCustom(bounds, [&](QPainter &painter) {
        const QTransform device = painter.deviceTransform();
        if (device.type() > QTransform::TxTranslate || painter.device()->devicePixelRatioF() != 1.0)
            return;
        const QPointF at = device.map(bounds.topLeft());
        const QPointF whole(std::floor(at.x()), std::floor(at.y()));
        const QPointF offset = at - whole;
        // Sizes and offsets in 64ths of a pixel: whole numbers make the key cheap to build.
        const auto n = [](qreal v) { return QString::number(qRound(v * 64)); };
        // Smoothing and antialiasing change the pixels too: the picture is made with the destination's.
        const QPainter::RenderHints hints = painter.renderHints();
        const QString fullKey = n(bounds.width()) % u'x' % n(bounds.height()) % u'+' % n(offset.x()) % u'+'
            % n(offset.y()) % u'h' % QString::number(hints.toInt()) % u'|' % key;
        QImage picture;
        {
            std::lock_guard lock(m_mutex);
            if (const QImage *kept = m_pictures.object(fullKey))
                picture = *kept;
        }
        if (picture.isNull()) {
            picture = QImage(
                QSize(int(std::ceil(bounds.width() + offset.x())), int(std::ceil(bounds.height() + offset.y()))),
                QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            // The same resolution as the destination's, so that a font's points make the same pixels.
            picture.setDotsPerMeterX(qRound(painter.device()->logicalDpiX() / 0.0254));
            picture.setDotsPerMeterY(qRound(painter.device()->logicalDpiY() / 0.0254));
            // Made in bands of rows: Qt spreads any fill or picture of more than 96 rows over its thread
            // pool and waits for it, which costs far more than drawing the few rows of a cell itself.
            for (int top = 0; top < picture.height(); top += BandRows) {
                QPainter p(&picture);
                p.setClipRect(QRect(0, top, picture.width(), BandRows));
                GraphicsContext own(&p, picture.height(), true);
                p.setRenderHints(~hints, false);
                p.setRenderHints(hints, true);
                own.translate(offset.x() - bounds.x(), offset.y() - bounds.y());
                GraphicsContext *previous = GraphicsContext::currentContext();
                GraphicsContext::setCurrentContext(&own);
                paint();
                GraphicsContext::setCurrentContext(previous);
            }
            std::lock_guard lock(m_mutex);
            m_pictures.insert(fullKey, new QImage(picture), std::max<qsizetype>(1, picture.sizeInBytes() / 1024));
        }
        painter.drawImage(device.inverted().map(whole), picture);
        copied = true;
    });
    if (!copied)
        paint();
}

} // namespace platform
