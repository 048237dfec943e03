#pragma once

#include <QString>

// The notices by which the full-screen browser's objects talk to each other (default centre, any sender).
namespace FullScreenNotifications {
inline const QString ImageSelected = QStringLiteral("KXFullScreenImageSelectedNotification");
inline const QString CloseFullScreenMode = QStringLiteral("KXCloseFullScreenModeNotification");
inline const QString StartSlideshow = QStringLiteral("KXStartSlideshowFromFullScreenNotification");
inline const QString SelectQuickTimeFile = QStringLiteral("KXFSSelectQuickTimeFileNotification");
inline const QString RotateClockwise = QStringLiteral("KXRotateImageClockwiseNotification");
inline const QString RotateCounterClockwise = QStringLiteral("KXRotateImageCounterClockwiseNotification");
inline const QString NextImage = QStringLiteral("KXFSNextImage");
inline const QString PrevImage = QStringLiteral("KXFSPrevImage");
inline const QString ShowControls = QStringLiteral("KXFSShowControls");
inline const QString HideControls = QStringLiteral("KXFSHideControls");
inline const QString WindowToBackground = QStringLiteral("KXFSWindowToBackground");
inline const QString WindowToForeground = QStringLiteral("KXFSWindowToForeground");
inline const QString SlideshowSelected = QStringLiteral("KXFSSlideshowSelectedNotification");
inline const QString StripImageSelected = QStringLiteral("KXFSImageSelectedNotification");
inline const QString QuickTimeDone = QStringLiteral("KXQuickTimeDoneNotification");

// User-info keys.
inline const QString NewPhotoKey = QStringLiteral("newPhoto");
inline const QString SlideshowFormatKey = QStringLiteral("SlideshowFormat");
inline const QString PhotoKey = QStringLiteral("photo");

// The user default that holds the settings index last chosen for shows and movies.
inline const QString DefaultSlideshowKey = QStringLiteral("KXDefaultSlideshow");
} // namespace FullScreenNotifications
