#include "LibraryLoadingIndicator.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int StepsPerRun = 48;
constexpr int StepMilliseconds = 30;

} // namespace

LibraryLoadingIndicator::LibraryLoadingIndicator(const QRectF &frame)
    : View(frame)
{
    m_timer.setInterval(StepMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % StepsPerRun;
        setNeedsDisplay(true);
    });
}

void LibraryLoadingIndicator::startAnimation()
{
    m_timer.start();
    setNeedsDisplay(true);
}

void LibraryLoadingIndicator::stopAnimation()
{
    m_timer.stop();
}

void LibraryLoadingIndicator::drawRect(const QRectF &)
{
    QPainter &p = *currentPainter();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    p.fillPath(shape, QColor(24, 24, 24));
    p.setPen(QPen(QColor(90, 90, 90), 1.0));
    p.drawPath(shape);
    // A band a third as wide as the track, entering on the left and leaving on the right.
    const double band = track.width() / 3;
    const double left = track.left() - band + (track.width() + band) * m_phase / StepsPerRun;
    QLinearGradient light(left, 0, left + band, 0);
    light.setColorAt(0.0, QColor(0, 182, 47, 0));
    light.setColorAt(0.5, QColor(0, 182, 47));
    light.setColorAt(1.0, QColor(0, 182, 47, 0));
    p.save();
    p.setClipPath(shape);
    p.fillRect(QRectF(left, track.top(), band, track.height()), light);
    p.restore();
}
