/*
 * Holds a counted set of samples for a stretch of time that begins at a timestamp, and tells when
 * that stretch has run out. Time comes from the platform clock, both for the default timestamp and
 * for the expiry test. Archives are written in one layout but read in two, chosen by a setting
 * outside the coder.
 */
#include "DataPoint.h"

#include "SmartArchiveLayout.h"

#include <KXCoderAdditions.h>

#include <Clock.h>
#include <Dates.h>
#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>

#include <QStringList>

DataPoint::DataPoint()
    : DataPoint(platform::Clock::current().now(), kSampleInterval)
{ }

// The interval is in seconds and is cut to whole milliseconds: 2.5 puts the end 2500 ms after the
// timestamp.
DataPoint::DataPoint(const QDateTime &timestamp, double interval)
    : m_sampleInterval(interval)
    , m_timestamp(timestamp)
    , m_intervalEnd(timestamp.addMSecs(qint64(interval * 1000.0)))
{ }

void DataPoint::registerCodableClass()
{
    // The factory makes a placeholder whose time and interval initWithCoder then overwrites, so it
    // names fixed values instead of reading the clock.
    platform::CodableRegistry::registerClass(QStringLiteral("DataPoint"),
                                             [] { return std::make_shared<DataPoint>(platform::distantPast(), 0); });
}

bool DataPoint::hasSampleIntervalExpired() const
{
    // Without a valid timestamp there is nothing to measure from, so the interval counts as
    // expired.
    if (!m_timestamp.isValid())
        return true;
    // The comparison is strict: with an interval of 2.5, the point has not expired at exactly 2500
    // ms but has at 2501 ms. The end is worked out afresh here; m_intervalEnd is not consulted.
    return platform::Clock::current().now() > m_timestamp.addMSecs(qint64(m_sampleInterval * 1000.0));
}

void DataPoint::addSamplesFromArray(const QList<RecordPtr> &samples)
{
    for (const RecordPtr &sample : samples)
        if (sample)
            m_samples.addObject(sample);
}

void DataPoint::removeSamplesFromArray(const QList<RecordPtr> &samples)
{
    // Each list entry takes back one count, so a sample added twice and removed once stays in the
    // set.
    for (const RecordPtr &sample : samples)
        if (sample)
            m_samples.removeObject(sample);
}

QString DataPoint::description() const
{
    QStringList members;
    // Fixed notation without decimals keeps long identifiers whole: 1234567 held three times reads
    // "1234567 (3)", where the default format would give 1.23457e+06.
    for (const RecordPtr &sample : m_samples)
        members << QStringLiteral("%1 (%2)").arg(sample->objectId(), 0, 'f', 0).arg(m_samples.countForObject(sample));
    return QStringLiteral("(%1, %2) = %3 samples taken, sample interval = %4 \n %5")
        .arg(m_timestamp.toString(Qt::ISODate), m_intervalEnd.toString(Qt::ISODate))
        .arg(m_samples.count())
        .arg(m_sampleInterval, 0, 'f', 6)
        .arg(members.join(QStringLiteral(", ")));
}

void DataPoint::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    encodeDoubleCustom(coder, m_sampleInterval, QStringLiteral("SampleInterval"));
    encodeDateAsTimeInterval(coder, m_timestamp, QStringLiteral("TimeStamp"));
    encodeDateAsTimeInterval(coder, m_intervalEnd, QStringLiteral("IntervalEnd"));
    // Samples are written as object identifiers, not as whole records, so reading them back has to
    // find the records again.
    encodeCountedSetAsObjectIds(coder, m_samples, QStringLiteral("Samples"));
}

void DataPoint::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_sampleInterval = coder.decodeDouble(QStringLiteral("SampleInterval"));
    // The layout is not read from this coder, so the setting must already fit the archive when
    // decoding starts. The keys are the same in both layouts; only the form of the dates and
    // samples differs.
    if (smartArchiveUsesOlderLayout()) {
        m_timestamp = decodeOldLayoutDateForKey(coder, QStringLiteral("TimeStamp"));
        m_intervalEnd = decodeOldLayoutDateForKey(coder, QStringLiteral("IntervalEnd"));
        m_samples = platform::KeyedUnarchiver::toCountedSet<RecordPtr>(
            decodeCountedSetForKey(coder, QStringLiteral("Samples")));
    } else {
        m_timestamp = decodeDateAsTimeIntervalForKey(coder, QStringLiteral("TimeStamp"));
        m_intervalEnd = decodeDateAsTimeIntervalForKey(coder, QStringLiteral("IntervalEnd"));
        m_samples = decodeCountedSetAsObjectIdsForKey(coder, QStringLiteral("Samples"));
    }
}
