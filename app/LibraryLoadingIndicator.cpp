/*
 * Draws a rounded progress track with a filled part for the work done and a light band that a
 * timer moves across it. The timer advances the phase and setFraction sets the filled part; both
 * only ask for a redraw, and drawRect works the picture out from these two values.
 */
#include "LibraryLoadingIndicator.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// 48 steps of 30 milliseconds make one run of the band last 1.44 seconds.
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

// The phase is not set back, so the band goes on from where it last stopped.
void LibraryLoadingIndicator::startAnimation()
{
    m_timer.start();
    setNeedsDisplay(true);
}

void LibraryLoadingIndicator::stopAnimation()
{
    m_timer.stop();
}

void LibraryLoadingIndicator::setFraction(double fraction)
{
    // Every negative value becomes -1 and 1.5 becomes 1, so repeated "unknown" or "done" reports
    // compare equal and cause no redraw.
    const double bounded = fraction < 0 ? -1.0 : std::min(fraction, 1.0);
    if (bounded == m_fraction)
        return;
    m_fraction = bounded;
    setNeedsDisplay(true);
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
    p.save();
    // The clip keeps the fill and the band inside the rounded ends; restore lifts it again.
    p.setClipPath(shape);
    if (m_fraction > 0)
        p.fillRect(QRectF(track.left(), track.top(), track.width() * m_fraction, track.height()), QColor(0, 110, 28));
    // A band a third as wide as the track, entering on the left and leaving on the right.
    const double band = track.width() / 3;
    // On a track 300 wide the band is 100 wide: it starts at -100, wholly outside, stands at 100
    // in step 24 and at about 292 in step 47.
    const double left = track.left() - band + (track.width() + band) * m_phase / StepsPerRun;
    QLinearGradient light(left, 0, left + band, 0);
    light.setColorAt(0.0, QColor(0, 182, 47, 0));
    light.setColorAt(0.5, QColor(0, 182, 47));
    light.setColorAt(1.0, QColor(0, 182, 47, 0));
    p.fillRect(QRectF(left, track.top(), band, track.height()), light);
    p.restore();
}
