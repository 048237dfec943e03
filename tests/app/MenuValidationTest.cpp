// Whether each menu command may be chosen, and the check marks and titles validation sets: one table over
// snapshots of the program's state.
#include "MenuValidation.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using C = MenuCommand;
using State = MenuValidation::State;
using Result = MenuValidation::Result;
using View = MainViewSwitch::View;

Result on(bool enabled, int state)
{
    return Result {enabled, state, std::nullopt};
}

Result enabled(bool enabled)
{
    return Result {enabled, std::nullopt, std::nullopt};
}

struct Row
{
    const char *what;
    std::function<void(State &)> prepare;
    C command;
    int tag;
    Result expected;
};

void hidden(State &s)
{
    s.mainWindowVisible = false;
}

} // namespace

TEST(MenuValidationTest, TheRowsDecideInOrder)
{
    const Row rows[] = {
        // Help and About are always there, also while the guide is open; nothing else is then.
        {"help with the guide open", [](State &s) { s.guideShown = true; }, C::Help, 0, enabled(true)},
        {"about, window hidden", hidden, C::About, 0, enabled(true)},
        {"import with the guide open", [](State &s) { s.guideShown = true; }, C::ImportToLibrary, 0, enabled(false)},
        {"undo with the guide open keeps its title", [](State &s) { s.guideShown = true, s.canUndo = true; }, C::Undo,
         0, enabled(false)},
        {"preferences", {}, C::Preferences, 0, enabled(true)},
        {"preferences, window hidden", hidden, C::Preferences, 0, enabled(false)},
        {"new smart slideshow without a named person or group", {}, C::NewSmartSlideshow, 0, enabled(false)},
        {"new smart slideshow", [](State &s) { s.smartSlideshowChoices = true; }, C::NewSmartSlideshow, 0,
         enabled(true)},
        {"new smart slideshow, window hidden", [](State &s) { s.smartSlideshowChoices = true, hidden(s); },
         C::NewSmartSlideshow, 0, enabled(false)},
        {"import while an import runs", [](State &s) { s.importing = true; }, C::ImportToLibrary, 0, enabled(true)},
        {"import during a synchronisation", [](State &s) { s.synchronising = s.importing = true; }, C::ImportToLibrary,
         0, enabled(false)},
        // The export: not during an import of its own or a detection; a synchronisation (which sets the import
        // flag too) does not matter; needs iPhoto photos and tags.
        {"export", [](State &s) { s.iPhotoPhotosExist = true, s.tagCount = 1; }, C::ExportMetadataToiPhoto, 0,
         enabled(true)},
        {"export during a synchronisation",
         [](State &s) { s.iPhotoPhotosExist = true, s.tagCount = 1, s.synchronising = s.importing = true; },
         C::ExportMetadataToiPhoto, 0, enabled(true)},
        {"export during an import", [](State &s) { s.iPhotoPhotosExist = true, s.tagCount = 1, s.importing = true; },
         C::ExportMetadataToiPhoto, 0, enabled(false)},
        {"export during detection", [](State &s) { s.iPhotoPhotosExist = true, s.tagCount = 1, s.detecting = true; },
         C::ExportMetadataToiPhoto, 0, enabled(false)},
        {"export without tags", [](State &s) { s.iPhotoPhotosExist = true; }, C::ExportMetadataToiPhoto, 0,
         enabled(false)},
        {"export without iPhoto photos", [](State &s) { s.tagCount = 3; }, C::ExportMetadataToiPhoto, 0,
         enabled(false)},
        {"print without a selection", {}, C::Print, 0, enabled(false)},
        {"print with photos selected", [](State &s) { s.selectedRatings << 0 << 2; }, C::Print, 0, enabled(true)},
        // Names from files: read for selected photos, not while an import reads them itself.
        {"read names with photos selected", [](State &s) { s.selectedRatings << 0; }, C::ReadNamesFromFiles, 0,
         enabled(true)},
        {"read names during an import", [](State &s) { s.selectedRatings << 0, s.importing = true; },
         C::ReadNamesFromFiles, 0, enabled(false)},
        {"export names without a selection", {}, C::ExportNamesToSidecarFiles, 0, enabled(false)},
        {"export names during an import", [](State &s) { s.selectedRatings << 1, s.importing = true; },
         C::ExportNamesToSidecarFiles, 0, enabled(true)},
        {"undo", [](State &s) { s.canUndo = true, s.undoTitle = QStringLiteral("Undo Rename"); }, C::Undo, 0,
         Result {true, std::nullopt, QStringLiteral("Undo Rename")}},
        {"redo with nothing to redo", {}, C::Redo, 0, Result {false, std::nullopt, QStringLiteral("Redo")}},
        {"photo info, window hidden", hidden, C::PhotoInfo, 0, enabled(true)},
        {"rotate with a selection", [](State &s) { s.selectedRatings = {0}; }, C::RotateCounterClockwise, 0,
         enabled(true)},
        {"rotate without", {}, C::RotateClockwise, 0, enabled(false)},
        {"share", [](State &s) { s.selectedRatings = {0}; }, C::ShareSelectedPhotos, 0, enabled(true)},
        {"share from the single view", [](State &s) { s.selectedRatings = {0}, s.activeView = View::PhotoSingle; },
         C::ShareSelectedPhotos, 0, enabled(false)},
        {"share during detection", [](State &s) { s.selectedRatings = {0}, s.detecting = true; },
         C::ShareSelectedPhotos, 0, enabled(false)},
        {"share while loading", [](State &s) { s.selectedRatings = {0}, s.libraryLoading = true; },
         C::ShareSelectedPhotos, 0, enabled(false)},
        // Ratings: checked when every selected photo has the item's rating.
        {"ratings 2 2 2, item 2",
         [](State &s) {
             s.selectedRatings = {2, 2, 2};
         },
         C::SetRating, 2, on(true, 1)},
        {"ratings 2 2 3, item 2",
         [](State &s) {
             s.selectedRatings = {2, 2, 3};
         },
         C::SetRating, 2, on(true, 0)},
        {"ratings 2 2 3, item 3",
         [](State &s) {
             s.selectedRatings = {2, 2, 3};
         },
         C::SetRating, 3, on(true, 0)},
        {"rating with nothing selected", {}, C::SetRating, 0, on(false, 0)},
        {"tag info", [](State &s) { s.tagsSelected = true; }, C::TagInfo, 0, enabled(true)},
        {"tag info without a tag", {}, C::TagInfo, 0, enabled(false)},
        {"tag groups, window hidden", hidden, C::TagGroups, 0, enabled(true)},
        {"play", [](State &s) { s.arrangedPhotoCount = 1; }, C::Play, 0, enabled(true)},
        {"play in the single view", [](State &s) { s.arrangedPhotoCount = 1, s.activeView = View::PhotoSingle; },
         C::Play, 0, enabled(true)},
        {"play with no photo", {}, C::Play, 0, enabled(false)},
        {"full screen from the face grid", [](State &s) { s.arrangedPhotoCount = 5, s.activeView = View::FaceGrid; },
         C::FullScreen, 0, enabled(false)},
        {"full screen while loading", [](State &s) { s.arrangedPhotoCount = 5, s.libraryLoading = true; },
         C::FullScreen, 0, enabled(false)},
        {"preview, window hidden", hidden, C::Preview, 0, enabled(false)},
        {"smart slideshows", {}, C::SmartSlideshows, 0, enabled(true)},
        {"transitions, window hidden", hidden, C::Transitions, 0, enabled(false)},
        {"face boxes", [](State &s) { s.showFaces = true; }, C::FaceBoxes, 0, on(true, 1)},
        {"face boxes in the face grid keep their mark",
         [](State &s) { s.showFaces = true, s.activeView = View::FaceGrid; }, C::FaceBoxes, 0, on(false, 1)},
        {"face boxes in the tagger", [](State &s) { s.activeView = View::FaceSingle; }, C::FaceBoxes, 0, on(false, 0)},
        {"trash view with an empty trash", [](State &s) { s.activeView = View::Trash; }, C::Trash, 0, on(false, 0)},
        {"trash view with a photo in it", [](State &s) { s.activeView = View::Trash, s.trashCount = 1; }, C::Trash, 0,
         on(true, 1)},
        {"trash from the photo grid", [](State &s) { s.trashCount = 1; }, C::Trash, 0, on(true, 0)},
        {"single image with one selected", [](State &s) { s.selectedRatings = {1}; }, C::SingleImage, 0, enabled(true)},
        {"single image with two selected",
         [](State &s) {
             s.selectedRatings = {1, 1};
         },
         C::SingleImage, 0, enabled(false)},
        {"tag size medium", [](State &s) { s.tagSize = "Medium"; }, C::TagSize, 1, on(true, 1)},
        {"tag size, other tag", [](State &s) { s.tagSize = "Medium"; }, C::TagSize, 7, on(true, 0)},
        {"tag size, window hidden", [](State &s) { s.tagSize = "Small", hidden(s); }, C::TagSize, 0, on(false, 1)},
        {"tag details", [](State &s) { s.showTagDetails = true; }, C::TagDetails, 0, on(true, 1)},
        {"sort by rating", [](State &s) { s.photoSort = "Rating"; }, C::SortPhotos, 1, on(true, 1)},
        {"sort by event", [](State &s) { s.photoSort = "Rating"; }, C::SortPhotos, 3, on(true, 0)},
        {"sort outside the photo views leaves the mark",
         [](State &s) { s.photoSort = "Date", s.activeView = View::FaceGrid; }, C::SortPhotos, 0, enabled(false)},
        {"sort order descending", [](State &s) { s.photoSortOrder = "Descending"; }, C::SortOrder, 1, on(true, 1)},
        {"sort order in the trash", [](State &s) { s.activeView = View::Trash; }, C::SortOrder, 0, enabled(false)},
        {"tagging mode in the tagger", [](State &s) { s.activeView = View::FaceSingle; }, C::TaggingMode, 0,
         on(true, 1)},
        {"tagging mode in the photo grid", {}, C::TaggingMode, 0, on(true, 0)},
        {"search type tags", [](State &s) { s.searchType = "Tags"; }, C::SearchType, 2, on(true, 1)},
        {"search type, other tag", [](State &s) { s.searchType = "Tags"; }, C::SearchType, 5, on(true, 0)},
        {"arrange tags", [](State &s) { s.tagCount = 1; }, C::RearrangeTagsByName, 0, enabled(true)},
        {"arrange without tags", {}, C::RearrangeTagsByPopularity, 0, enabled(false)},
        // The trash's commands act only on what it holds, Put Back and Delete from Trash on what is chosen there.
        {"restore from an empty trash", [](State &s) { s.activeView = View::Trash; }, C::RemoveFromTrash, 0,
         enabled(false)},
        {"restore the trash's selection",
         [](State &s) { s.activeView = View::Trash, s.trashCount = 2, s.trashSelected = true; }, C::RemoveFromTrash,
         0, enabled(true)},
        {"restore from the trash, nothing chosen", [](State &s) { s.activeView = View::Trash, s.trashCount = 2; },
         C::RemoveFromTrash, 0, enabled(false)},
        {"empty trash, window hidden", [](State &s) { s.trashCount = 1, hidden(s); }, C::EmptyTrash, 0, enabled(true)},
        {"empty an empty trash", {}, C::EmptyTrash, 0, enabled(false)},
        {"delete the trash's selection",
         [](State &s) { s.activeView = View::Trash, s.trashCount = 2, s.trashSelected = true; }, C::EmptyFromTrash, 0,
         enabled(true)},
        {"delete selected from the trash, window hidden",
         [](State &s) { s.activeView = View::Trash, s.trashCount = 2, s.trashSelected = true, hidden(s); },
         C::EmptyFromTrash, 0, enabled(false)},
        {"speed dial", {}, C::SpeedDialSetup, 0, enabled(true)},
        {"close, window hidden", hidden, C::Close, 0, enabled(false)},
    };
    for (const Row &row : rows) {
        State state;
        if (row.prepare)
            row.prepare(state);
        const Result result = MenuValidation::validate(state, row.command, row.tag);
        EXPECT_EQ(result.enabled, row.expected.enabled) << row.what;
        EXPECT_EQ(result.state, row.expected.state) << row.what;
        EXPECT_EQ(result.title, row.expected.title) << row.what;
    }
}
