#include "Metadata.h"

#include <Dates.h>
#include <ImageSource.h>
#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>

#include <QRegularExpression>

std::shared_ptr<Metadata> Metadata::metadataFromPath(const QString &path)
{
    auto metadata = std::make_shared<Metadata>();
    const platform::ImageSource source = platform::ImageSource::createWithPath(path);
    if (source)
        metadata->m_master = source.properties();
    return metadata;
}

QVariantMap Metadata::dictionary(const char *key) const
{
    return m_master ? m_master->value(QLatin1String(key)).toMap() : QVariantMap();
}

int Metadata::orientation() const
{
    if (!m_master || !m_master->contains(platform::ImageProperty::Orientation))
        return 1;
    return m_master->value(platform::ImageProperty::Orientation).toInt();
}

std::optional<QDateTime> Metadata::dateCreated() const
{
    const QVariant value = exifData().value(platform::ImageProperty::ExifDateTimeOriginal);
    const QString text = value.toString();
    if (!value.isValid() || text == QLatin1String("0000:00:00 00:00:00"))
        return platform::distantPast();
    static const QRegularExpression form(QStringLiteral("^(\\d{4}):(\\d{2}):(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::LocalTime);
}

void Metadata::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    if (m_master)
        coder.encodeObject(*m_master, QStringLiteral("Master"));
}

void Metadata::initWithCoder(platform::KeyedUnarchiver &coder)
{
    const QVariant master = coder.decodeObject(QStringLiteral("Master"));
    if (master.typeId() == QMetaType::QVariantMap)
        m_master = master.toMap();
    else
        m_master.reset();
}
