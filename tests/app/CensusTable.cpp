#include "CensusTable.h"

namespace census {

// The library of every run (CensusTest): three photos a day apart, which the grid shows in that order (by
// date), the first rated one star; the first with three faces, the left one named Anna and the other two waiting for
// a name (the census names one of them on its sheet in each run that opens it, as Cleo); Anna also on the second photo;
// the tags Old, Bea and Anna in that order, Old in the trash (in the trash's run, Old is on the first photo instead
// and the other two photos are in the trash). Speed dial: key 1 Anna, key 2 Old. Photos are named by their place in
// that order in the library checks ("rating:2=3": the second photo has three stars). Whenever a window of a run has
// closed, a right click on the run's grid must open its menu: the main window takes clicks again.
const QList<Group> &groups()
{
    static const QList<Group> all = {
        {"photos", "photos", "photo-grid", true}, {"selection", "photos", "photo-grid", true},
        {"faces", "faces", "face-grid", false},   {"photo", "photo", "photo", false},
        {"tagger", "tagger", "tagger", false},    {"trash", "trash", "tag-grid", false, true},
    };
    return all;
}

namespace {

using K = Kind;
using P = Press;
using E = Effect;

} // namespace

// Entries run in this order within their run; `before` keys set up what an entry needs. Context menus are
// listed by the program with the names "photo-grid", "photo-grid-missing" (a photo whose file is missing),
// "photo-grid-face" and "photo-grid-named-face" (a face in the photo grid), "face-grid", "trash" and
// "trash-selected", "photo" and "tagger" (the single views) with "-face" and "-named-face", and "tag-grid".
const QList<Entry> &entries()
{
    // Reasons shared by several entries.
    static const char *const shareTray
        = "inside the share tray, which opens only while sharing is signed in: pressed by "
          "SharingEndToEndTest.ATagDroppedOnTheShareTrayIsSharedWithAndItsButtonsWorkByMouse";
    static const char *const ratingMenu
        = "the rating submenu is one builder (ContextMenus::ratingItem) for every context menu: its two stars are "
          "pressed in the single photo's run (CensusTest.SinglePhoto), the other ratings through the menu bar";
    static const char *const fileManager
        = "hands the file to the desktop's file manager, which the test's display has none of: "
          "GridCommandsTest.ShowInFileManagerAsksTheDesktopsFileManagerForTheFile checks the file handed over";
    static const char *const related
        = "puts the photo's people into the search tray: "
          "GridCommandsTest.ShowRelatedPhotosPutsThePhotosPeopleIntoTheVisualSearch checks the tray and the grid";
    static const char *const missing
        = "only on a photo whose file is missing: MissingServiceTest and the single view's tests press it";
    static const char *const locate
        = "only on a photo whose file is missing: "
          "EndToEndTest.AFileThatTookADeletedPhotosInodeLeavesItMissingAndLocatePhotoTakesOnlyAPicture chooses a "
          "file in Locate Photo's panel by typing its path and Return, and reads the library back";
    static const char *const namedFaceInGrid
        = "would take Anna, whose name this run's order check and search read, from the library with her only "
          "face: the faces' single view untags a named face through its menu (CensusTest.Tagger), and Delete Face "
          "is one command for every face, pressed on the face waiting for a name above";
    static const char *const faceInSingle
        = "the menus of the face boxes are one builder for both single views: the tagger's run untags Anna's face "
          "through it (CensusTest.Tagger); here it would take Anna from the library before the photo's untagging "
          "below";
    static const char *const tagGrid
        = "the tag grid's menu: View Photos is pressed below, every other item in the trash's run "
          "(CensusTest.Trash)";
    static const char *const closes = "pressed as the closing key of the About window and the preferences here";
    static const char *const quits = "pressed at the end of every run: the library checks read what it saved";
    static const char *const tagGridNotShown = "no face is selected";
    static const char *const sameButton
        = "the same button and command as in the photo grid's run, where it is pressed (CensusTest.PhotoGrid)";
    static const char *const filmstrip
        = "steps the filmstrip under the single view, as Left and Right do (pressed here): FilmstripTest checks "
          "its steps";
    static const char *const crumbSame
        = "sends the same command as its menu item, which is pressed by its key in this or the photo grid's run "
          "(CensusTest.PhotoGrid)";
    static const char *const tagText
        = "the tag grid's switch, the same in every view: both segments are pressed in the photo grid's run";
    static const char *const ratingSegments
        = "lowers or raises the shown photo's rating, which this run's rating checks count: "
          "WindowControlsEndToEndTest.TheRatingSegmentsLowerAndRaiseTheShownPhotosRatingWithinItsRange presses both "
          "in each single view, reads the saved library and undoes them";
    static const char *const ratingShown = "shows the rating: it is no button";
    static const QList<Entry> all = {
        // ---- The photo grid: nothing selected, the trash empty, nothing done yet
        {"photos", K::Menu, "File/Export Metadata to iPhoto...", P::None, "", E::Disabled, "", "",
         "no photo of the library came from iPhoto"},
        {"photos", K::Menu, "File/Share Selected Photos...", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Menu, "File/Print...", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Menu, "File/Read Names from Files", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Menu, "File/Export Names to Sidecar Files...", P::None, "", E::Disabled, "", "",
         "no photo selected"},
        {"photos", K::Menu, "Edit/Undo", P::None, "", E::Disabled, "", "", "nothing done yet"},
        {"photos", K::Menu, "Edit/Redo", P::None, "", E::Disabled, "", "", "nothing undone"},
        {"photos", K::Menu, "Edit/Cut", P::None, "", E::Disabled, "", "", "the grid cuts nothing"},
        {"photos", K::Menu, "Edit/Copy", P::None, "", E::Disabled, "", "", "no photo selected to copy"},
        {"photos", K::Menu, "Edit/Paste", P::None, "", E::Disabled, "", "", "the grid takes no paste"},
        {"photos", K::Menu, "Edit/Select None", P::None, "", E::Disabled, "", "", "nothing selected"},
        {"photos", K::Menu, "View/Single Photo", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Menu, "View/Trash", P::None, "", E::Disabled, "", "", "the trash is empty"},
        {"photos", K::Menu, "Photos/Rating/None", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Menu, "Photos/Rating/One Star", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Menu, "Photos/Rating/Two Stars", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Menu, "Photos/Rating/Three Stars", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Menu, "Photos/Rotate Clockwise", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Menu, "Photos/Rotate Counter-Clockwise", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Menu, "Tags/Tag Info...", P::None, "", E::Disabled, "", "", "no tag selected"},
        {"photos", K::Menu, "Corvane/Quit Corvane", P::None, "", E::Listed, "", "", quits},
        {"photos", K::Menu, "File/Close Window", P::None, "", E::Listed, "", "", closes},
        // Drops, which are no items of their own.
        {"photos", K::Key, "a tag dropped on the share tray", P::None, "", E::Listed, "", "",
         "the share tray opens only while sharing is signed in: pressed by "
         "SharingEndToEndTest.ATagDroppedOnTheShareTrayIsSharedWithAndItsButtonsWorkByMouse"},
        {"photos", K::Button, "breadCrumb.star1", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Button, "breadCrumb.star2", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Button, "breadCrumb.star3", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Button, "breadCrumb.rotate", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Button, "breadCrumb.trash", P::None, "", E::Disabled, "", "", "no photo selected"},
        {"photos", K::Button, "shareCancelButton", P::None, "", E::Listed, "", "", shareTray},
        {"photos", K::Button, "shareSendButton", P::None, "", E::Listed, "", "", shareTray},
        {"photos", K::Button, "shareQuickAddButton", P::None, "", E::Listed, "", "", shareTray},
        {"photos", K::Button, "shareClearButton", P::None, "", E::Listed, "", "", shareTray},
        {"photos", K::Context, "photo-grid|Show in File Manager", P::None, "", E::Listed, "", "", fileManager},
        {"photos", K::Context, "photo-grid|Show Related Photos", P::None, "", E::Listed, "", "", related},
        {"photos", K::Context, "photo-grid|Rating/None", P::None, "", E::Listed, "", "", ratingMenu},
        {"photos", K::Context, "photo-grid|Rating/★", P::None, "", E::Listed, "", "", ratingMenu},
        {"photos", K::Context, "photo-grid|Rating/★★", P::None, "", E::Listed, "", "", ratingMenu},
        {"photos", K::Context, "photo-grid|Rating/★★★", P::None, "", E::Listed, "", "", ratingMenu},
        {"photos", K::Context, "photo-grid-missing|Locate Photo...", P::None, "", E::Listed, "", "", locate},
        {"photos", K::Context, "photo-grid-missing|Remove from Library", P::None, "", E::Listed, "", "", missing},
        {"photos", K::Context, "photo-grid-named-face|Untag Face", P::None, "", E::Listed, "", "", namedFaceInGrid},
        {"photos", K::Context, "photo-grid-named-face|Delete Face", P::None, "", E::Listed, "", "", namedFaceInGrid},
        {"photos", K::Context, "tag-grid|Tag Info...", P::None, "", E::Listed, "", "", tagGrid},
        {"photos", K::Context, "tag-grid|Delete Tag", P::None, "", E::Listed, "", "", tagGrid},
        {"photos", K::Context, "tag-grid|Tag Size/Small", P::None, "", E::Listed, "", "", tagGrid},
        {"photos", K::Context, "tag-grid|Tag Size/Medium", P::None, "", E::Listed, "", "", tagGrid},
        {"photos", K::Context, "tag-grid|Tag Size/Large", P::None, "", E::Listed, "", "", tagGrid},
        {"photos", K::Context, "tag-grid|Show Tag Details", P::None, "", E::Listed, "", "", tagGrid},
        {"photos", K::Context, "tag-grid|View in Address Book", P::None, "", E::Listed, "", "", tagGrid},
        {"photos", K::Context, "tag-grid|Add to Address Book", P::None, "", E::Listed, "", "", tagGrid},
        // The merge of two tags and its undo, first, while the tag grid shows Bea and Anna where it listed them.
        {"photos", K::Key, "a tag dropped on another (merge)", P::Drag, "tag-grid-2>tag-grid", E::Bar,
         "Merged tags; you can undo this operation if you'd like.", "",
         "Anna dragged onto Bea: her face goes to Bea, which takes Anna from the library, and the undo bar offers "
         "the merge back"},
        {"photos", K::Key, "the undo bar's Undo (merge)", P::BarClick, "", E::Library, "named:Anna=1", "",
         "the bar's own button, clicked where the program reports it, gives Anna back with her face"},
        // Items without a key equivalent, by their menus, while the state of the listing holds.
        {"photos", K::Menu, "Corvane/About Corvane", P::MenuClick, "", E::Window, "About", "ctrl+w",
         "the About window; File > Close Window closes it"},
        {"photos", K::Menu, "View/Tag Size/Small", P::MenuClick, "", E::Default, "KXCurrentTagSize", "Small", ""},
        {"photos", K::Menu, "View/Tag Size/Large", P::MenuClick, "", E::Default, "KXCurrentTagSize", "Large", ""},
        {"photos", K::Menu, "View/Tag Size/Medium", P::MenuClick, "", E::Default, "KXCurrentTagSize", "Medium", ""},
        {"photos", K::Menu, "View/Sort Photos By/Rating", P::MenuClick, "", E::Default, "KXCurrentPhotoSort", "Rating",
         ""},
        {"photos", K::Menu, "View/Sort Photos By/Tag Count", P::MenuClick, "", E::Default, "KXCurrentPhotoSort",
         "Tag Count", ""},
        {"photos", K::Menu, "View/Sort Photos By/Event", P::MenuClick, "", E::Default, "KXCurrentPhotoSort", "Event",
         ""},
        {"photos", K::Menu, "View/Sort Photos By/Date", P::MenuClick, "", E::Default, "KXCurrentPhotoSort", "Date", ""},
        {"photos", K::Menu, "View/Sort Photos By/Descending", P::MenuClick, "", E::Default, "KXCurrentPhotoSortOrder",
         "Descending", ""},
        {"photos", K::Menu, "View/Sort Photos By/Ascending", P::MenuClick, "", E::Default, "KXCurrentPhotoSortOrder",
         "Ascending", ""},
        {"photos", K::Menu, "View/Search In/Photos", P::MenuClick, "", E::Default, "KXCurrentSearchType", "Photos", ""},
        {"photos", K::Menu, "View/Search In/Tags", P::MenuClick, "", E::Default, "KXCurrentSearchType", "Tags", ""},
        {"photos", K::Menu, "View/Search In/All", P::MenuClick, "", E::Default, "KXCurrentSearchType", "All", ""},
        {"photos", K::Menu, "Photos/Photo Info", P::MenuClick, "", E::Window, "^Photo Info$", "Escape",
         "the photo info panel, saying that no photo is selected; Escape puts it away"},
        {"photos", K::Menu, "View/Map", P::MenuClick, "", E::Window, "^Map$", "Escape",
         "the map of the photos' places (these photos name none); Escape puts it away"},
        {"photos", K::Menu, "Tags/Arrange by Name", P::MenuClick, "", E::Library, "order:Anna,Bea,Cleo", "",
         "the library's tags in the order of their names; Cleo, named after, comes last"},
        {"photos", K::Menu, "Help/Video Tutorials", P::MenuClick, "", E::Window, "Help", "Escape",
         "the help window on the video tutorials' page"},
        {"photos", K::Menu, "Help/Keyboard Shortcuts", P::MenuClick, "", E::Window, "Help", "Escape",
         "the help window on the keyboard shortcuts"},
        {"photos", K::Menu, "Help/Service and Support", P::MenuClick, "", E::Window, "Help", "Escape",
         "the help window on service and support"},
        {"photos", K::Menu, "Slideshow/New Smart Slideshow...", P::MenuClick, "", E::Window, "^New Smart Slideshow$",
         "Escape",
         "the sheet that picks the people and groups of a smart slideshow; Escape cancels it and nothing is made "
         "(SmartSlideshowEndToEndTest plays one of two people)"},
        {"photos", K::Menu, "Slideshow/Smart Slideshows...", P::MenuClick, "", E::Window, "^Smart Slideshows$",
         "ctrl+w", "the smart-slideshow templates; File > Close Window closes them"},
        {"photos", K::Menu, "Slideshow/Transitions...", P::MenuClick, "", E::Window, "^Slideshow$", "Escape ctrl+w",
         "the preferences' Slideshow pane with the settings sheet open on the transition: Escape cancels the sheet, "
         "File > Close Window closes the preferences"},
        // Buttons
        {"photos", K::Button, "breadCrumb.showFaces", P::Click, "", E::Default, "KXCurrentShowFaces", "true",
         "the breadcrumb bar's face boxes button"},
        {"photos", K::Button, "finderAndOrButton", P::Click, "", E::Default, "KXCurrentVisualSearchOperator", "false",
         "the search tray's switch from all its people to any of them"},
        {"photos", K::Button, "finderClearButton", P::None, "", E::Disabled, "", "",
         "the search tray is empty: there is nothing to clear (pressed below, once Anna is in the tray)"},
        // The face boxes' menus in the grid, while the boxes show (since the face boxes button above): the right
        // face of the first photo waits for a name, the left one is Anna's.
        {"photos", K::Context, "photo-grid-face|Name This Face...", P::ContextClick, "photo-grid-face", E::Sheet,
         "named:Cleo=1", "Cleo", "the new-tag sheet for the clicked face: the name typed and Return name it"},
        {"photos", K::Context, "photo-grid-named-face|Tag Info", P::ContextClick, "photo-grid-named-face", E::Window,
         "^Tag Editor$", "ctrl+w", "the tag editor on Anna, the clicked face's tag"},
        {"photos", K::Context, "photo-grid-face|Show Photo Full Size", P::ContextClick, "photo-grid-face", E::View,
         "Photo Single", "", "the clicked face's photo on its own"},
        {"photos", K::Key, "Escape (single photo, from a face)", P::Keys, "Escape Escape", E::View, "Photo Grid", "",
         "the first Escape lets the face go, the second leaves for the grid"},
        {"photos", K::Context, "photo-grid-named-face|Show Photo Full Size", P::ContextClick, "photo-grid-named-face",
         E::View, "Photo Single", "", "Anna's face on its photo"},
        {"photos", K::Key, "Escape (single photo, from a named face)", P::Keys, "Escape Escape", E::View, "Photo Grid",
         "", "the grid again"},
        {"photos", K::Context, "photo-grid-face|Delete Face", P::ContextClick, "photo-grid-face", E::Library, "faces:2",
         "", "the face still waiting for a name is deleted: Anna's and Cleo's are left"},
        {"photos", K::Button, "breadCrumb.fullScreen", P::Click, "", E::Window, "", "Escape",
         "the full-screen browser"},
        {"photos", K::Button, "breadCrumb.play", P::Click, "", E::Window, "", "Escape", "the slideshow"},
        {"photos", K::Button, "previewButton", P::Click, "", E::Screen, "kept:3", "",
         "opens the preview pane inside the main window (PreviewPaneShellTest looks at it); the library stays as it "
         "was, and View > Preview closes the pane again"},
        {"photos", K::Button, "shareButton", P::Click, "", E::Window, "", "ctrl+w",
         "sharing is off and no sharing service is set up: the guide's sharing page says so and where the service's "
         "address goes (README, Sharing); SharingEndToEndTest opens the tray with a service"},
        // Key equivalents
        {"photos", K::Menu, "Help/Corvane Help", P::Keys, "F1", E::Window, "Help", "Escape", "the help window"},
        {"photos", K::Menu, "Corvane/Preferences...", P::Keys, "ctrl+comma", E::Window, "", "ctrl+w",
         "the preferences; File > Close Window closes them"},
        {"photos", K::Menu, "File/Import to Library...", P::Keys, "ctrl+shift+i", E::Window, "", "Escape",
         "the import panel, left with Escape: the faces' run imports through it"},
        {"photos", K::Menu, "Tags/Speed Dial...", P::Keys, "ctrl+k", E::Window, "^Speed Dial$", "ctrl+w",
         "the speed dial"},
        {"photos", K::Menu, "View/Face Boxes", P::Keys, "ctrl+b", E::Default, "KXCurrentShowFaces", "false",
         "the boxes hidden again"},
        {"photos", K::Menu, "View/Tag Details", P::Keys, "ctrl+d", E::Default, "KXCurrentShowTagDetails", "true", ""},
        {"photos", K::Button, "tagTextButtons.1", P::Click, "", E::Default, "KXCurrentShowTagDetails", "false",
         "the tag grid's pictures alone"},
        {"photos", K::Button, "tagTextButtons.2", P::Click, "", E::Default, "KXCurrentShowTagDetails", "true",
         "the tag grid's names under the pictures again"},
        {"photos", K::Menu, "View/Full Screen", P::None, "", E::Listed, "", "",
         "the full-screen browser takes the keyboard only once its fade ends, which a loaded test machine makes "
         "too late for this table's presses; SlideshowEndToEndTest opens it, waits for it "
         "to take the keyboard and leaves it with Escape"},
        {"photos", K::Menu, "Slideshow/Play Slideshow", P::Keys, "ctrl+Return", E::Window, "", "Escape",
         "the slideshow; Escape ends it"},
        {"photos", K::Menu, "View/Preview", P::Keys, "ctrl+shift+p", E::Screen, "kept:3", "",
         "closes the preview pane the button opened; the library stays as it was"},
        // The sheets once the preview pane has gone, so that the grid's first photo is where the listing has it.
        {"photos", K::Menu, "Tags/Tag Groups...", P::Keys, "ctrl+g", E::Window, "^Tag Groups$", "ctrl+w",
         "the tag groups sheet; File > Close Window ends it as its Done does (SheetsEndToEndTest clicks the grid "
         "after it)"},
        {"photos", K::Menu, "Tags/Tag Groups...", P::Keys, "ctrl+g", E::Window, "^Tag Groups$", "Escape",
         "the tag groups sheet again; Escape ends it as its Done does (SheetsEndToEndTest clicks the grid after "
         "it)"},
        // Drops: since the tags were arranged by name, the tag grid shows Anna, then Bea.
        {"photos", K::Key, "photos dropped on a tag", P::Drag, "photo-grid>tag-grid-2", E::Library, "tagged:Bea=1", "",
         "the first photo dragged onto Bea takes her tag"},
        {"photos", K::Key, "a tag dropped on the search tray", P::Drag, "tag-grid>search-tray", E::Shown,
         "photo-grid=2", "", "Anna dragged into the search tray: the grid shows her two photos"},
        {"photos", K::Button, "finderClearButton", P::Click, "", E::Shown, "photo-grid=3", "",
         "Anna leaves the search: the grid shows every photo again"},
        {"photos", K::Context, "tag-grid|View Photos", P::ContextClick, "tag-grid-2", E::Shown, "photo-grid=1", "",
         "Bea goes into the search: the grid shows the one photo dropped on her"},

        // ---- The photo grid, with photos selected
        {"selection", K::Context, "photo-grid|Show Full Size", P::ContextClick, "photo-grid", E::View, "Photo Single",
         "", "the clicked photo on its own"},
        {"selection", K::Key, "Escape (single photo)", P::Keys, "Escape", E::View, "Photo Grid", "", "the grid again"},
        // Before the turns below: a turned photo is looked at for faces again a few seconds later, and the
        // detection's bar would go in front of the undo offer.
        {"selection", K::Context, "photo-grid|Untag Photos", P::ContextClick, "photo-grid", E::Bar,
         "Un-tag photos; you can undo this operation if you'd like.", "",
         "the photo with Anna's face loses its tags, which takes Anna from the library: the undo bar offers it back",
         "ctrl+shift+a"},
        {"selection", K::Key, "the undo bar's Undo (untag)", P::BarClick, "", E::Library, "untagged:1", "",
         "the bar's own button, clicked where the program reports it, gives the photo its tags back: only the third "
         "photo is left without a tag"},
        {"selection", K::Menu, "File/Print...", P::Keys, "ctrl+p", E::Window, "^Print$", "Escape",
         "the desktop's print dialog for the selected photos; Escape cancels it (PhotoInfoAndPrintEndToEndTest prints "
         "to a PDF file through it)",
         "ctrl+a"},
        {"selection", K::Menu, "Edit/Select All", P::Keys, "ctrl+a", E::Screen, "", "",
         "every photo shows selected; the commands after it act on every photo"},
        {"selection", K::Menu, "Photos/Rating/Three Stars", P::Keys, "ctrl+3", E::Library, "rated:3=3", "",
         "all three photos rated"},
        {"selection", K::Menu, "Photos/Rotate Clockwise", P::Keys, "ctrl+r", E::Library, "turned:1=3", "",
         "all three photos turned a quarter clockwise"},
        {"selection", K::Context, "photo-grid|Rotate Clockwise", P::ContextClick, "photo-grid", E::Screen, "", "",
         "the first photo turned once more: the turn back below leaves all three alike", "ctrl+shift+a"},
        {"selection", K::Menu, "Edit/Select None", P::Keys, "ctrl+shift+a", E::Screen, "", "",
         "before each context click here, so that the click selects one photo: the menus' items below act on it"},
        {"selection", K::Context, "photo-grid|Rotate Counter-Clockwise", P::ContextClick, "photo-grid", E::Library,
         "turned:1=3", "", "the first photo turned back", "ctrl+shift+a"},
        {"selection", K::Context, "photo-grid|Find Faces", P::ContextClick, "photo-grid", E::Worker, "", "",
         "the first photo is looked at again (FaceDetectionDriverTest checks what the detector then finds)",
         "ctrl+shift+a"},
        {"selection", K::Context, "photo-grid|Skip Finding Faces", P::None, "", E::Listed, "", "",
         "enabled only for a photo not looked at yet: the detection driver's tests (FaceDetectionDriverTest) skip "
         "one"},
        {"selection", K::Button, "viewModeButton", P::Click, "right", E::View, "Box Grid", "",
         "the mode switch's faces half"},
        {"selection", K::Menu, "View/Photos / Faces", P::Keys, "ctrl+t", E::View, "Photo Grid", "",
         "back from the faces"},
        {"selection", K::Key, "Delete (photo grid)", P::Keys, "Delete", E::Screen, "", "",
         "the first photo goes to the trash (counted below)", "Right"},
        {"selection", K::Context, "photo-grid|Move to Trash", P::ContextClick, "photo-grid", E::Screen, "",
         "Skip Finding Faces", "the next first photo goes too (counted below)", "ctrl+shift+a"},
        {"selection", K::Key, "BackSpace (photo grid)", P::Keys, "BackSpace", E::Library, "trashed:3", "",
         "and the last: three photos in the trash", "ctrl+a"},
        {"selection", K::Menu, "View/Trash", P::Keys, "ctrl+shift+t", E::View, "Trash", "",
         "the trash now holds photos"},
        {"selection", K::Menu, "View/Trash", P::Keys, "ctrl+shift+t", E::View, "Photo Grid", "",
         "the Trash command again leaves the trash"},
        {"selection", K::Button, "trashButton", P::Click, "", E::View, "Trash", "",
         "the bottom strip's trash button shows the trash (in the trash the button moves along the strip, so it is "
         "pressed last)"},

        // ---- The face grid: two faces wait for a name
        {"faces", K::Button, "breadCrumb.trash", P::None, "", E::Listed, "", "", crumbSame},
        {"faces", K::Button, "trashButton", P::None, "", E::Listed, "", "", sameButton},
        {"faces", K::Button, "shareButton", P::None, "", E::Listed, "", "", sameButton},
        {"faces", K::Button, "previewButton", P::None, "", E::Listed, "", "", sameButton},
        {"faces", K::Button, "tagTextButtons.1", P::None, "", E::Listed, "", "", tagText},
        {"faces", K::Button, "tagTextButtons.2", P::None, "", E::Listed, "", "", tagText},
        {"faces", K::Menu, "View/Face Boxes", P::None, "", E::Disabled, "", "", "the faces always show their boxes"},
        {"faces", K::Menu, "View/Single Photo", P::None, "", E::Disabled, "", "", "the photo grid is not shown"},
        {"faces", K::Menu, "Slideshow/Play Slideshow", P::None, "", E::Disabled, "", "", "no photo view shows"},
        {"faces", K::Menu, "View/Full Screen", P::None, "", E::Disabled, "", "", "no photo view shows"},
        {"faces", K::Menu, "View/Sort Photos By/Rating", P::None, "", E::Disabled, "", "", "no photo view shows"},
        {"faces", K::Menu, "File/Share Selected Photos...", P::None, "", E::Disabled, "", "",
         "the photo grid is not shown"},
        {"faces", K::Menu, "Photos/Rating/Three Stars", P::None, "", E::Disabled, "", "", "no photo is selected"},
        {"faces", K::Context, "face-grid|Name These Faces...", P::None, "", E::Disabled, "", "", tagGridNotShown},
        {"faces", K::Context, "face-grid|Show Photo Full Size", P::None, "", E::Disabled, "", "", tagGridNotShown},
        {"faces", K::Context, "face-grid|Delete Faces", P::None, "", E::Disabled, "", "", tagGridNotShown},
        {"faces", K::Context, "face-grid|Confirm Suggestion", P::None, "", E::Disabled, "", "",
         "no face is selected (SuggestionsEndToEndTest confirms and rejects through the marks, Alt+Return and "
         "Alt+Backspace)"},
        {"faces", K::Context, "face-grid|Reject Suggestion", P::None, "", E::Disabled, "", "",
         "no face is selected (SuggestionsEndToEndTest confirms and rejects through the marks, Alt+Return and "
         "Alt+Backspace)"},
        // First, so that the import and its face detection are over long before the run quits.
        {"faces", K::Menu, "File/Import to Library...", P::Keys, "ctrl+shift+i", E::Panel, "photos:5", "Imported",
         "the folder's two pictures come in (they have no faces: the face grid stays as it is)"},
        {"faces", K::Menu, "Tags/Arrange by Popularity", P::MenuClick, "", E::Library, "order:Anna,Bea,Cleo", "",
         "the tag with the most faces first; Cleo, named after, comes last"},
        {"faces", K::Context, "face-grid|Name These Faces...", P::ContextClick, "face-grid", E::Sheet, "named:Cleo=1",
         "Cleo",
         "the new-tag sheet for the clicked face alone (the census asks for it): the name typed and Return name it",
         "ctrl+shift+a"},
        {"faces", K::Context, "face-grid|Show Photo Full Size", P::ContextClick, "face-grid", E::View, "Box Single", "",
         "a click reaches the grid once the new-tag sheet has ended"},
        {"faces", K::Key, "Escape (back to the faces, after the sheet)", P::Keys, "Escape Escape", E::View, "Box Grid",
         "", "the first Escape lets the face go, the second leaves for the face grid"},
        {"faces", K::Key, "2 (speed dial, its tag in the trash)", P::Keys, "2", E::Window, "", "Return",
         "a message that the key names no tag any more; nothing is named", "ctrl+a"},
        {"faces", K::Key, "Delete (face grid)", P::Keys, "Delete", E::Screen, "", "",
         "the selected face is deleted, and Undo below brings it back", "ctrl+a"},
        {"faces", K::Menu, "Edit/Undo", P::Keys, "ctrl+z", E::Library, "faces:3", "", "the face is back"},
        {"faces", K::Context, "face-grid|Show Photo Full Size", P::ContextClick, "face-grid", E::View, "Box Single", "",
         "the face on its photo, in the faces' single view"},
        {"faces", K::Key, "Escape (back to the faces)", P::Keys, "Escape Escape", E::View, "Box Grid", "",
         "the first Escape lets the face go, the second leaves for the face grid"},
        {"faces", K::Key, "1 (speed dial)", P::Keys, "1", E::Library, "named:Anna=2", "",
         "the face still waiting for a name is named Anna by key 1", "ctrl+a"},
        {"faces", K::Button, "viewModeButton", P::Click, "left", E::View, "Photo Grid", "",
         "the mode switch's photos half"},
        {"faces", K::Menu, "View/Photos / Faces", P::Keys, "ctrl+t", E::View, "Box Grid", "", "back to the faces"},
        {"faces", K::Menu, "View/Group Unnamed Faces", P::Keys, "ctrl+shift+g", E::Default, "KXGroupUnnamedFaces",
         "true",
         "the faces waiting for a name gathered by person, last in the run (every face is named by now); "
         "FaceGroupsEndToEndTest names the groups"},

        // ---- The single photo: the first photo (three faces, three stars)
        // The face boxes' menus first, on the faces of the shown photo.
        {"photo", K::Context, "photo-named-face|Tag Info", P::None, "", E::Listed, "", "",
         "shows the face's tag in the tag grid, which then takes the keys that rate and turn the photo below: the "
         "faces' single view opens the tag editor through the same menu (CensusTest.Tagger)"},
        {"photo", K::Context, "photo-face|Delete Face", P::ContextClick, "photo-face", E::Library, "faceson:1=2", "",
         "the first face waiting for a name is deleted, once View > Face Boxes shows them: two are left on the photo "
         "(the photos turned below are looked at for faces again)",
         "ctrl+b"},
        {"photo", K::Menu, "View/Face Boxes", P::Keys, "ctrl+b", E::Default, "KXCurrentShowFaces", "false",
         "the boxes hidden again"},
        {"photo", K::Button, "previewButton", P::None, "", E::Listed, "", "", sameButton},
        {"photo", K::Button, "breadCrumb.star1", P::None, "", E::Listed, "", "", crumbSame},
        {"photo", K::Button, "breadCrumb.star2", P::None, "", E::Listed, "", "", crumbSame},
        {"photo", K::Button, "breadCrumb.star3", P::None, "", E::Listed, "", "", crumbSame},
        {"photo", K::Button, "shareButton", P::None, "", E::Listed, "", "", sameButton},
        {"photo", K::Button, "photo.previous", P::None, "", E::Listed, "", "", filmstrip},
        {"photo", K::Button, "photo.next", P::None, "", E::Listed, "", "", filmstrip},
        {"photo", K::Button, "finderAndOrButton", P::None, "", E::Listed, "", "", sameButton},
        {"photo", K::Button, "finderClearButton", P::None, "", E::Listed, "", "", sameButton},
        {"photo", K::Button, "trashButton", P::None, "", E::Listed, "", "", sameButton},
        {"photo", K::Button, "viewModeButton", P::None, "", E::Listed, "", "", sameButton},
        {"photo", K::Button, "breadCrumb.fullScreen", P::None, "", E::Listed, "", "", crumbSame},
        {"photo", K::Button, "breadCrumb.showFaces", P::None, "", E::Listed, "", "", crumbSame},
        {"photo", K::Button, "breadCrumb.trash", P::None, "", E::Listed, "", "", crumbSame},
        {"photo", K::Button, "breadCrumb.rotate", P::None, "", E::Listed, "", "", crumbSame},
        {"photo", K::Button, "breadCrumb.play", P::None, "", E::Listed, "", "", crumbSame},
        {"photo", K::Button, "tagTextButtons.1", P::None, "", E::Listed, "", "", tagText},
        {"photo", K::Button, "tagTextButtons.2", P::None, "", E::Listed, "", "", tagText},
        {"photo", K::Button, "photoToolbarRating.1", P::None, "", E::Listed, "", "", ratingSegments},
        {"photo", K::Button, "photoToolbarRating.2", P::None, "", E::Disabled, "", "", ratingShown},
        {"photo", K::Button, "photoToolbarRating.3", P::None, "", E::Listed, "", "", ratingSegments},
        {"photo", K::Menu, "Photos/Rating/One Star", P::Keys, "ctrl+1", E::Library, "rated:1=1", "",
         "the shown photo rated"},
        {"photo", K::Key, "Right (single photo)", P::Keys, "Right", E::Screen, "", "",
         "the next photo shows: the rating below lands on another photo"},
        {"photo", K::Menu, "Photos/Rating/Three Stars", P::Keys, "ctrl+3", E::Library, "rated:3=1", "",
         "the second photo rated"},
        {"photo", K::Menu, "Photos/Rotate Counter-Clockwise", P::Keys, "ctrl+l", E::Library, "turned:3=1", "",
         "the shown photo turned"},
        {"photo", K::Key, "Right (single photo, again)", P::Keys, "Right", E::Screen, "", "", "the third photo"},
        {"photo", K::Context, "photo|Rating/★★", P::ContextClick, "photo", E::Library, "rated:2=1", "",
         "two stars from the photo's menu: three photos rated one, two and three"},
        {"photo", K::Context, "photo|Rotate Clockwise", P::ContextClick, "photo", E::Library, "turned:1=1", "",
         "turned from the photo's menu"},
        {"photo", K::Context, "photo|Rotate Counter-Clockwise", P::None, "", E::Listed, "", "",
         "the same turn the Photos menu's item gives, pressed above by its key"},
        {"photo", K::Context, "photo|Rating/None", P::None, "", E::Listed, "", "", ratingMenu},
        {"photo", K::Context, "photo|Rating/★", P::None, "", E::Listed, "", "", ratingMenu},
        {"photo", K::Context, "photo|Rating/★★★", P::None, "", E::Listed, "", "", ratingMenu},
        {"photo", K::Context, "photo|Show in File Manager", P::None, "", E::Listed, "", "", fileManager},
        {"photo", K::Context, "photo|Show Related Photos", P::None, "", E::Listed, "", "", related},
        {"photo", K::Context, "photo-named-face|Untag Face", P::None, "", E::Listed, "", "", faceInSingle},
        {"photo", K::Context, "photo-named-face|Delete Face", P::None, "", E::Listed, "", "",
         "Delete Face is one command for every face, pressed on the face waiting for a name here; deleting Anna's "
         "face would take her from the library before the photo's untagging below"},
        {"photo", K::Key, "Left (single photo)", P::Keys, "Left Left", E::Screen, "", "",
         "back to the first photo: the untagging below lands there"},
        {"photo", K::Context, "photo|Untag Photo", P::ContextClick, "photo", E::Library, "untagged:2", "",
         "the photo with Anna's face loses its tags, which takes Anna from the library: only the first photo, whose "
         "face is named on the sheet below, keeps a tag"},
        {"photo", K::Context, "photo-face|Name This Face...", P::ContextClick, "photo-face", E::Sheet, "named:Cleo=1",
         "Cleo",
         "the new-tag sheet for the face that was Anna's, once View > Face Boxes shows the faces again: the name "
         "typed and Return name it",
         "ctrl+b"},
        {"photo", K::Context, "photo|Back to Grid", P::ContextClick, "photo", E::View, "Photo Grid", "",
         "the photo grid again, with the face boxes hidden", "ctrl+b"},
        {"photo", K::Menu, "View/Single Photo", P::Keys, "ctrl+o", E::View, "Photo Single", "",
         "the grid's selected photo on its own", "Right"},
        {"photo", K::Key, "Space (single photo)", P::Keys, "space", E::View, "Photo Grid", "", "the grid again"},
        {"photo", K::Key, "Space (photo grid)", P::Keys, "space", E::View, "Photo Single", "",
         "the selected photo on its own"},
        {"photo", K::Context, "photo|Move to Trash", P::None, "", E::Listed, "", "",
         "the same command as the photo grid's Move to Trash and the Delete key, pressed in the selection's run"},

        // ---- The faces' single view: the first face that waits for a name
        {"tagger", K::Button, "tagger.next", P::None, "", E::Listed, "", "", filmstrip},
        {"tagger", K::Button, "tagger.previous", P::None, "", E::Listed, "", "", filmstrip},
        {"tagger", K::Button, "breadCrumb.trash", P::None, "", E::Listed, "", "", crumbSame},
        {"tagger", K::Button, "shareButton", P::None, "", E::Listed, "", "", sameButton},
        {"tagger", K::Button, "trashButton", P::None, "", E::Listed, "", "", sameButton},
        {"tagger", K::Button, "breadCrumb.right", P::None, "", E::Listed, "", "", filmstrip},
        {"tagger", K::Button, "breadCrumb.left", P::None, "", E::Listed, "", "", filmstrip},
        {"tagger", K::Button, "viewModeButton", P::None, "", E::Listed, "", "", sameButton},
        {"tagger", K::Button, "previewButton", P::None, "", E::Listed, "", "", sameButton},
        {"tagger", K::Button, "tagTextButtons.1", P::None, "", E::Listed, "", "", tagText},
        {"tagger", K::Button, "tagTextButtons.2", P::None, "", E::Listed, "", "", tagText},
        {"tagger", K::Button, "boxToolbarRating.1", P::None, "", E::Listed, "", "", ratingSegments},
        {"tagger", K::Button, "boxToolbarRating.2", P::None, "", E::Disabled, "", "", ratingShown},
        {"tagger", K::Button, "boxToolbarRating.3", P::None, "", E::Listed, "", "", ratingSegments},
        {"tagger", K::Context, "tagger|Back to Grid", P::None, "", E::Listed, "", "",
         "the same command as the single photo's, pressed there; Escape below leaves the tagger"},
        {"tagger", K::Context, "tagger|Show in File Manager", P::None, "", E::Listed, "", "", fileManager},
        {"tagger", K::Context, "tagger|Show Related Photos", P::None, "", E::Listed, "", "", related},
        {"tagger", K::Context, "tagger|Rotate Clockwise", P::None, "", E::Listed, "", "",
         "the single view's menu is one builder for both single views: pressed in the single photo's run"},
        {"tagger", K::Context, "tagger|Rotate Counter-Clockwise", P::None, "", E::Listed, "", "",
         "the single view's menu is one builder for both single views: pressed in the single photo's run"},
        {"tagger", K::Context, "tagger|Rating/None", P::None, "", E::Listed, "", "", ratingMenu},
        {"tagger", K::Context, "tagger|Rating/★", P::None, "", E::Listed, "", "", ratingMenu},
        {"tagger", K::Context, "tagger|Rating/★★", P::None, "", E::Listed, "", "", ratingMenu},
        {"tagger", K::Context, "tagger|Rating/★★★", P::None, "", E::Listed, "", "", ratingMenu},
        {"tagger", K::Context, "tagger|Untag Photo", P::None, "", E::Listed, "", "",
         "the single view's menu is one builder for both single views: pressed in the single photo's run"},
        {"tagger", K::Context, "tagger|Move to Trash", P::None, "", E::Listed, "", "",
         "the single view's menu is one builder for both single views: pressed in the single photo's run"},
        {"tagger", K::Context, "tagger-face|Delete Face", P::None, "", E::Listed, "", "",
         "deletes the face as the Delete key (pressed here) does, through the same command"},
        {"tagger", K::Context, "tagger-named-face|Delete Face", P::None, "", E::Listed, "", "",
         "deletes the face as the Delete key (pressed here) does, through the same command"},
        // The face boxes' menus, on the faces of the shown photo.
        {"tagger", K::Context, "tagger-face|Name This Face...", P::ContextClick, "tagger-face", E::Sheet,
         "named:Cleo=1", "Cleo",
         "the new-tag sheet for the clicked face (the census asks for it): the name typed and Return name it"},
        {"tagger", K::Context, "tagger-named-face|Tag Info", P::ContextClick, "tagger-named-face", E::Window,
         "^Tag Editor$", "ctrl+w", "the tag editor on Anna, the clicked face's tag"},
        {"tagger", K::Context, "tagger-named-face|Untag Face", P::ContextClick, "tagger-named-face", E::Library,
         "tags:2", "", "Anna loses her only face, which takes her from the library: Bea and Cleo are left"},
        {"tagger", K::Menu, "Photos/Rating/Two Stars", P::Keys, "ctrl+2", E::Library, "rating:1=2", "",
         "the shown photo rated"},
        {"tagger", K::Key, "Delete (tagger)", P::Keys, "Delete", E::Screen, "", "", "the face is deleted"},
        {"tagger", K::Menu, "Edit/Undo", P::Keys, "ctrl+z", E::Screen, "", "", "the face is back"},
        {"tagger", K::Menu, "Edit/Redo", P::Keys, "ctrl+shift+z", E::Library, "faces:2", "",
         "deleted again: two faces are left"},
        {"tagger", K::Key, "Escape (tagger)", P::Keys, "Escape Escape", E::View, "Box Grid", "",
         "the first Escape lets the face go, the second leaves for the face grid"},

        // ---- The trash: the second and third photos in it
        {"trash", K::Button, "trashButton", P::None, "", E::Listed, "", "", sameButton},
        {"trash", K::Button, "previewButton", P::None, "", E::Listed, "", "", sameButton},
        {"trash", K::Button, "viewModeButton", P::None, "", E::Listed, "", "", sameButton},
        {"trash", K::Button, "breadCrumb.emptyTrash", P::None, "", E::Listed, "", "", crumbSame},
        {"trash", K::Button, "shareButton", P::None, "", E::Listed, "", "", sameButton},
        {"trash", K::Button, "finderClearButton", P::None, "", E::Listed, "", "", sameButton},
        {"trash", K::Button, "finderAndOrButton", P::None, "", E::Listed, "", "", sameButton},
        {"trash", K::Button, "tagTextButtons.1", P::None, "", E::Listed, "", "", tagText},
        {"trash", K::Button, "tagTextButtons.2", P::None, "", E::Listed, "", "", tagText},
        {"trash", K::Context, "trash|Empty Trash", P::None, "", E::Listed, "", "",
         "the same command as Photos > Empty Trash, pressed in the single photo's run"},
        {"trash", K::Context, "trash-selected|Put Back", P::None, "", E::Listed, "", "",
         "the same command as Photos > Put Back, pressed here"},
        {"trash", K::Context, "trash-selected|Delete Immediately", P::None, "", E::Listed, "", "",
         "the same command as Photos > Delete from Trash, pressed here"},
        {"trash", K::Menu, "View/Trash", P::Keys, "ctrl+shift+t", E::View, "Photo Grid", "",
         "the trash is left for the view before it"},
        {"trash", K::Menu, "View/Trash", P::Keys, "ctrl+shift+t", E::View, "Trash", "", "and shown again"},
        {"trash", K::Menu, "Photos/Put Back", P::MenuClick, "", E::Library, "photos:2", "",
         "the selected photo leaves the trash", "Right"},
        {"trash", K::Menu, "Photos/Empty Trash", P::Keys, "ctrl+shift+BackSpace", E::Library, "kept:2", "",
         "the other photo in the trash is deleted from the library"},
        {"trash", K::Menu, "Photos/Delete from Trash", P::None, "", E::Listed, "", "",
         "deletes the trash grid's selected items, as Empty Trash (pressed here) deletes all of them, through the "
         "same deletion; a third photo in the trash would be needed to see both"},
        {"trash", K::Key, "(the trash empties)", P::Keys, "", E::View, "Photo Grid", "",
         "an emptied trash is left for the view before it"},
        {"trash", K::Menu, "Photos/Rating/None", P::Keys, "ctrl+0", E::Library, "rating:2=0", "",
         "the stars of both photos taken off: the photo put back had two (the first photo is rated again below)",
         "ctrl+a"},
        // The tag grid's menu, on its first tag (Old, Bea and Anna show: none is in the trash in this run).
        {"trash", K::Context, "tag-grid|Tag Size/Large", P::ContextClick, "tag-grid", E::Default, "KXCurrentTagSize",
         "Large", "the tag grid's own size items"},
        {"trash", K::Context, "tag-grid|Tag Size/Medium", P::ContextClick, "tag-grid", E::Default, "KXCurrentTagSize",
         "Medium", ""},
        {"trash", K::Context, "tag-grid|Tag Size/Small", P::ContextClick, "tag-grid", E::Default, "KXCurrentTagSize",
         "Small", ""},
        {"trash", K::Context, "tag-grid|Show Tag Details", P::ContextClick, "tag-grid", E::Default,
         "KXCurrentShowTagDetails", "true", "the names under the tags"},
        {"trash", K::Context, "tag-grid|Tag Info...", P::ContextClick, "tag-grid", E::Window, "^Tag Editor$", "ctrl+w",
         "the tag editor on the clicked tag"},
        {"trash", K::Context, "tag-grid|Add to Address Book", P::ContextClick, "tag-grid", E::Library, "contact:Old",
         "View in Address Book", "a card for Old in the address book"},
        {"trash", K::Context, "tag-grid|View in Address Book", P::ContextClick, "tag-grid", E::Window, "", "Return",
         "Old's card, now in the address book, goes to the desktop's program for contact cards; the test's "
         "display has none, and the message saying so closes with Return (TagGridTest checks the card handed "
         "over)"},
        {"trash", K::Context, "tag-grid|Delete Tag", P::ContextClick, "tag-grid", E::Library, "tags:2", "",
         "the clicked tag goes to the trash: two tags are left"},
    };
    return all;
}

} // namespace census
