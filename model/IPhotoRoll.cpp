/*
 * Reads one roll's dictionary and finds its photos in the image index it shares with the library.
 * Roll fields are tried first and the album fields after them, for entries that carry only the
 * latter. Photos are looked up at each call, so the answers follow the index as it is then.
 */
#include "IPhotoRoll.h"

#include "Clock.h"
#include "IPhotoLibrary.h"

namespace {

QString keyText(const QVariant &value)
{
    // Image keys are decimal text; some writers store them as numbers.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // The number 42 becomes "42" to match the text keys of the index. Other types give a null
        // string.
        return QString::number(value.toLongLong());
    default:
        return {};
    }
}

} // namespace

// Shared ownership keeps the index alive for a roll that outlasts its library.
IPhotoRoll::IPhotoRoll(std::shared_ptr<const Images> images, const QVariantMap &dict)
    : m_images(std::move(images))
    , m_dict(dict)
{ }

std::optional<double> IPhotoRoll::rollId() const
{
    // Tests for presence and not for the value, so an identifier of 0 is accepted.
    if (auto id = IPhotoPhoto::number(m_dict, QStringLiteral("RollID")))
        return id;
    return IPhotoPhoto::number(m_dict, QStringLiteral("AlbumId"));
}

QString IPhotoRoll::rollName() const
{
    const QString name = IPhotoPhoto::string(m_dict, QStringLiteral("RollName"));
    return name.isNull() ? IPhotoPhoto::string(m_dict, QStringLiteral("AlbumName")) : name;
}

QDateTime IPhotoRoll::rollDate() const
{
    if (auto date = IPhotoPhoto::dateFromInterval(m_dict, QStringLiteral("RollDateAsTimerInterval")))
        return *date;
    // Without a stored date the answer is the current time, so two calls may differ.
    return platform::Clock::current().now();
}

IPhotoPhotoPtr IPhotoRoll::keyPhoto() const
{
    return m_images ? m_images->byKey.value(keyText(m_dict.value(QStringLiteral("KeyPhotoKey")))) : nullptr;
}

QList<IPhotoPhotoPtr> IPhotoRoll::photos() const
{
    QList<IPhotoPhotoPtr> result;
    const QVariant list = m_dict.value(QStringLiteral("KeyList"));
    if (!m_images || list.typeId() != QMetaType::QVariantList)
        return result;
    // Keeps the order of the list, repeats included, and skips keys the index lacks, such as those
    // of movies.
    for (const QVariant &key : list.toList())
        if (IPhotoPhotoPtr photo = m_images->byKey.value(keyText(key)))
            result.append(photo);
    return result;
}
