#pragma once

#include "Slideshow.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

// The exchange between the program and its movie renderer: notice names, sender strings, the keys of the
// job and of the status, and the checks that every field passes before either side uses it. Both sides
// build and read their dictionaries here, so they cannot drift apart.
namespace MovieJobProtocol {

// Sender strings.
inline const QString ProgramSender = QStringLiteral("Corvane");
inline const QString RendererSender = QStringLiteral("SlideshowHelper");

// From the program.
inline const QString AreYouAlive = QStringLiteral("KXAreYouAlive");
inline const QString NotificationInterval = QStringLiteral("KXNotificationInterval");
inline const QString ProcessImages = QStringLiteral("KXProcessImages");
inline const QString Status = QStringLiteral("KXStatus");
inline const QString Cancel = QStringLiteral("KXCancel");
// From the renderer.
inline const QString Available = QStringLiteral("SHAvailable");
inline const QString NotificationSet = QStringLiteral("SHNotificationSet");
inline const QString StatusReport = QStringLiteral("SHStatus");
inline const QString QuickTimeDone = QStringLiteral("SHQuickTimeDone");
inline const QString ProcessingDone = QStringLiteral("SHProcessingDone");
// The renderer refused a job or could not finish it; {"Filename", "Error"}.
inline const QString JobFailed = QStringLiteral("SHJobFailed");

inline const QString IntervalKey = QStringLiteral("Interval");
inline const QString NewIntervalKey = QStringLiteral("NewInterval");
inline const QString FilenameKey = QStringLiteral("Filename");
inline const QString SlideshowKey = QStringLiteral("Slideshow");
inline const QString PhotoFilenamesKey = QStringLiteral("PhotoFilenames");
// Each picture's turn, clockwise on screen (0, 90, 180 or 270), in the order of the pictures; absent: none.
inline const QString PhotoTurnsKey = QStringLiteral("PhotoTurns");
inline const QString DeviceKey = QStringLiteral("Device");
inline const QString ShowPreviewWindowKey = QStringLiteral("ShowPreviewWindow");
inline const QString NumberOfPhotosKey = QStringLiteral("NumberOfPhotos");
inline const QString FramesEncodedKey = QStringLiteral("FramesEncoded");
inline const QString EstimatedTotalFramesKey = QStringLiteral("EstimatedTotalFrames");
inline const QString PlayTimeKey = QStringLiteral("PlayTime");
inline const QString EstimatedEncodeTimeKey = QStringLiteral("EstimatedEncodeTime");
inline const QString EncodeStatusKey = QStringLiteral("EncodeStatus");
inline const QString ErrorKey = QStringLiteral("Error");
// With SHQuickTimeDone, when some pictures could not be read and show as black slides: their paths.
inline const QString UnreadablePhotoFilenamesKey = QStringLiteral("UnreadablePhotoFilenames");

// Devices and encode states.
enum Device { DeviceSmallPlayer = 0, DeviceLargePlayer = 1, DeviceNone = 2 };
enum EncodeStatus { Rendering = 0, Finishing = 1, Exporting = 2, Done = 3 };

// Sizes beyond which a job is refused.
constexpr int kMaximumPhotos = 100000;
constexpr int kMaximumPathLength = 4096;
// The longest file name, in bytes of the file system's encoding.
constexpr int kMaximumNameBytes = 255;
// The longest movie made, in hours of playing time.
constexpr int kMaximumMovieHours = 24;

// One movie job as it travels.
struct MovieJob
{
    QString filename;
    std::shared_ptr<Slideshow> slideshow;
    QStringList photoFilenames;
    QList<int> photoTurns; // empty, or one for each picture
    int device = 0;
    bool showPreviewWindow = false;
};

QVariantMap jobUserInfo(const MovieJob &job);
// The job from a notice's user info: every present key must have its type ("Filename" a non-empty text,
// "Slideshow" a dictionary, "PhotoFilenames" a list of texts, "PhotoTurns" a list of quarter turns as long as
// the pictures' list, "Device" an integer, "ShowPreviewWindow" a
// boolean); absent keys take the defaults (no pictures, device 0, no window). Null with the reason in
// `error` otherwise. Paths are checked by the renderer, which knows the file system.
std::optional<MovieJob> jobFromUserInfo(const QVariantMap &userInfo, QString *error);

struct MovieStatus
{
    QString filename;
    quint32 numberOfPhotos = 0;
    quint32 framesEncoded = 0;
    quint32 estimatedTotalFrames = 0;
    QString playTime;
    QString estimatedEncodeTime;
    quint32 encodeStatus = Done;
};

QVariantMap statusUserInfo(const MovieStatus &status);
// Null when a key is missing or has the wrong type or range.
std::optional<MovieStatus> statusFromUserInfo(const QVariantMap &userInfo);

// A number of the user info as a double (integer or real); null when absent or of another type.
std::optional<double> numberValue(const QVariantMap &userInfo, const QString &key);
// An integer of the user info (a real is refused); null when absent or of another type.
std::optional<qint64> integerValue(const QVariantMap &userInfo, const QString &key);

// "%02d:%02d:%02d:%02d": days, hours, minutes, seconds.
QString timeStringWithSeconds(quint32 seconds);
// The playing time of that many frames of 1/30 s, truncated to whole seconds.
QString playTime(quint32 estimatedTotalFrames);
// The mean of the last eleven render times (ms) over 100, times the frames left (never below 0);
// 0 with fewer than eleven frames.
QString estimatedEncodeTime(const std::vector<float> &renderTimes, quint32 estimatedTotalFrames, quint32 framesEncoded);
// The frame estimate of a job: 3600 for the multiple-image and cover-flow types; otherwise
// (n x display + n x transition) x 30, truncated, and 0 when negative.
quint32 estimatedTotalFrames(const Slideshow &record, int pictureCount);

} // namespace MovieJobProtocol
