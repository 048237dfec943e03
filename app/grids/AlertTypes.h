#pragma once

#include <QString>

// The names of the alerts, which the grids raise as the rest of the shell does, and the keys of their extra
// information (AlertRecord.h keeps what an alert carries). Types are compared by these names; each names one row
// of the alert policy.
namespace AlertType {
inline const QString ImportingPhotos = QStringLiteral("KXAlertSpecificTypeImportingPhotos");
inline const QString SynchingPhotos = QStringLiteral("KXAlertSpecificTypeSynchingPhotos");
inline const QString DetectingFaces = QStringLiteral("KXAlertSpecificTypeDetectingFaces");
inline const QString FoundFaces = QStringLiteral("KXAlertSpecificTypeFoundFaces");
inline const QString MergeTagsUndo = QStringLiteral("KXAlertSpecificTypeMergeTagsUndo");
inline const QString UntagPhotosUndo = QStringLiteral("KXAlertSpecificTypeUntagPhotosUndo");
// Tags sent to the Trash from the tag grid, with Undo; its text under AlertKey::Message.
inline const QString TrashTagsUndo = QStringLiteral("KXAlertSpecificTypeTrashTagsUndo");
// Suggested names confirmed or rejected in the face grid, with Undo; its text under AlertKey::Message.
inline const QString SuggestionsUndo = QStringLiteral("KXAlertSpecificTypeSuggestionsUndo");
// Faces named, merged, split off or taken out of a person in one step, with Undo; its text under AlertKey::Message.
inline const QString FacesUndo = QStringLiteral("KXAlertSpecificTypeFacesUndo");
inline const QString FinishedTagging = QStringLiteral("KXAlertSpecificTypeFinishedTagging");
inline const QString SharingPhotos = QStringLiteral("KXAlertSpecificTypeSharingPhotos");
inline const QString SharingPhotosSucceeded = QStringLiteral("KXAlertSpecificTypeSharingPhotosSucceeded");
inline const QString SharingPhotosFailed = QStringLiteral("KXAlertSpecificTypeSharingPhotosFailed");
inline const QString SharingUnableToConnect = QStringLiteral("KXAlertSpecificTypeSharingUnableToConnect");
// A message of the sharing and contacts services, its text under AlertKey::Message.
inline const QString SharingNotice = QStringLiteral("KXAlertSpecificTypeSharingNotice");
// The files an import did not take and why, its text under AlertKey::Message.
inline const QString FilesNotImported = QStringLiteral("KXAlertSpecificTypeFilesNotImported");
// Files of an import that the library held already, and nothing else left out: said, not as a failure. Its text
// under AlertKey::Message.
inline const QString FilesInLibrary = QStringLiteral("KXAlertSpecificTypeFilesInLibrary");
// Files of an import whose photos are in the trash, with a button that puts them back; its text under
// AlertKey::Message, the photos' identifiers under AlertKey::PhotoIds.
inline const QString FilesInTrash = QStringLiteral("KXAlertSpecificTypeFilesInTrash");
// What reading names from files or writing them to sidecars did, and what it left out, under AlertKey::Message.
inline const QString NamesFromFiles = QStringLiteral("KXAlertSpecificTypeNamesFromFiles");
inline const QString ReadingNames = QStringLiteral("KXAlertSpecificTypeReadingNames");
inline const QString NamesFromFilesNotes = QStringLiteral("KXAlertSpecificTypeNamesFromFilesNotes");
// A save that failed: which file and why, its text under AlertKey::Message.
inline const QString SaveFailed = QStringLiteral("KXAlertSpecificTypeSaveFailed");
// A library whose changes cannot be kept (its disk read-only or full), its text under AlertKey::Message.
inline const QString LibraryNotWritable = QStringLiteral("KXAlertSpecificTypeLibraryNotWritable");
// The library's lock file could not be used (a link, a FIFO, a folder in its place), its text under
// AlertKey::Message.
inline const QString LibraryNotLocked = QStringLiteral("KXAlertSpecificTypeLibraryNotLocked");
// Records of the library that were read under new identifiers, its text under AlertKey::Message.
inline const QString LibraryRepaired = QStringLiteral("KXAlertSpecificTypeLibraryRepaired");
// The face descriptor model is missing or damaged: faces are found but nobody is recognised. Said once a run.
inline const QString FaceModelUnavailable = QStringLiteral("KXAlertSpecificTypeFaceModelUnavailable");
// The table that names the places of positions could not be read, its text under AlertKey::Message.
inline const QString PlacesNotNamed = QStringLiteral("KXAlertSpecificTypePlacesNotNamed");
} // namespace AlertType

namespace AlertKey {
inline const QString CancelAction = QStringLiteral("KXAlertCancelActionKey");
inline const QString TotalNumberOfPhotosToProcess = QStringLiteral("KXAlertTotalNumberOfPhotosToProcessKey");
inline const QString NumberOfDetectedFaces = QStringLiteral("KXAlertNumberOfDetectedFacesKey");
inline const QString TotalNumberOfPhotosToShare = QStringLiteral("KXAlertTotalNumberOfPhotosToShareKey");
inline const QString PhotosToBeShared = QStringLiteral("KXAlertPhotosToBeShared");
inline const QString Message = QStringLiteral("KXAlertMessageKey");
inline const QString PhotoIds = QStringLiteral("KXAlertPhotoIdsKey");
} // namespace AlertKey
