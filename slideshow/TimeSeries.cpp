/*
 * Collects samples in a list of data points with the newest at the front. Adding opens a new point
 * when there is none or the front one has expired; removing never opens one.
 */
#include "TimeSeries.h"

#include <CoderCollections.h>

#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>

#include <QStringList>

void TimeSeries::registerCodableClass()
{
    platform::registerCodableClass<TimeSeries>(QStringLiteral("TimeSeries"));
}

void TimeSeries::addSamplePointsFromArray(const QList<RecordPtr> &samples)
{
    // The empty test must come first, as first() needs an element. The whole batch goes into one
    // point, even if it expires meanwhile.
    if (m_dataPoints.isEmpty() || m_dataPoints.first()->hasSampleIntervalExpired())
        m_dataPoints.prepend(std::make_shared<DataPoint>());
    m_dataPoints.first()->addSamplesFromArray(samples);
}

void TimeSeries::removeSamplePointsFromArray(const QList<RecordPtr> &samples)
{
    // Once the front point has expired, the removal is silently dropped.
    if (!m_dataPoints.isEmpty() && !m_dataPoints.first()->hasSampleIntervalExpired())
        m_dataPoints.first()->removeSamplesFromArray(samples);
}

QString TimeSeries::description() const
{
    QStringList points;
    for (const DataPointPtr &point : m_dataPoints)
        points << point->description();
    return QStringLiteral("Data Points - (%1)").arg(points.join(QStringLiteral(",\n")));
}

void TimeSeries::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    encodeCollection(coder, platform::KeyedArchiver::toVariantList(m_dataPoints), QStringLiteral("DataPoints"));
}

void TimeSeries::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // The key must stay the same as in encodeWithCoder().
    m_dataPoints = coder.decodeArrayOfObjects<DataPoint>(QStringLiteral("DataPoints"));
}
