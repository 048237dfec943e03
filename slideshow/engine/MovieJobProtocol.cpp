/*
 * Turns movie jobs and status reports into variant dictionaries and back, and works out the frame
 * estimate and time texts that go with them. The writers insert fields as they stand, while the
 * readers check types and limits and return nothing when a check fails. The frame estimate serves
 * both halves: the job reader refuses overlong movies by it, and the time texts are computed from
 * such a count. No state is kept between calls.
 */
#include "MovieJobProtocol.h"

#include <cmath>

namespace MovieJobProtocol {

namespace {

// Tests the stored type, not whether a conversion would work: a boolean, a real or a text of
// digits is no integer here.
bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

std::optional<quint32> unsignedValue(const QVariantMap &userInfo, const QString &key)
{
    // The range is tested in signed 64 bits, so -1 and 4294967296 are refused instead of wrapping
    // into 32 bits.
    const std::optional<qint64> value = integerValue(userInfo, key);
    if (!value || *value < 0 || *value > qint64(UINT32_MAX))
        return std::nullopt;
    return quint32(*value);
}

} // namespace

std::optional<double> numberValue(const QVariantMap &userInfo, const QString &key)
{
    const QVariant value = userInfo.value(key);
    if (isInteger(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return value.toDouble();
    return std::nullopt;
}

std::optional<qint64> integerValue(const QVariantMap &userInfo, const QString &key)
{
    const QVariant value = userInfo.value(key);
    if (!isInteger(value))
        return std::nullopt;
    // An unsigned value above INT64_MAX would turn negative in toLongLong.
    if (value.typeId() == QMetaType::ULongLong && value.toULongLong() > quint64(INT64_MAX))
        return std::nullopt;
    return value.toLongLong();
}

QVariantMap jobUserInfo(const MovieJob &job)
{
    QVariantMap info;
    info.insert(FilenameKey, job.filename);
    // A job without a slideshow sends a default one's parameters, so the key is present either
    // way.
    info.insert(SlideshowKey,
                job.slideshow ? job.slideshow->parametersAsDictionary() : Slideshow().parametersAsDictionary());
    info.insert(PhotoFilenamesKey, QVariant(job.photoFilenames));
    // An empty list must not be sent: the reader wants one turn for each picture and would refuse
    // the job, whereas an absent key means no turns.
    if (!job.photoTurns.isEmpty()) {
        QVariantList turns;
        for (int turn : job.photoTurns)
            turns.append(qint32(turn));
        info.insert(PhotoTurnsKey, turns);
    }
    info.insert(DeviceKey, qint32(job.device));
    info.insert(ShowPreviewWindowKey, job.showPreviewWindow);
    return info;
}

// Checks field by field and stops at the first failure, with the reason in `error` unless that is
// null; on success `error` is left as it was. The order matters: the turns are counted against the
// pictures already read, and the length check needs both the slideshow and the picture count.
std::optional<MovieJob> jobFromUserInfo(const QVariantMap &userInfo, QString *error)
{
    auto fail = [error](const QString &reason) -> std::optional<MovieJob> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    MovieJob job;
    const QVariant filename = userInfo.value(FilenameKey);
    // The length is in UTF-16 units, as QString counts, not in bytes.
    if (!isText(filename) || filename.toString().isEmpty() || filename.toString().size() > kMaximumPathLength)
        return fail(QStringLiteral("the movie's file name is missing or not a text"));
    job.filename = filename.toString();

    const QVariant record = userInfo.value(SlideshowKey);
    // An absent record passes and is read below as an empty map.
    if (record.isValid() && record.typeId() != QMetaType::QVariantMap)
        return fail(QStringLiteral("the slideshow settings are not a dictionary"));
    // The display type as it was sent: one that is no known type is refused under its own number, whatever the
    // record would make of it.
    const std::optional<double> sentType = numberValue(record.toMap(), QStringLiteral("DisplayType"));
    // The negated range also refuses NaN, for which both comparisons are false.
    if (sentType && !(*sentType >= 0 && *sentType < Slideshow::kLastDisplayType + 1))
        return fail(QStringLiteral("the display type %1 is not known").arg(QString::number(*sentType, 'g', 16)));
    job.slideshow = Slideshow::slideshowFromDictionary(record.toMap());

    const QVariant photos = userInfo.value(PhotoFilenamesKey);
    if (photos.isValid()) {
        // jobUserInfo sends a QStringList; a list of variants holding texts is accepted as well.
        if (photos.typeId() != QMetaType::QVariantList && photos.typeId() != QMetaType::QStringList)
            return fail(QStringLiteral("the picture list is not a list"));
        const QVariantList list = photos.toList();
        if (list.size() > kMaximumPhotos)
            return fail(QStringLiteral("the picture list is too long"));
        for (const QVariant &path : list) {
            if (!isText(path) || path.toString().isEmpty() || path.toString().size() > kMaximumPathLength)
                return fail(QStringLiteral("a picture path is not a text"));
            job.photoFilenames.append(path.toString());
        }
    }

    const QVariant turns = userInfo.value(PhotoTurnsKey);
    if (turns.isValid()) {
        if (turns.typeId() != QMetaType::QVariantList || turns.toList().size() != job.photoFilenames.size())
            return fail(QStringLiteral("the pictures' turns are not a list of one for each picture"));
        for (const QVariant &turn : turns.toList()) {
            // A turn that is no integer becomes -1 and so fails the test below with the other
            // wrong values.
            const qint64 degrees = isInteger(turn) ? turn.toLongLong() : -1;
            if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270)
                return fail(QStringLiteral("a picture's turn is not a quarter turn"));
            job.photoTurns.append(int(degrees));
        }
    }

    // Tested by presence: a device key holding an invalid variant is refused, while the other
    // optional keys treat that as absent.
    if (userInfo.contains(DeviceKey)) {
        const std::optional<qint64> device = integerValue(userInfo, DeviceKey);
        if (!device)
            return fail(QStringLiteral("the device is not an integer"));
        if (*device < DeviceSmallPlayer || *device > DeviceNone)
            return fail(QStringLiteral("the device %1 is not known").arg(*device));
        job.device = int(*device);
    }

    const QVariant preview = userInfo.value(ShowPreviewWindowKey);
    if (preview.isValid() && preview.typeId() != QMetaType::Bool)
        return fail(QStringLiteral("the preview flag is not a boolean"));
    // An invalid variant converts to false, so an absent flag means no window.
    job.showPreviewWindow = preview.toBool();

    // The check on the sent number is skipped when the type is absent or not numeric, so the
    // record's own type is tested too.
    const int type = job.slideshow->slideshowDisplayType();
    if (type < 0 || type > 3)
        return fail(QStringLiteral("the display type %1 is not known").arg(type));
    // The frame estimate saturates far above the limit, so an absurd length is refused as well.
    const double hours = estimatedTotalFrames(*job.slideshow, int(job.photoFilenames.size())) / 30.0 / 3600.0;
    // 24 hours are 24 x 3600 x 30 = 2592000 frames; exactly that many still pass.
    if (hours > kMaximumMovieHours)
        return fail(QStringLiteral("the movie would last %1 hours, longer than the %2 hours a movie may last")
                        .arg(hours, 0, 'f', 1)
                        .arg(kMaximumMovieHours));
    return job;
}

QVariantMap statusUserInfo(const MovieStatus &status)
{
    QVariantMap info;
    info.insert(FilenameKey, status.filename);
    info.insert(NumberOfPhotosKey, status.numberOfPhotos);
    info.insert(FramesEncodedKey, status.framesEncoded);
    info.insert(EstimatedTotalFramesKey, status.estimatedTotalFrames);
    info.insert(PlayTimeKey, status.playTime);
    info.insert(EstimatedEncodeTimeKey, status.estimatedEncodeTime);
    info.insert(EncodeStatusKey, status.encodeStatus);
    return info;
}

std::optional<MovieStatus> statusFromUserInfo(const QVariantMap &userInfo)
{
    MovieStatus status;
    const QVariant filename = userInfo.value(FilenameKey);
    const QVariant play = userInfo.value(PlayTimeKey);
    const QVariant left = userInfo.value(EstimatedEncodeTimeKey);
    // Unlike in a job, the file name may be empty here. The time texts made below have 11 to 14
    // characters, well within 64.
    if (!isText(filename) || !isText(play) || !isText(left) || play.toString().size() > 64
        || left.toString().size() > 64 || filename.toString().size() > kMaximumPathLength)
        return std::nullopt;
    const auto photos = unsignedValue(userInfo, NumberOfPhotosKey);
    const auto encoded = unsignedValue(userInfo, FramesEncodedKey);
    const auto total = unsignedValue(userInfo, EstimatedTotalFramesKey);
    const auto state = unsignedValue(userInfo, EncodeStatusKey);
    // Optionals tell a missing count from a real 0.
    if (!photos || !encoded || !total || !state)
        return std::nullopt;
    status.filename = filename.toString();
    status.playTime = play.toString();
    status.estimatedEncodeTime = left.toString();
    status.numberOfPhotos = *photos;
    status.framesEncoded = *encoded;
    status.estimatedTotalFrames = *total;
    status.encodeStatus = *state;
    return status;
}

QString timeStringWithSeconds(quint32 seconds)
{
    // 93784 s is 1 day, 2 hours, 3 minutes and 4 seconds: "01:02:03:04". The day field grows past
    // two digits when needed, up to 49710.
    return QString::asprintf("%02u:%02u:%02u:%02u", seconds / 86400, (seconds % 86400) / 3600, (seconds % 3600) / 60,
                             seconds % 60);
}

QString playTime(quint32 estimatedTotalFrames)
{
    // 100 frames last 3.33 s and show as "00:00:00:03".
    const float seconds = float(estimatedTotalFrames) * (1.0f / 30.0f);
    return timeStringWithSeconds(quint32(std::trunc(seconds)));
}

QString estimatedEncodeTime(const std::vector<float> &renderTimes, quint32 estimatedTotalFrames, quint32 framesEncoded)
{
    constexpr size_t kWindow = 11;
    // Besides waiting for a full window, this keeps the unsigned subtraction in the loop's start
    // from wrapping.
    if (renderTimes.size() < kWindow)
        return timeStringWithSeconds(0);
    double sum = 0;
    for (size_t i = renderTimes.size() - kWindow; i < renderTimes.size(); ++i)
        sum += renderTimes[i];
    const double mean = sum / double(kWindow);
    // Once the frames encoded pass the estimate nothing is left, rather than a wrapped-around count.
    const quint32 left = estimatedTotalFrames > framesEncoded ? estimatedTotalFrames - framesEncoded : 0;
    const double seconds = mean / 100.0 * double(left);
    // Capped before the cast, since converting a double outside the range of quint32 is undefined.
    return timeStringWithSeconds(seconds >= double(UINT32_MAX) ? UINT32_MAX : quint32(std::trunc(seconds)));
}

quint32 estimatedTotalFrames(const Slideshow &record, int pictureCount)
{
    const int type = record.slideshowDisplayType();
    // These types have a fixed estimate, whatever the number of pictures or the record's times.
    if (type == 1 || type == 2)
        return 3600;
    const float n = float(pictureCount);
    // Ten pictures shown for 5 s with transitions of 1.5 s give (50 + 15) x 30 = 1950 frames.
    const float frames = (n * record.displayLength() + n * record.transitionLength()) * 30.0f;
    // Written as "not greater" so that NaN gives 0 as well and never reaches the cast.
    if (!(frames > 0))
        return 0;
    // As a float, UINT32_MAX rounds up to 4294967296, so any value below it fits the cast.
    return frames >= float(UINT32_MAX) ? UINT32_MAX : quint32(std::trunc(frames));
}

} // namespace MovieJobProtocol
