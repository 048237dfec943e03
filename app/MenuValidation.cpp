#include "MenuValidation.h"

#include <algorithm>

namespace {

QString valueForTag(std::initializer_list<const char *> values, int tag)
{
    if (tag < 0 || tag >= int(values.size()))
        return QString();
    return QString::fromLatin1(*(values.begin() + tag));
}

bool isPhotoGridMainView(const MenuValidation::State &s)
{
    return !s.libraryLoading && s.activeView == MainViewSwitch::View::PhotoGrid;
}

// The photo grid or the photo single view is active.
bool photoViewActive(const MenuValidation::State &s)
{
    return isPhotoGridMainView(s) || s.activeView == MainViewSwitch::View::PhotoSingle;
}

bool isFaceView(std::optional<MainViewSwitch::View> view)
{
    return view == MainViewSwitch::View::FaceGrid || view == MainViewSwitch::View::FaceSingle;
}

MenuValidation::Result enabledIf(bool enabled)
{
    return MenuValidation::Result {enabled, std::nullopt, std::nullopt};
}

MenuValidation::Result checked(bool on, bool enabled)
{
    return MenuValidation::Result {enabled, on ? 1 : 0, std::nullopt};
}

} // namespace

QString MenuValidation::tagSizeForTag(int tag)
{
    return valueForTag({"Small", "Medium", "Large"}, tag);
}

QString MenuValidation::photoSortForTag(int tag)
{
    return valueForTag({"Date", "Rating", "Tag Count", "Event"}, tag);
}

QString MenuValidation::sortOrderForTag(int tag)
{
    return valueForTag({"Ascending", "Descending"}, tag);
}

QString MenuValidation::searchTypeForTag(int tag)
{
    return valueForTag({"All", "Photos", "Tags"}, tag);
}

MenuValidation::Result MenuValidation::validate(const State &s, MenuCommand command, int tag)
{
    using C = MenuCommand;
    const bool visible = s.mainWindowVisible;
    const bool photosSelected = !s.selectedRatings.isEmpty();
    switch (command) {
    case C::Help:
    case C::VideoTutorials:
    case C::KeyboardShortcuts:
    case C::ServiceAndSupport:
    case C::About:
        return enabledIf(true);
    default:
        break;
    }
    // While the getting-started guide is open nothing else may be chosen.
    if (s.guideShown)
        return enabledIf(false);

    switch (command) {
    case C::Preferences:
        return enabledIf(visible);
    case C::NewSmartSlideshow:
        // A smart slideshow of one's own is made of named people or groups: without one there is nothing to pick.
        return enabledIf(visible && s.smartSlideshowChoices);
    case C::ImportToLibrary:
        return enabledIf(!s.synchronising);
    case C::ExportMetadataToiPhoto:
        // A synchronisation also counts as an import; only an import of its own keeps the export away.
        return enabledIf(!(s.importing && !s.synchronising) && !s.detecting && s.iPhotoPhotosExist && s.tagCount > 0);
    case C::Print:
    case C::ExportNamesToSidecarFiles:
        return enabledIf(photosSelected);
    case C::ReadNamesFromFiles:
        // An import reads names itself; its photos are not read twice at once, nor two readings run.
        return enabledIf(photosSelected && !s.importing && !s.readingNames);
    case C::Undo:
        return Result {s.canUndo, std::nullopt, s.undoTitle};
    case C::Redo:
        return Result {s.canRedo, std::nullopt, s.redoTitle};
    case C::PhotoInfo:
    case C::Map:
        return enabledIf(true);
    case C::RotateClockwise:
    case C::RotateCounterClockwise:
        return enabledIf(photosSelected);
    case C::ShareSelectedPhotos:
        return enabledIf(!s.importing && !s.detecting && photosSelected && isPhotoGridMainView(s));
    case C::SetRating: {
        const bool same = photosSelected
            && std::all_of(s.selectedRatings.cbegin(), s.selectedRatings.cend(),
                           [&](int r) { return r == s.selectedRatings.first(); });
        return checked(same && s.selectedRatings.first() == tag, photosSelected);
    }
    case C::TagInfo:
        return enabledIf(s.tagsSelected);
    case C::TagGroups:
        return enabledIf(true);
    case C::Play:
    case C::FullScreen:
        return enabledIf(photoViewActive(s) && s.arrangedPhotoCount > 0);
    case C::Preview:
        return enabledIf(visible);
    case C::SmartSlideshows:
    case C::Transitions:
        return enabledIf(visible);
    case C::FaceBoxes:
        return checked(s.showFaces, !isFaceView(s.activeView) && visible);
    case C::Trash:
        return checked(s.trashCount > 0 && s.activeView == MainViewSwitch::View::Trash, s.trashCount > 0 && visible);
    case C::SingleImage:
        return enabledIf(isPhotoGridMainView(s) && s.selectedRatings.size() == 1);
    case C::TagSize:
        return checked(s.tagSize == tagSizeForTag(tag), visible);
    case C::TagDetails:
        return checked(s.showTagDetails, visible);
    case C::GroupUnnamedFaces:
        return checked(s.groupUnnamedFaces, visible);
    case C::SortPhotos:
    case C::SortOrder: {
        // Disabled before the mark is touched when no photo view is active.
        if (!photoViewActive(s))
            return enabledIf(false);
        const bool on
            = command == C::SortPhotos ? s.photoSort == photoSortForTag(tag) : s.photoSortOrder == sortOrderForTag(tag);
        return checked(on, visible);
    }
    case C::TaggingMode:
        return checked(isFaceView(s.activeView), visible);
    case C::SearchType:
        return checked(s.searchType == searchTypeForTag(tag), visible);
    case C::RearrangeTagsByName:
    case C::RearrangeTagsByPopularity:
        return enabledIf(s.tagCount > 0);
    // They act on what the trash holds: with nothing there, or nothing of it chosen, they would do nothing.
    case C::EmptyTrash:
        return enabledIf(s.trashCount > 0);
    case C::RemoveFromTrash:
    case C::EmptyFromTrash:
        return enabledIf(s.trashSelected && s.activeView == MainViewSwitch::View::Trash && visible);
    default:
        return enabledIf(visible);
    }
}
