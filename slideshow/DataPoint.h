#pragma once

#include <Record.h>

#include <Codable.h>

#include <QDateTime>
#include <QString>

#include <memory>

// One minute of activity: the records (tags or groups) recorded while the point was open, counted.
class DataPoint : public platform::Codable
{
public:
    static constexpr double kSampleInterval = 60.0;

    // Opens a point now, for one minute.
    DataPoint();
    DataPoint(const QDateTime &timestamp, double interval);

    static void registerCodableClass();

    // True once the clock is later than the point's start plus its interval.
    bool hasSampleIntervalExpired() const;
    void addSamplesFromArray(const QList<RecordPtr> &samples);
    void removeSamplesFromArray(const QList<RecordPtr> &samples);

    double sampleInterval() const { return m_sampleInterval; }
    void setSampleInterval(double interval) { m_sampleInterval = interval; }
    QDateTime timestamp() const { return m_timestamp; }
    void setTimestamp(const QDateTime &timestamp) { m_timestamp = timestamp; }
    QDateTime intervalEnd() const { return m_intervalEnd; }
    void setIntervalEnd(const QDateTime &end) { m_intervalEnd = end; }
    const RecordCountedSet &samples() const { return m_samples; }
    void setSamples(const RecordCountedSet &samples) { m_samples = samples; }

    QString description() const;

    QString className() const override { return QStringLiteral("DataPoint"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    double m_sampleInterval = 0;
    QDateTime m_timestamp;
    QDateTime m_intervalEnd;
    RecordCountedSet m_samples;
};

using DataPointPtr = std::shared_ptr<DataPoint>;
