#include "PhotoMapView.h"

#include <CountryOutlines.h>

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const QColor seaColour(170, 200, 225);
const QColor pinColour(200, 40, 40);

} // namespace

PhotoMapView::PhotoMapView(const CountryOutlines &outlines, QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 200);
    QPainterPath land;
    land.setFillRule(Qt::OddEvenFill);
    for (const CountryOutlines::Ring &ring : outlines.rings()) {
        const auto points = outlines.pointsOf(ring);
        if (points.empty())
            continue;
        // In degrees, north up: y is the negated latitude.
        land.moveTo(points[0].longitude, -points[0].latitude);
        for (size_t i = 1; i < points.size(); ++i)
            land.lineTo(points[i].longitude, -points[i].latitude);
        land.closeSubpath();
    }
    m_landPainter = new LandPainter(
        std::move(land), [this](const LandView &view, const QImage &image) { landDrawnFor(view, image); }, this);
}

void PhotoMapView::setPins(QList<Pin> pins)
{
    m_pins = std::move(pins);
    gatherPins();
    update();
}

void PhotoMapView::addPins(const QList<Pin> &pins)
{
    if (pins.isEmpty())
        return;
    m_pins.append(pins);
    gatherPins();
    update();
}

double PhotoMapView::worldScale() const
{
    return std::max(0.5, std::min(width() / 360.0, height() / 180.0));
}

void PhotoMapView::showWorld()
{
    m_centreLatitude = 0;
    m_centreLongitude = 0;
    m_scale = worldScale();
    gatherPins();
    update();
}

QPointF PhotoMapView::pointFor(double latitude, double longitude) const
{
    return {width() / 2.0 + (longitude - m_centreLongitude) * m_scale,
            height() / 2.0 - (latitude - m_centreLatitude) * m_scale};
}

void PhotoMapView::keepInWorld()
{
    m_scale = std::clamp(m_scale, worldScale(), MaxScale);
    // The middle stays where some of the world still shows around it.
    const double halfWidth = width() / 2.0 / m_scale, halfHeight = height() / 2.0 / m_scale;
    m_centreLongitude = halfWidth >= 180 ? 0 : std::clamp(m_centreLongitude, -180 + halfWidth, 180 - halfWidth);
    m_centreLatitude = halfHeight >= 90 ? 0 : std::clamp(m_centreLatitude, -90 + halfHeight, 90 - halfHeight);
}

void PhotoMapView::zoomBy(double factor, const QPointF &around)
{
    // The position under `around` stays under it.
    const double lon = m_centreLongitude + (around.x() - width() / 2.0) / m_scale;
    const double lat = m_centreLatitude - (around.y() - height() / 2.0) / m_scale;
    m_scale *= factor;
    keepInWorld();
    m_centreLongitude = lon - (around.x() - width() / 2.0) / m_scale;
    m_centreLatitude = lat + (around.y() - height() / 2.0) / m_scale;
    keepInWorld();
    gatherPins();
    update();
}

void PhotoMapView::panBy(const QPointF &pixels)
{
    m_centreLongitude -= pixels.x() / m_scale;
    m_centreLatitude += pixels.y() / m_scale;
    keepInWorld();
    gatherPins();
    update();
}

void PhotoMapView::gatherPins()
{
    // Gathered when next drawn or asked for: pins that come in slices are gathered once a frame, not once a slice.
    m_clustersDue = true;
}

const QList<PhotoMapView::Cluster> &PhotoMapView::clusters() const
{
    if (m_clustersDue)
        gatherNow();
    return m_clusters;
}

void PhotoMapView::gatherNow() const
{
    m_clustersDue = false;
    m_clusters.clear();
    if (m_scale <= 0)
        return;
    // Pins fall into cells of the crowding distance; the pins of one cell are one, at their mean.
    QHash<quint64, qsizetype> cells;
    QList<QPointF> sums;
    const QRectF shown = QRectF(rect()).adjusted(-CrowdDistance, -CrowdDistance, CrowdDistance, CrowdDistance);
    for (const Pin &pin : m_pins) {
        const QPointF at = pointFor(pin.latitude, pin.longitude);
        if (!shown.contains(at))
            continue;
        const quint64 key = (quint64(quint32(std::floor(at.x() / CrowdDistance) + 1e6)) << 32)
            | quint32(std::floor(at.y() / CrowdDistance) + 1e6);
        auto cell = cells.constFind(key);
        if (cell == cells.cend()) {
            cell = cells.insert(key, m_clusters.size());
            m_clusters.append({at, {}});
            sums.append(QPointF());
        }
        m_clusters[*cell].photoIds.append(pin.photoId);
        sums[*cell] += at;
    }
    for (qsizetype i = 0; i < m_clusters.size(); ++i)
        m_clusters[i].at = sums[i] / double(m_clusters[i].photoIds.size());
}

LandView PhotoMapView::currentView() const
{
    return {m_centreLatitude, m_centreLongitude, m_scale, size(), devicePixelRatioF()};
}

bool PhotoMapView::landDrawn() const
{
    return !m_landImage.isNull() && m_landView == currentView();
}

void PhotoMapView::landDrawnFor(const LandView &view, const QImage &image)
{
    // A drawing for a view already left is kept all the same: it is nearer than the one shown, and is moved into
    // place until the land for this view comes.
    m_landView = view;
    m_landImage = image;
    update();
}

void PhotoMapView::paintEvent(QPaintEvent *)
{
    if (m_scale <= 0)
        showWorld();
    // The land is drawn on a thread and kept: pins that come in, or a click, draw over it without the outlines.
    // Until the land for this view comes, the last land drawn is moved and scaled into place (or the sea shown).
    const LandView view = currentView();
    if (!(view == m_requestedView) && !(view == m_landView && !m_landImage.isNull())) {
        m_requestedView = view;
        m_landPainter->request(view);
    }
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (m_landImage.isNull() || m_landView.scale <= 0) {
        const QPointF topLeft = pointFor(90, -180);
        painter.fillRect(QRectF(topLeft, QSizeF(360 * m_scale, 180 * m_scale)), seaColour);
    } else if (view == m_landView) {
        painter.drawImage(QPointF(0, 0), m_landImage);
    } else {
        // The old view's screen point of a position goes to this view's point of the same position.
        const double factor = m_scale / m_landView.scale;
        QTransform transform;
        transform.translate(width() / 2.0 + (m_landView.longitude - m_centreLongitude) * m_scale,
                            height() / 2.0 - (m_landView.latitude - m_centreLatitude) * m_scale);
        transform.scale(factor, factor);
        transform.translate(-m_landView.size.width() / 2.0, -m_landView.size.height() / 2.0);
        const QPointF topLeft = pointFor(90, -180);
        painter.fillRect(QRectF(topLeft, QSizeF(360 * m_scale, 180 * m_scale)), seaColour);
        painter.save();
        painter.setTransform(transform);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QPointF(0, 0), m_landImage);
        painter.restore();
    }
    painter.setRenderHint(QPainter::Antialiasing);

    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    for (const Cluster &cluster : clusters()) {
        const qsizetype count = cluster.photoIds.size();
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(pinColour);
        if (count == 1) {
            painter.drawEllipse(cluster.at, 6, 6);
            continue;
        }
        const QString text = QString::number(count);
        const double radius = std::max(10.0, 4.0 + 3.5 * text.size());
        painter.drawEllipse(cluster.at, radius, radius);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(cluster.at.x() - radius, cluster.at.y() - radius, 2 * radius, 2 * radius),
                         Qt::AlignCenter, text);
    }
}

void PhotoMapView::resizeEvent(QResizeEvent *)
{
    if (m_scale <= 0)
        m_scale = worldScale();
    keepInWorld();
    gatherPins();
}

void PhotoMapView::wheelEvent(QWheelEvent *event)
{
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomBy(std::pow(1.25, steps), event->position());
    event->accept();
}

void PhotoMapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    m_pressedAt = m_lastDragAt = event->position();
}

void PhotoMapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    if (!m_dragging && (event->position() - m_pressedAt).manhattanLength() < 4)
        return;
    m_dragging = true;
    setCursor(Qt::ClosedHandCursor);
    panBy(event->position() - m_lastDragAt);
    m_lastDragAt = event->position();
}

void PhotoMapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    unsetCursor();
    if (m_dragging)
        return;
    // The nearest pin within its drawn size.
    const Cluster *hit = nullptr;
    double best = 0;
    for (const Cluster &cluster : clusters()) {
        const double reach = cluster.photoIds.size() == 1
            ? 9
            : std::max(12.0, 6.0 + 3.5 * QString::number(cluster.photoIds.size()).size());
        const QPointF d = cluster.at - event->position();
        const double distance = std::hypot(d.x(), d.y());
        if (distance <= reach && (!hit || distance < best)) {
            hit = &cluster;
            best = distance;
        }
    }
    if (hit)
        emit pinClicked(hit->photoIds);
}

void PhotoMapView::keyPressEvent(QKeyEvent *event)
{
    const QPointF middle(width() / 2.0, height() / 2.0);
    const double step = std::min(width(), height()) / 4.0;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return zoomBy(1.5, middle);
    case Qt::Key_Minus:
        return zoomBy(1 / 1.5, middle);
    case Qt::Key_Left:
        return panBy({step, 0});
    case Qt::Key_Right:
        return panBy({-step, 0});
    case Qt::Key_Up:
        return panBy({0, step});
    case Qt::Key_Down:
        return panBy({0, -step});
    case Qt::Key_Home:
    case Qt::Key_0:
        return showWorld();
    default:
        QWidget::keyPressEvent(event);
    }
}
