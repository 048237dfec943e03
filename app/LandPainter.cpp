#include "LandPainter.h"

#include <QPainter>
#include <QPointer>

namespace {

const QColor seaColour(170, 200, 225);
const QColor landColour(235, 230, 215);
const QColor borderColour(150, 140, 120);

} // namespace

LandPainter::LandPainter(QPainterPath land, std::function<void(const LandView &, const QImage &)> drawn,
                         QObject *parent)
    : QObject(parent)
    , m_land(std::move(land))
    , m_drawn(std::move(drawn))
{
    // Worked out here, once, so the drawing thread only reads the path.
    m_landBounds = m_land.boundingRect();
    m_land.controlPointRect();
}

LandPainter::~LandPainter()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_pending.reset();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void LandPainter::request(const LandView &view)
{
    std::lock_guard lock(m_mutex);
    m_pending = view;
    if (m_busy)
        return;
    // The thread of the last drawing has ended its loop (it cleared m_busy under the lock), so this join is short.
    if (m_thread.joinable())
        m_thread.join();
    m_busy = true;
    m_thread = std::thread([this] { run(); });
}

void LandPainter::run()
{
    for (;;) {
        LandView view;
        {
            std::lock_guard lock(m_mutex);
            if (m_quit || !m_pending) {
                m_busy = false;
                return;
            }
            view = *m_pending;
            m_pending.reset();
        }
        QImage image = draw(m_land, m_landBounds, view);
        // Queued to this object: dropped if it is gone by then.
        QMetaObject::invokeMethod(
            this, [this, view, image = std::move(image)] { m_drawn(view, image); }, Qt::QueuedConnection);
    }
}

QImage LandPainter::draw(const QPainterPath &land, const QRectF &landBounds, const LandView &view)
{
    QImage image(view.size * view.ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(view.ratio);
    image.fill(Qt::transparent);
    if (image.isNull() || view.scale <= 0)
        return image;
    const double width = view.size.width(), height = view.size.height();
    const QRectF screen(0, 0, width, height);
    QPainter painter(&image);
    const QPointF topLeft(width / 2.0 + (-180 - view.longitude) * view.scale,
                          height / 2.0 - (90 - view.latitude) * view.scale);
    const QRectF world(topLeft, QSizeF(360 * view.scale, 180 * view.scale));
    painter.fillRect(world, seaColour);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(world.intersected(screen));
    // Outlines that run past the date line show again on the map's other side; a copy wholly off the view is not
    // drawn.
    for (const double turn : {-360.0, 0.0, 360.0}) {
        QTransform transform;
        transform.translate(width / 2.0 + (turn - view.longitude) * view.scale,
                            height / 2.0 + view.latitude * view.scale);
        transform.scale(view.scale, view.scale);
        if (!transform.mapRect(landBounds).intersects(screen))
            continue;
        painter.setTransform(transform);
        painter.setPen(QPen(borderColour, 0));
        painter.setBrush(landColour);
        painter.drawPath(land);
    }
    return image;
}
