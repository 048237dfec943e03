#pragma once

#include "DataPoint.h"

#include <QList>

// A record of activity as one-minute data points, newest first. Only the newest point takes samples; a
// sample that comes after it has closed opens a new one, so quiet minutes leave no points.
class TimeSeries : public platform::Codable
{
public:
    TimeSeries() = default;

    static void registerCodableClass();

    void addSamplePointsFromArray(const QList<RecordPtr> &samples);
    // Withdraws from the newest point while it is open; samples of closed points stay.
    void removeSamplePointsFromArray(const QList<RecordPtr> &samples);

    const QList<DataPointPtr> &dataPoints() const { return m_dataPoints; }
    void setDataPoints(const QList<DataPointPtr> &points) { m_dataPoints = points; }

    QString description() const;

    QString className() const override { return QStringLiteral("TimeSeries"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    QList<DataPointPtr> m_dataPoints;
};

using TimeSeriesPtr = std::shared_ptr<TimeSeries>;
